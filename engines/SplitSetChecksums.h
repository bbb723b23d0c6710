// A split set's checksum file: found beside its first part, and read from whatever bytes it
// holds into what concerns the set, in memory in proportion to the set. Part of the set's
// module (SplitSet*); the file's lines themselves are MChecksumFile's.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "MChecksumFile.h"

namespace fendro {

// What a set's checksum file lists, by part number, compact: the digests in binary.
class TListedDigests {
 public:
  explicit TListedDigests(TDigestKind kind);
  // hex: hexadecimal digits, checked by the caller, either case.
  void Add(std::int32_t number, std::string_view hex, std::int32_t line);
  // Sorts by number; returns the lines that list a part a second time (the later ones).
  std::vector<std::pair<std::int32_t, std::int32_t>> Seal();  // (line, part number)

  bool Lists(std::int32_t number) const { return Index(number) >= 0; }
  bool Matches(std::int32_t number, std::string_view hex) const;
  std::span<const std::int32_t> Numbers() const { return numbers_; }
  bool Empty() const { return numbers_.empty(); }

 private:
  std::ptrdiff_t Index(std::int32_t number) const;
  std::size_t width_;  // bytes of one digest
  std::vector<std::int32_t> numbers_;
  std::vector<std::int32_t> lines_;   // until sealed
  std::vector<unsigned char> bytes_;  // width_ per entry, in the order of numbers_
};

// At most this many lines not understood are kept to be shown; the rest are counted.
inline constexpr std::size_t kShownLineErrors = 10;
// A checksum file is given up as unusable past this many lines not understood, or this
// many bytes of lines that name no part of the set: it is not the set's.
inline constexpr std::int64_t kMaxBadLines = 1000;
inline constexpr std::int64_t kMaxForeignBytes = 1024 * 1024;

struct TSetChecksums {
  std::string Path;  // the checksum file; empty when the set has none
  TDigestKind Kind = dkSha256;
  std::shared_ptr<const TListedDigests> Listed;  // shared by the copies a run takes
  // The first kShownLineErrors lines not understood: malformed, naming no part of this set,
  // or a part a second time; ErrorCount counts them all.
  std::vector<TChecksumLineError> Errors;
  std::int64_t ErrorCount = 0;
  std::string Error;  // why the file cannot be used at all; empty when it can

  bool Found() const { return !Path.empty(); }
  bool Usable() const { return Found() && Error.empty() && Listed; }
  bool Lists(std::int32_t n) const { return Listed && Listed->Lists(n); }
  bool Matches(std::int32_t n, std::string_view hex) const {
    return Listed && Listed->Matches(n, hex);
  }
  std::int32_t LastPart() const;
  std::span<const std::int32_t> Numbers() const;
};

// Reads a set's checksum file from pieces of it, keeping only what concerns the set.
class TSetChecksumReader {
 public:
  TSetChecksumReader(const std::string& base, const std::string& path, TDigestKind kind);
  // False once the file has proved unusable: more input changes nothing.
  bool Feed(std::string_view bytes);
  TSetChecksums Finish();

  TSetChecksumReader(const TSetChecksumReader&) = delete;
  TSetChecksumReader& operator=(const TSetChecksumReader&) = delete;

 private:
  bool Line(std::string_view text, std::int32_t number, bool tooLong);
  // Records a line not understood; malformed ones count towards kMaxBadLines. False once
  // the file is given up.
  bool BadLine(std::int32_t number, std::string reason, bool malformed);

  TSetChecksums sums_;
  std::string baseName_;
  std::shared_ptr<TListedDigests> listed_;
  TChecksumLines lines_;
  std::int64_t entries_ = 0;       // lines that list a file, of this set or not
  std::int64_t malformed_ = 0;     // lines not understood as checksum lines, and repeats
  std::int64_t foreignBytes_ = 0;  // bytes of lines listing files of no part of this set
};

// The checksum file of the set with this base: BASE.sha256, else BASE.md5, else BASE.sfv,
// whatever stands under that name (a FIFO or a dangling link is found, and fails to be read,
// rather than turning checking off); empty when there is none.
std::string FindChecksumFile(const std::string& base);
// The base of the set whose checksum file path names (BASE for BASE.sha256, .md5 or .sfv);
// empty when path is no checksum file's name.
std::string BaseOfChecksumFile(const std::string& path);
// Reads the checksum file at path as that of the set with this base; failures in Error.
TSetChecksums ReadSetChecksums(const std::string& base, const std::string& path);
// Finds the set's checksum file and reads it; Path is empty when there is none.
TSetChecksums ReadSetChecksums(const std::string& base);

}  // namespace fendro
