// Reading PAR2 files from outside: every packet is found by its magic, checked by its MD5
// and its claimed length against what the file holds, so that a damaged, truncated or crafted
// file yields the packets that are whole and an account of the rest, never a crash or an
// allocation its sizes alone would demand. Recovery slices stay in their files: the reader
// records where each one is.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Par2Packets.h"

namespace fendro {

// Where a PAR2 file's bytes come from: a file (TPar2FileSource) or memory.
class TPar2Source {
 public:
  virtual ~TPar2Source() = default;
  virtual std::int64_t Size() = 0;
  // Up to count bytes at offset: the bytes read (0 at the end), or -1 (Error tells why).
  virtual std::int64_t ReadAt(void* buffer, std::size_t count, std::int64_t offset) = 0;
  virtual std::string Error() = 0;
};

class TPar2MemorySource : public TPar2Source {
 public:
  explicit TPar2MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
  std::int64_t ReadAt(void* buffer, std::size_t count, std::int64_t offset) override;
  std::string Error() override { return {}; }

 private:
  std::string_view bytes_;
};

// Packets kept in memory: the larger are refused, and so are those past the total.
inline constexpr std::size_t kPar2MaxKeptPacket = 16 * 1024 * 1024;
inline constexpr std::size_t kPar2MaxKeptBytes = 64 * 1024 * 1024;

struct TPar2RecoverySlice {
  TMd5 SetId{};
  std::uint32_t Exponent = 0;
  std::size_t File = 0;         // which file of the set's scans holds it
  std::int64_t DataOffset = 0;  // where its slice starts in that file
  std::uint64_t DataLength = 0;
};

struct TPar2Packet {
  TMd5 SetId{};
  TPar2Type Type = TPar2Type::Other;
  std::string Body;
};

// What one PAR2 file holds.
struct TPar2FileScan {
  std::string Path;
  std::vector<TPar2Packet> Packets;  // each distinct packet once; no recovery packet
  std::vector<TPar2RecoverySlice> Recovery;
  std::int32_t Damaged = 0;  // packets whose header was found but whose bytes do not check
  std::string Error;         // why the file could not be read to its end; empty when it was
};

// Reads every packet of a source. Stops early, with Error set, when cancelled or when a read
// fails. bytes (if given) counts the bytes read, for progress.
TPar2FileScan ScanPar2(TPar2Source& source, std::string path,
                       const std::atomic<bool>* cancelled = nullptr,
                       std::atomic<std::int64_t>* bytes = nullptr);
// The same for a file on disk; a file that cannot be opened gives Error.
TPar2FileScan ScanPar2File(const std::string& path, const std::atomic<bool>* cancelled = nullptr,
                           std::atomic<std::int64_t>* bytes = nullptr);

// One input file of a recovery set.
struct TPar2InputFile {
  TPar2FileDescription Description;
  std::vector<TPar2SliceChecksum> Slices;  // empty when no checksum packet of it came through
  std::uint32_t FirstSlice = 0;            // global index of its first slice
  std::uint32_t SliceCount = 0;
};

// A recovery set as its files describe it.
struct TPar2Set {
  TMd5 SetId{};
  std::uint64_t SliceSize = 0;
  std::vector<TPar2InputFile> Files;  // in the main packet's order
  std::uint32_t InputSlices = 0;
  std::map<std::uint32_t, TPar2RecoverySlice> Recovery;  // one good copy per exponent
  std::vector<std::string> Paths;                        // the PAR2 files, as scanned
  std::int32_t DamagedPackets = 0;
  std::int32_t UnusableSlices = 0;  // recovery packets of this set whose size is not a slice's
  std::string Creator;
  std::string Error;  // why the set cannot be used, with the file concerned; empty when it can

  bool Usable() const { return Error.empty(); }
  // The input file at a global slice index.
  const TPar2InputFile* FileOfSlice(std::uint32_t slice) const;
};

// Puts the scans of one set's files together. The set is the one of the first main packet
// found, the index file's when it is first; packets of other sets are left aside.
TPar2Set DescribePar2Set(const std::vector<TPar2FileScan>& scans);

}  // namespace fendro
