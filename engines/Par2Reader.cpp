/*
 * Finds the packets in PAR2 files and assembles them into one set. ScanPar2 walks a source by its
 * magic bytes, checks each packet's MD5, keeps the bodies that describe the set and merely notes
 * where recovery slices lie; ScanPar2File runs it over a file on disk. DescribePar2Set then takes
 * the scans together: it picks the set from a main packet, joins descriptions and checksums to the
 * files listed there, numbers their slices and gathers the recovery slices that fit. Failures are
 * reported in the Error field of the result.
 */
#include "Par2Reader.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "Exceptions.h"
#include "Files.h"
#include "Par2Field.h"
#include "PositionalFile.h"
#include "SystemHash.h"

namespace fendro {

namespace {

constexpr std::size_t kChunk = 1024 * 1024;

// The size is taken once, when the source is made, so a scan does not follow a file that grows.
// Where EntrySize gives nothing the source counts as empty.
class TPar2FileSource : public TPar2Source {
 public:
  explicit TPar2FileSource(const std::string& path) {
    open_ = file_.Open(path);
    size_ = EntrySize(path).value_or(0);
  }
  int OpenError() const { return open_; }
  TFileError OpenFailure() const { return file_.Error(); }
  std::int64_t Size() override { return size_; }
  std::int64_t ReadAt(void* buffer, std::size_t count, std::int64_t offset) override {
    return file_.ReadAt(buffer, count, offset);
  }
  std::string Error() override {
    return !file_.Error().Ok() ? IoErrorMessage(file_.Error()) : "the file ended early";
  }

