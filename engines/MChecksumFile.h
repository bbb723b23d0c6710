// Checksum files beside a split set: written in the form of GNU sha256sum, so that
// "sha256sum -c" checks a set without us; read in the forms other tools write (GNU and
// BSD-tag SHA-256 and MD5 lists, and .sfv lists of CRC-32 values).
//
// The reader takes bytes from wherever the set came from: it never trusts a length, a
// line may be as long as the input and a name may hold any byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Digest.h"

namespace fendro {

struct TChecksumEntry {
  std::string Name;       // as listed, unescaped; no directory is added or removed
  std::string Digest;     // lower-case hexadecimal
  std::int32_t Line = 0;  // 1-based line of the file it came from; 0 when not read from one
};

struct TChecksumLineError {
  std::int32_t Line = 0;  // 1-based
  std::string Reason;
};

struct TChecksumList {
  TDigestKind Kind = dkSha256;
  std::vector<TChecksumEntry> Entries;     // in the order of the file
  std::vector<TChecksumLineError> Errors;  // every line that was not understood
  std::string Error;  // why the file as a whole cannot be used; empty when it can

  bool Usable() const { return Error.empty(); }
};

// The kind a checksum file's extension names (.sha256, .md5, .sfv, in any case).
std::optional<TDigestKind> ChecksumKindOfPath(std::string_view path);
// ".sha256", ".md5" or ".sfv".
std::string_view ChecksumExtension(TDigestKind kind);

// One GNU line, newline included: digest, two blanks, the name; a name holding a
// backslash, newline or carriage return is escaped as GNU does ("\" before the line,
// "\\", "\n", "\r" inside the name).
std::string FormatChecksumLine(std::string_view digestHex, std::string_view fileName);
// The name as GNU tools show it on a line of their own: unchanged, or, when it holds a
// backslash, newline or carriage return, escaped as in a checksum line with "\" before it.
std::string ShownFileName(std::string_view fileName);
// The lines of all entries, in their order.
std::string FormatChecksumFile(const std::vector<TChecksumEntry>& entries);

// What one line of a checksum file holds, the line without its line end.
struct TChecksumLine {
  enum TWhat : std::uint8_t { Nothing, Entry, Bad };  // Nothing: blank or a comment
  TWhat What = Nothing;
  std::string Name;    // Entry: as listed, unescaped
  std::string Digest;  // Entry: lower-case hexadecimal
  std::string Reason;  // Bad: why it is not understood
};
TChecksumLine ParseChecksumLine(std::string_view line, TDigestKind kind);
// The same, as views into line: for a reader of many lines that keeps little of each.
struct TChecksumLineView {
  TChecksumLine::TWhat What = TChecksumLine::Nothing;
  std::string_view Name;         // Entry: as written, escapes and all when Escaped
  std::string_view Digest;       // Entry: hexadecimal digits, in the case written
  std::string_view Reason;       // Bad
  bool Escaped = false;          // the escapes in Name are valid ones
  std::string NameText() const;  // Name unescaped
};
TChecksumLineView ScanChecksumLine(std::string_view line, TDigestKind kind);

// Longer lines are no checksum lines of any name a file system takes, and are not held.
inline constexpr std::size_t kMaxChecksumLine = 4096;

// Cuts a checksum file into lines, from pieces of any size: a UTF-8 byte-order mark at the
// start is skipped (as sha256sum -c does), and a carriage return before a newline dropped.
// Holds at most one line of kMaxChecksumLine bytes, whatever the input.
class TChecksumLines {
 public:
  // text: the line, empty when it is too long (tooLong); number: 1-based. Returns false to
  // stop: nothing more is passed on.
  using Handler = std::function<bool(std::string_view text, std::int32_t number, bool tooLong)>;
  explicit TChecksumLines(Handler handler) : handler_(std::move(handler)) {}
  void Feed(std::string_view bytes);
  void Finish();  // the last line, when the file does not end in a newline
  std::int32_t Lines() const { return number_; }

 private:
  bool Pass(std::string_view line);
  Handler handler_;
  std::string line_;  // the line so far, when a piece ended inside it
  std::int32_t number_ = 0;
  std::size_t bomSeen_ = 0;  // bytes of a byte-order mark matched at the start
  bool started_ = false;     // past the place of a byte-order mark
  bool tooLong_ = false;     // the current line passed kMaxChecksumLine
  bool stopped_ = false;
};

// Parses a whole file of the given kind, held in memory. A file with no usable line at all
// (empty, binary, or every line malformed) is an error, never an empty list.
TChecksumList ParseChecksumFile(std::string_view bytes, TDigestKind kind);

// Why a file with no usable line cannot be used: it listed nothing at all (empty, only
// comments), or none of its lines was understood.
std::string NoEntryError(bool nothingListed, TDigestKind kind);

// Larger checksum files are refused unread: even half a million parts stay below it.
inline constexpr std::int64_t kMaxChecksumFileSize = 64 * 1024 * 1024;

// Writes text under a new hidden temporary name beside path, on the device, and renames it
// to path (replacing a link there, never following it), so that a checksum file is either
// whole or absent (TTemporaryOutput). Raises EInOutError; leaves no temporary file.
void SaveChecksumFile(const std::string& path, std::string_view text);

}  // namespace fendro
