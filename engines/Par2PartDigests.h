// What the spare-parts writer reads of each part: its MD5, its head's MD5 (which, with its
// length and name, makes its PAR2 file id), and each slice's MD5 and CRC-32, the last slice
// padded with zero bytes.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Par2Packets.h"

namespace fendro {

struct TPar2PartDigests {
  TMd5 Md5{};
  TMd5 Head{};
  std::vector<TPar2SliceChecksum> Slices;
  std::int64_t Bytes = 0;  // read, which a part that changed under the writer does not match
};

// Reads the part as it grows while complete is false (a split still writing it), to its end
// once complete is true; returns early when cancelled. Raises Exception naming the file.
TPar2PartDigests DigestPart(const std::string& path, std::int64_t length, std::uint64_t sliceSize,
                            const std::atomic<bool>& complete, const std::atomic<bool>& cancelled,
                            std::atomic<std::int64_t>& bytes);

// The MD5 of the first 16 KiB (or all, when shorter) of length bytes at offset of path.
TMd5 DigestHead(const std::string& path, std::int64_t offset, std::int64_t length);

}  // namespace fendro