 private:
  TPositionalFile file_;
  int open_ = 0;
  std::int64_t size_ = 0;
};

// Reads exactly count bytes at offset; false at a short read or a failure.
bool ReadFully(TPar2Source& source, void* buffer, std::size_t count, std::int64_t offset) {
  auto* to = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    const std::int64_t n = source.ReadAt(to, count, offset);
    if (n <= 0)
      return false;
    to += n;
    count -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

bool Stopped(const std::atomic<bool>* cancelled) {
  return cancelled != nullptr && cancelled->load(std::memory_order_relaxed);
}

}  // namespace

std::int64_t TPar2MemorySource::ReadAt(void* buffer, std::size_t count, std::int64_t offset) {
  // Answers in the way ReadFully expects of a source: negative for a failure, 0 at the end, and
  // fewer bytes than asked near it.
  if (offset < 0)
    return -1;
  if (static_cast<std::uint64_t>(offset) >= bytes_.size())
    return 0;
  const std::size_t n = std::min(count, bytes_.size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer, bytes_.data() + offset, n);
  return static_cast<std::int64_t>(n);
}

// Moves pos from magic to magic: past the whole packet when it checks out, to one byte after its
// start when it does not. On a read failure or cancellation the scan returns what it had found so
// far, with Error set.
TPar2FileScan ScanPar2(TPar2Source& source, std::string path, const std::atomic<bool>* cancelled,
                       std::atomic<std::int64_t>* bytes) {
  TPar2FileScan scan;
  scan.Path = std::move(path);
  const std::int64_t size = source.Size();
  // Never more than the file holds, so that small files cost little.
  const auto buffer = static_cast<std::size_t>(
      std::clamp<std::int64_t>(size, 0, static_cast<std::int64_t>(kChunk)));
  // window is searched for the magic and chunk takes the bodies being hashed; with a shared
  // buffer, hashing a packet would destroy the window in which the next search goes on.
  std::vector<unsigned char> chunk(buffer);
  std::vector<unsigned char> window(buffer);
  std::int64_t windowAt = 0;
  std::size_t windowSize = 0;
  std::set<TMd5> seen;  // packets kept, by their MD5
  std::size_t kept = 0;
  // Packets that fail their check are searched again from their second byte; the bytes hashed
  // for such checks are bounded, so that a file of nested false headers costs a few readings
  // of itself, not one per header.
  std::int64_t checkBudget = 4 * size + std::int64_t{64} * 1024 * 1024;
  const auto fail = [&](const std::string& why) { scan.Error = scan.Path + ": " + why; };
  // Progress is the way through the file, however often a damaged stretch is read again.
  std::int64_t reported = 0;
  const auto reach = [&](std::int64_t at) {
    if (bytes != nullptr && at > reported)
      bytes->fetch_add(at - reported, std::memory_order_relaxed);
    reported = std::max(reported, at);
  };

  std::int64_t pos = 0;
  while (size - pos >= static_cast<std::int64_t>(kPar2HeaderSize)) {
    reach(pos);
    if (Stopped(cancelled)) {
      fail("cancelled");
      return scan;
    }
    // The next magic at or after pos, searched in a window read once for all its packets.
    if (pos < windowAt || pos + static_cast<std::int64_t>(kPar2Magic.size()) >
                              windowAt + static_cast<std::int64_t>(windowSize)) {
      windowAt = pos;
      windowSize = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(kChunk), size - pos));
      if (!ReadFully(source, window.data(), windowSize, pos)) {
        fail(source.Error());
        return scan;
      }
    }
    const std::string_view view(reinterpret_cast<const char*>(window.data()), windowSize);
    const std::size_t at = view.find(kPar2Magic, static_cast<std::size_t>(pos - windowAt));
    if (at == std::string_view::npos) {
      if (windowAt + static_cast<std::int64_t>(windowSize) == size)
        break;
      // A magic may straddle the window's end.
      pos = windowAt + static_cast<std::int64_t>(windowSize - (kPar2Magic.size() - 1));
      // The last 7 bytes are searched again: a window of 1048576 bytes at 0 leads to pos 1048569.
      // Size 0 forces the new read.
      windowSize = 0;
      continue;
    }
    const std::int64_t start = windowAt + static_cast<std::int64_t>(at);
    if (size - start < static_cast<std::int64_t>(kPar2HeaderSize))
      break;
    // Read apart from the window, whose end may cut the header in two.
    unsigned char head[kPar2HeaderSize];
    if (!ReadFully(source, head, sizeof head, start)) {
      fail(source.Error());
      return scan;
    }
    const std::optional<TPar2Header> header =
        ParsePar2Header(std::string_view(reinterpret_cast<const char*>(head), sizeof head));
    // A length past the file's end is a claim the file cannot back.
    if (!header || header->Length > static_cast<std::uint64_t>(size - start) ||
        static_cast<std::int64_t>(header->Length) - static_cast<std::int64_t>(kPar2HashedFrom) >
            checkBudget) {
      // The length is compared with the rest of the file first, so the cast to a signed number
      // after it cannot turn negative. The search resumes one byte on because nothing this header
      // claims can be relied on.
      ++scan.Damaged;
      pos = start + 1;
      continue;
    }
    const auto length = static_cast<std::int64_t>(header->Length);
    // Recovery slices are not held in memory, as their place in the file is enough; they and other
    // types are still hashed. The two limits bound what one file can make the scan hold.
    const bool keep = header->Type != TPar2Type::Recovery && header->Type != TPar2Type::Other &&
                      header->Length - kPar2HeaderSize <= kPar2MaxKeptPacket &&
                      kept + header->Length <= kPar2MaxKeptBytes;
    std::string body;
    if (keep)
      body.resize(static_cast<std::size_t>(header->Length - kPar2HeaderSize));
    TSystemHash md5(THashAlgorithm::Md5);
    // The digest starts at byte 32 and so takes the set id and type from the header before the
    // body.
    md5.Update(head + kPar2HashedFrom, kPar2HeaderSize - kPar2HashedFrom);
    std::int64_t done = static_cast<std::int64_t>(kPar2HeaderSize);
    // Charged whether or not the packet passes. Packets that pass do not overlap, so together they
    // use at most one file's length of the four allowed.
    checkBudget -= length;
    while (done < length) {
      if (Stopped(cancelled)) {
        fail("cancelled");
        return scan;
      }
      const std::size_t n = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(kChunk), length - done));
      if (!ReadFully(source, chunk.data(), n, start + done)) {
        fail(source.Error());
        return scan;
      }
      md5.Update(chunk.data(), n);
      if (keep)
        std::memcpy(body.data() + (done - static_cast<std::int64_t>(kPar2HeaderSize)), chunk.data(),
                    n);
      done += static_cast<std::int64_t>(n);
    }
    unsigned char digest[TSystemHash::kMaxSize];
    md5.Final(digest);
    if (std::memcmp(digest, header->PacketMd5.data(), header->PacketMd5.size()) != 0) {
      ++scan.Damaged;
      // The MD5 does not cover the length field, so the length may be what is damaged, and
      // skipping by it could jump over good packets.
      pos = start + 1;
      continue;
    }
    // A packet that passed is skipped whole, so a magic inside its body is not taken for another
    // packet.
    pos = start + length;
    if (header->Type == TPar2Type::Recovery) {
      // The smallest recovery packet is 68 bytes, header and exponent; the MD5 can match on a
      // shorter one.
      if (header->Length < kPar2HeaderSize + kPar2ExponentSize) {
        ++scan.Damaged;
        continue;
      }
      unsigned char exponent[kPar2ExponentSize];
      if (!ReadFully(source, exponent, sizeof exponent,
                     start + static_cast<std::int64_t>(kPar2HeaderSize))) {
        fail(source.Error());
        return scan;
      }
      TPar2RecoverySlice slice;
      slice.SetId = header->SetId;
      // Little-endian: bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
      slice.Exponent = static_cast<std::uint32_t>(exponent[0]) |
                       static_cast<std::uint32_t>(exponent[1]) << 8 |
                       static_cast<std::uint32_t>(exponent[2]) << 16 |
                       static_cast<std::uint32_t>(exponent[3]) << 24;
      slice.DataOffset = start + static_cast<std::int64_t>(kPar2HeaderSize + kPar2ExponentSize);
      slice.DataLength = header->Length - kPar2HeaderSize - kPar2ExponentSize;
      scan.Recovery.push_back(slice);
    } else if (keep && seen.insert(header->PacketMd5).second) {
      // A repeated packet is checked but not stored again, and does not count towards
      // kPar2MaxKeptBytes.
      kept += header->Length;
      scan.Packets.push_back({header->SetId, header->Type, std::move(body)});
    }
  }
  reach(size);
  return scan;
}

