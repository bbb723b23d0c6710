/*
 * Reads a part once and takes from that pass the MD5 of the whole, the MD5 of its head, and an MD5
 * and CRC-32 per slice. DigestPart feeds each chunk to the whole hash and cuts the same chunk at
 * slice boundaries, where endSlice pads, stores and starts afresh. It can follow a part that is
 * still growing, polling at the end of the file until complete is set. DigestHead reads just a
 * head, from a range of a file.
 */
#include "Par2PartDigests.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "Exceptions.h"
#include "PositionalFile.h"
#include "SystemHash.h"

namespace fendro {

namespace {

constexpr std::size_t kReadChunk = 1024 * 1024;

// Reads exactly count bytes at offset, raising with the file named.
void ReadExactly(TPositionalFile& file, const std::string& path, unsigned char* buffer,
                 std::size_t count, std::int64_t offset) {
  // A read may return fewer bytes than asked, so the position moves by what came.
  while (count > 0) {
    const std::int64_t n = file.ReadAt(buffer, count, offset);
    if (n < 0)
      throw Exception(IoErrorMessage(file.Error(), path));
    if (n == 0)
      throw Exception(path + ": the file ended early");
    buffer += n;
    count -= static_cast<std::size_t>(n);
    offset += n;
  }
}

void OpenOrRaise(TPositionalFile& file, const std::string& path) {
  if (file.Open(path) != 0)
    throw Exception(IoErrorMessage(file.Error(), path));
}

}  // namespace

TPar2PartDigests DigestPart(const std::string& path, std::int64_t length, std::uint64_t sliceSize,
                            const std::atomic<bool>& complete, const std::atomic<bool>& cancelled,
                            std::atomic<std::int64_t>& bytes) {
  TPositionalFile file;
  OpenOrRaise(file, path);
  TPar2PartDigests result;
  TSystemHash whole(THashAlgorithm::Md5);
  TSystemHash head(THashAlgorithm::Md5);
  TSystemHash slice(THashAlgorithm::Md5);
  std::vector<unsigned char> buffer(kReadChunk);
  std::uint64_t inSlice = 0;
  std::uint32_t crc = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
  // A part that is one slice has one pass of MD5 for both digests (MD5 is most of the
  // cost): the slice's goes on from the file's with the padding.
  const bool oneSlice = static_cast<std::uint64_t>(length) <= sliceSize;
  const auto endSlice = [&] {
    // The last slice is hashed as if padded with zero bytes to the slice size.
    std::vector<unsigned char> zeros(std::min<std::uint64_t>(sliceSize - inSlice, kReadChunk));
    // A full slice skips this loop; with slices of 100 bytes, a last one of 30 gets 70 zeros, in
    // runs of at most kReadChunk.
    while (inSlice < sliceSize) {
      const auto n =
          static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), sliceSize - inSlice));
      slice.Update(zeros.data(), n);
      crc = static_cast<std::uint32_t>(crc32(crc, zeros.data(), static_cast<uInt>(n)));
      inSlice += n;
    }
    result.Slices.push_back({Par2Md5Final(slice), crc});
    // Par2Md5Final has already started the slice hash over; the CRC and the count are reset by
    // hand.
    crc = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
    inSlice = 0;
  };
  for (;;) {
    // A cancelled pass gives back zero Md5 and Head and whatever slices had ended.
    if (cancelled.load(std::memory_order_relaxed))
      return result;
    // Read before the look at the file: once complete, a read sees all of it.
    const bool written = complete.load(std::memory_order_acquire);
    const std::int64_t n = file.ReadAt(buffer.data(), buffer.size(), result.Bytes);
    if (n < 0)
      throw Exception(IoErrorMessage(file.Error(), path));
    if (n == 0) {
      // The flag was loaded before this empty read. Loaded after it, bytes written in between
      // would be missed and the part cut short.
      if (written)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    const auto got = static_cast<std::size_t>(n);
    whole.Update(buffer.data(), got);
    // Short reads can spread the head over several: after 10000 bytes, a read of 10000 gives it
    // just 6384 more.
    if (static_cast<std::uint64_t>(result.Bytes) < kPar2HeadBytes)
      head.Update(buffer.data(), std::min<std::size_t>(
                                     got, kPar2HeadBytes - static_cast<std::size_t>(result.Bytes)));
    for (std::size_t at = 0; at < got;) {
      const auto take =
          static_cast<std::size_t>(std::min<std::uint64_t>(got - at, sliceSize - inSlice));
      if (!oneSlice)
        slice.Update(buffer.data() + at, take);
      crc = static_cast<std::uint32_t>(crc32(crc, buffer.data() + at, static_cast<uInt>(take)));
      inSlice += take;
      at += take;
      if (inSlice == sliceSize) {
        // The copy leaves whole running for the file's own digest, while slice takes the padding.
        if (oneSlice)
          slice.CopyFrom(whole);
        endSlice();
      }
    }
    // Bytes is also the next read offset, so it moves after the head test above has used it.
    result.Bytes += n;
    bytes.fetch_add(n, std::memory_order_relaxed);
  }
  if (inSlice > 0) {
    if (oneSlice)
      slice.CopyFrom(whole);
    endSlice();
  }
  result.Md5 = Par2Md5Final(whole);
  result.Head = Par2Md5Final(head);
  return result;
}

TMd5 DigestHead(const std::string& path, std::int64_t offset, std::int64_t length) {
  TPositionalFile file;
  OpenOrRaise(file, path);
  std::vector<unsigned char> buffer(
      static_cast<std::size_t>(std::min<std::int64_t>(length, kPar2HeadBytes)));
  ReadExactly(file, path, buffer.data(), buffer.size(), offset);
  TSystemHash hash(THashAlgorithm::Md5);
  hash.Update(buffer.data(), buffer.size());
  return Par2Md5Final(hash);
}

}  // namespace fendro
