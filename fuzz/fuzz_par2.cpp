// Feeds arbitrary bytes to the PAR2 reader as one PAR2 file, and as the first of two (with
// the bytes cut in half), and checks that what it returns holds together: every recovery
// slice inside the input, the set's slices within PAR2's limit and in order.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Par2Field.h"
#include "Par2Reader.h"

namespace {

void Check(bool condition) {
  if (!condition)
    __builtin_trap();
}

void CheckSet(const fendro::TPar2Set& set, const std::vector<fendro::TPar2FileScan>& scans) {
  if (!set.Usable())
    return;
  Check(set.SliceSize > 0 && set.SliceSize % 4 == 0);
  Check(set.InputSlices <= fendro::kPar2MaxInputSlices);
  std::uint32_t next = 0;
  for (const fendro::TPar2InputFile& file : set.Files) {
    Check(file.FirstSlice == next);
    Check(file.Slices.empty() || file.Slices.size() == file.SliceCount);
    Check(!file.Description.Name.empty());
    next += file.SliceCount;
    if (file.SliceCount > 0)
      Check(set.FileOfSlice(file.FirstSlice) == &file);
  }
  Check(next == set.InputSlices);
  for (const auto& [exponent, slice] : set.Recovery) {
    Check(slice.Exponent == exponent && exponent < fendro::kPar2MaxRecoverySlices);
    Check(slice.DataLength == set.SliceSize && slice.File < scans.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fendro::TPar2MemorySource whole(bytes);
  std::vector<fendro::TPar2FileScan> scans{fendro::ScanPar2(whole, "a.par2")};
  const fendro::TPar2FileScan& scan = scans.front();
  Check(scan.Error.empty());
  std::size_t kept = 0;
  for (const fendro::TPar2Packet& packet : scan.Packets)
    kept += packet.Body.size();
  Check(kept <= size);
  for (const fendro::TPar2RecoverySlice& slice : scan.Recovery)
    Check(slice.DataOffset >= 0 &&
          static_cast<std::uint64_t>(slice.DataOffset) + slice.DataLength <= size);
  CheckSet(fendro::DescribePar2Set(scans), scans);
  fendro::TPar2MemorySource first(bytes.substr(0, size / 2));
  fendro::TPar2MemorySource second(bytes.substr(size / 2));
  std::vector<fendro::TPar2FileScan> halves{fendro::ScanPar2(first, "a.par2"),
                                            fendro::ScanPar2(second, "a.vol0+1.par2")};
  CheckSet(fendro::DescribePar2Set(halves), halves);
  return 0;
}
