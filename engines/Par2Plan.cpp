/*
 * Works out the layout of a PAR2 set: it checks the request, picks a slice size from the largest
 * part, holds the slice counts to PAR2's limits, then adds up the bytes of the packets. The order
 * matters, as the later steps count with the slice size and slice numbers settled before them.
 */
#include "Par2Plan.h"

#include <algorithm>
#include <string_view>

#include "Exceptions.h"
#include "Par2Field.h"
#include "Par2Names.h"
#include "Par2Packets.h"
#include "Path.h"

namespace fendro {

namespace {

std::uint64_t Padded4(std::uint64_t n) {
  return (n + 3) / 4 * 4;
}

}  // namespace

std::uint64_t Par2SlicesOf(std::uint64_t length, std::uint64_t sliceSize) {
  // Adding sliceSize - 1 before a single division could overflow; this cannot. An empty file has
  // no slices.
  return length / sliceSize + (length % sliceSize != 0 ? 1 : 0);
}

TPar2Plan PlanPar2(const std::string& baseName, const std::vector<std::string>& names,
                   const std::vector<std::int64_t>& lengths, std::int32_t spareParts,
                   std::uint64_t maxSliceSize) {
  if (spareParts < 1)
    throw Exception("The number of spare parts must be at least 1");
  if (maxSliceSize < 4 || maxSliceSize % 4 != 0)
    throw Exception("A PAR2 slice is a multiple of 4 bytes");
  const std::int64_t largest =
      lengths.empty() ? 0 : *std::max_element(lengths.begin(), lengths.end());
  // Past this check SlicesPerPart is at least 1, which the divisions by it need.
  if (largest <= 0)
    throw Exception("Spare parts need a set that holds data");
  TPar2Plan plan;
  plan.SpareParts = spareParts;
  const auto biggest = static_cast<std::uint64_t>(largest);
  plan.SlicesPerPart = static_cast<std::uint32_t>(Par2SlicesOf(biggest, maxSliceSize));
  // For a largest part of 250 bytes and a maximum of 100: 3 slices, 250 / 3 rounded up to 84,
  // already a multiple of 4. The padding cannot exceed maxSliceSize, itself a multiple of 4.
  plan.SliceSize = Padded4(Par2SlicesOf(biggest, plan.SlicesPerPart));
  std::uint64_t slices = 0;
  for (const std::int64_t length : lengths)
    slices +=
        Par2SlicesOf(static_cast<std::uint64_t>(std::max<std::int64_t>(length, 0)), plan.SliceSize);
  if (slices > kPar2MaxInputSlices)
    throw Exception("Spare parts cannot protect " + std::to_string(lengths.size()) +
                    " parts: they make " + std::to_string(slices) + " slices, and PAR2 allows " +
                    std::to_string(kPar2MaxInputSlices) + "; choose a larger part size");
  plan.InputSlices = static_cast<std::uint32_t>(slices);
  const std::uint64_t recovery =
      std::uint64_t{plan.SlicesPerPart} * static_cast<std::uint64_t>(spareParts);
  if (recovery > kPar2MaxRecoverySlices)
    throw Exception("At most " + std::to_string(kPar2MaxRecoverySlices / plan.SlicesPerPart) +
                    " spare parts of this size: PAR2 has " +
                    std::to_string(kPar2MaxRecoverySlices) + " recovery slices");
  plan.RecoverySlices = static_cast<std::uint32_t>(recovery);
  plan.FileNames = Par2FileNames(baseName, plan.RecoverySlices, plan.SlicesPerPart);
  // The packets every file repeats: main, each part's description and checksums, creator.
  std::uint64_t critical = kPar2HeaderSize + 12 + 16 * names.size() + kPar2HeaderSize +
                           Padded4(std::string_view(kPar2CreatorText).size());
  // A description body is 56 bytes, three MD5s and a 64-bit length, then the padded name; a
  // checksum body is the 16-byte file id and 20 bytes, MD5 and CRC-32, for each slice.
  for (std::size_t i = 0; i < names.size(); ++i)
    critical += kPar2HeaderSize + 56 + Padded4(ExtractFileName(names[i]).size()) + kPar2HeaderSize +
                16 +
                20 * Par2SlicesOf(static_cast<std::uint64_t>(std::max<std::int64_t>(lengths[i], 0)),
                                  plan.SliceSize);
  const std::uint64_t recoveryPacket = kPar2HeaderSize + kPar2ExponentSize + plan.SliceSize;
  // The index file and each spare part's file carry the repeated packets, so 2 spare parts mean 3
  // copies; each recovery packet is counted once.
  plan.Bytes = static_cast<std::int64_t>(critical * (1 + static_cast<std::uint64_t>(spareParts)) +
                                         recoveryPacket * recovery);
  return plan;
}

}  // namespace fendro