TPar2FileScan ScanPar2File(const std::string& path, const std::atomic<bool>* cancelled,
                           std::atomic<std::int64_t>* bytes) {
  // A FIFO or device would hold the open or never end.
  if (!FileExists(path)) {
    TPar2FileScan scan;
    scan.Path = path;
    scan.Error = path + ": " + (EntrySize(path) ? kNotRegularFile : "File not found");
    return scan;
  }
  TPar2FileSource source(path);
  if (source.OpenError() != 0) {
    TPar2FileScan scan;
    scan.Path = path;
    scan.Error = IoErrorMessage(source.OpenFailure(), path);
    return scan;
  }
  return ScanPar2(source, path, cancelled, bytes);
}

const TPar2InputFile* TPar2Set::FileOfSlice(std::uint32_t slice) const {
  // Files are in order of FirstSlice, so the candidate is the last one that starts at or before
  // slice. An empty file shares its FirstSlice with the next, and upper_bound steps past it to the
  // file that holds the slice.
  const auto it = std::upper_bound(
      Files.begin(), Files.end(), slice,
      [](std::uint32_t s, const TPar2InputFile& file) { return s < file.FirstSlice; });
  if (it == Files.begin())
    return nullptr;
  const TPar2InputFile& file = *(it - 1);
  return slice < file.FirstSlice + file.SliceCount ? &file : nullptr;
}

