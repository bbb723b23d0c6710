/*
 * Builds hidden sibling names for temporary and lock files, and does the buffer work of
 * TUntypedFile that needs no system call of its own. One buffer serves both directions: when
 * reading, the bytes from begin_ to end_ are still unread; when writing, end_ marks where the next
 * pending bytes go. StartReading empties it, so the first ReadBuffered after it refills.
 */
#include "FilesShared.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Exceptions.h"
#include "Files.h"
#include "Path.h"

namespace fendro {

std::string HiddenNameBeside(const std::string& target, std::string_view suffix, std::size_t more) {
  const std::string name = ExtractFileName(target);
  std::string hidden = "." + name;
  if (hidden.size() + suffix.size() + more > kHiddenNameBytes) {
    // FNV-1a of the whole name.
    std::uint32_t hash = 2166136261U;
    for (const char c : name)
      hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
    static constexpr std::size_t kHashText = 9;  // "~" and eight hexadecimal digits
    // With the 12-byte lock suffix this keeps 255 - 12 - 0 - 9 = 234 bytes. The subtraction is
    // unsigned, so suffix and more must leave room for the hash text.
    std::size_t keep = kHiddenNameBytes - suffix.size() - more - kHashText;
    // Back to the start of a UTF-8 character: a byte 10xxxxxx continues one.
    while (keep > 1 && (static_cast<unsigned char>(hidden[keep]) & 0xC0) == 0x80)
      --keep;
    static constexpr char kHex[] = "0123456789abcdef";
    hidden.resize(keep);
    hidden += '~';
    for (int shift = 28; shift >= 0; shift -= 4)
      hidden += kHex[(hash >> shift) & 0xF];
  }
  hidden += suffix;
  return ExtractFilePath(target) + hidden;
}

// Matches direct entries alone: with path_ "/a/", "/a/b" gives "b", while "/a/b/c" and "/a/" give
// an empty view. The result points into the caller's path and must not outlive it.
std::string_view TDirectoryHandle::NameOf(std::string_view path) const {
  if (path.size() <= path_.size() || path.substr(0, path_.size()) != path_)
    return {};
  const std::string_view name = path.substr(path_.size());
  const bool nested = std::any_of(name.begin(), name.end(), IsPathSeparator);
  return nested ? std::string_view() : name;
}

TPartialNames::TPartialNames(const std::string& target, std::uint64_t seed)
    : prefix_(HiddenNameBeside(target, ".fendro-partial-", kRandomLetters)), seed_(seed) {}

std::string LockFileName(const std::string& target) {
  return HiddenNameBeside(target, ".fendro-lock");
}

std::string TPartialNames::Next() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string path = prefix_;
  for (std::size_t i = 0; i < kRandomLetters; ++i) {
    // The product wraps modulo 2^64. Letters come from bit 33 up because the low bits of such a
    // generator repeat after short periods.
    seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
    path += kLetters[(seed_ >> 33) % (sizeof kLetters - 1)];
  }
  return path;
}

std::vector<std::string> DirectoryNames(const std::string& directory) {
  std::vector<std::string> names;
  for (TDirectoryEntry& entry : DirectoryEntries(directory))
    names.push_back(std::move(entry.Name));
  return names;
}

void CheckNameFits(const std::string& path) {
  if (!NameFits(ExtractFileName(path)))
    RaiseInOutError(kErrorNameTooLong, path);
}

void TUntypedFile::Rewrite(const std::string& path) {
  Create(path, nullptr);
}

void TUntypedFile::Rewrite(const std::string& path, const TUntypedFile& reading) {
  Create(path, &reading);
}

void TUntypedFile::Close() {
  CloseFile(false);
}

void TUntypedFile::CloseSynced() {
  CloseFile(true);
}

void TUntypedFile::StartReading() {
  writing_ = false;
  diskFull_ = false;
  if (!buffer_)
    buffer_ = std::make_unique<unsigned char[]>(kChunkSize);
  begin_ = end_ = 0;
}

// Never refills, so 0 means an empty buffer and not the end of the file.
int TUntypedFile::TakeBuffered(void* buffer, int count) {
  const std::size_t take = std::min(end_ - begin_, static_cast<std::size_t>(count));
  std::memcpy(buffer, buffer_.get() + begin_, take);
  begin_ += take;
  return static_cast<int>(take);
}

int TUntypedFile::ReadBuffered(void* buffer, int count) {
  auto* out = static_cast<unsigned char*>(buffer);
  int done = 0;
  while (done < count) {
    // Refill has to reset begin_ as well; end_ left at 0 is its sign that no bytes came.
    if (begin_ == end_) {
      Refill();
      if (end_ == 0)
        break;  // end of file
    }
    const std::size_t take = std::min(end_ - begin_, static_cast<std::size_t>(count - done));
    std::memcpy(out + done, buffer_.get() + begin_, take);
    begin_ += take;
    done += static_cast<int>(take);
  }
  return done;
}

// One copy, from the source's read-ahead buffer into this file's write buffer.
int TUntypedFile::CopyThroughBuffer(TUntypedFile& source, int count, int& written) {
  const auto size = static_cast<std::size_t>(count);
  if (size > kChunkSize) {
    // Larger than a chunk: as two plain calls through a block of the caller's size.
    std::unique_ptr<unsigned char[]> block = std::make_unique<unsigned char[]>(size);
    const int read = source.BlockRead(block.get(), count);
    written = BlockWrite(block.get(), read);
    return read;
  }
  // The read below lands directly behind the pending bytes, so size bytes must be free there.
  if (end_ + size > kChunkSize)
    Flush();
  const int read = source.BlockRead(buffer_.get() + end_, count);
  // After a full disk nothing more reaches the file.
  if (diskFull_) {
    // The source has moved on all the same: its bytes are dropped by leaving end_ alone, and the
    // caller sees read differ from written.
    written = 0;
  } else {
    end_ += static_cast<std::size_t>(read);
    written = read;
  }
  return read;
}

}  // namespace fendro