// Works in passes, since packets may come in any order and from any of the scans: first a main
// packet, which fixes the set id, then the descriptions and checksums of that set, then its files
// and recovery slices.
TPar2Set DescribePar2Set(const std::vector<TPar2FileScan>& scans) {
  TPar2Set set;
  for (const TPar2FileScan& scan : scans) {
    set.Paths.push_back(scan.Path);
    set.DamagedPackets += scan.Damaged;
  }
  const std::string where = scans.empty() ? std::string("no PAR2 file") : scans.front().Path;
  // The set: that of the first main packet that parses.
  std::optional<TPar2Main> main;
  for (const TPar2FileScan& scan : scans) {
    for (const TPar2Packet& packet : scan.Packets) {
      if (packet.Type != TPar2Type::Main)
        continue;
      main = ParseMain(packet.Body);
      if (main) {
        set.SetId = packet.SetId;
        break;
      }
      ++set.DamagedPackets;
    }
    if (main)
      break;
  }
  if (!main) {
    set.Error = where + ": no usable PAR2 main packet";
    return set;
  }
  set.SliceSize = main->SliceSize;
  std::map<TMd5, TPar2FileDescription> descriptions;
  std::map<TMd5, std::vector<TPar2SliceChecksum>> checksums;
  for (const TPar2FileScan& scan : scans) {
    for (const TPar2Packet& packet : scan.Packets) {
      if (packet.SetId != set.SetId)
        continue;
      if (packet.Type == TPar2Type::FileDescription) {
        std::optional<TPar2FileDescription> file = ParseFileDescription(packet.Body);
        // emplace keeps the first description of an id; repeats in other files change nothing.
        if (file)
          descriptions.emplace(file->Id, std::move(*file));
        else
          ++set.DamagedPackets;
      } else if (packet.Type == TPar2Type::SliceChecksums) {
        std::optional<TPar2SliceChecksums> sums = ParseSliceChecksums(packet.Body);
        if (sums)
          checksums.emplace(sums->File, std::move(sums->Slices));
        else
          ++set.DamagedPackets;
      } else if (packet.Type == TPar2Type::Creator && set.Creator.empty()) {
        set.Creator = ParseCreator(packet.Body);
      }
    }
  }
  std::uint64_t slices = 0;
  std::int64_t undescribed = 0;
  // The main packet's order gives the slice numbers: with slices of 100 bytes, files of 250 and 80
  // get 0 to 2 and 3.
  for (const TMd5& id : main->Files) {
    const auto it = descriptions.find(id);
    if (it == descriptions.end()) {
      ++undescribed;
      continue;
    }
    TPar2InputFile file;
    file.Description = it->second;
    const std::uint64_t length = file.Description.Length;
    const std::uint64_t count = length / set.SliceSize + (length % set.SliceSize != 0 ? 1 : 0);
    // Written as a subtraction because slices + count could wrap on a huge claimed length; slices
    // never exceeds the limit, so the difference cannot.
    if (count > kPar2MaxInputSlices - slices) {
      set.Error = where + ": the set has more than " + std::to_string(kPar2MaxInputSlices) +
                  " slices, more than PAR2 allows";
      return set;
    }
    file.FirstSlice = static_cast<std::uint32_t>(slices);
    file.SliceCount = static_cast<std::uint32_t>(count);
    slices += count;
    const auto sums = checksums.find(id);
    // Checksums for another number of slices than the length gives are left out, and the file's
    // Slices stay empty.
    if (sums != checksums.end() && sums->second.size() == count)
      file.Slices = sums->second;
    set.Files.push_back(std::move(file));
  }
  // Slice numbers after an undescribed file would be wrong, so the set is given up, once the loop
  // has counted how many lack a description.
  if (undescribed > 0) {
    set.Error = where + ": the PAR2 files lack the description of " + std::to_string(undescribed) +
                (undescribed == 1 ? " file" : " files");
    return set;
  }
  set.InputSlices = static_cast<std::uint32_t>(slices);
  for (std::size_t i = 0; i < scans.size(); ++i) {
    for (TPar2RecoverySlice slice : scans[i].Recovery) {
      if (slice.SetId != set.SetId)
        continue;
      if (slice.DataLength != set.SliceSize || slice.Exponent >= kPar2MaxRecoverySlices) {
        ++set.UnusableSlices;
        continue;
      }
      // i indexes scans and, as they were filled in the same order, set.Paths.
      slice.File = i;
      set.Recovery.emplace(slice.Exponent, slice);
    }
  }
  return set;
}

}  // namespace fendro
