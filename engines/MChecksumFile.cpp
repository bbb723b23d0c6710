#include "MChecksumFile.h"

#include <array>
#include <limits>

#include "Exceptions.h"
#include "Files.h"
#include "Path.h"
#include "SplitSetOutput.h"

namespace fendro {

namespace {

// The lower-case form of each hexadecimal digit, 0 for anything else. A table rather than
// comparisons: a checksum file of a set of many parts is mostly digits, in no order a branch
// can predict.
constexpr std::array<char, 256> kLowerHex = [] {
  std::array<char, 256> lower{};
  for (char c = '0'; c <= '9'; ++c)
    lower[static_cast<unsigned char>(c)] = c;
  for (char c = 'a'; c <= 'f'; ++c) {
    lower[static_cast<unsigned char>(c)] = c;
    lower[static_cast<unsigned char>(c - 'a' + 'A')] = c;
  }
  return lower;
}();

char LowerHex(char c) {
  return kLowerHex[static_cast<unsigned char>(c)];
}

bool IsHex(char c) {
  return LowerHex(c) != 0;
}

bool IsBlankChar(char c) {
  return c == ' ' || c == '\t';
}

// Lower-cased copy of text when it is exactly `length` hexadecimal digits.
std::optional<std::string> HexDigest(std::string_view text, std::size_t length) {
  if (text.size() != length)
    return std::nullopt;
  std::string digest(text);
  bool all = true;
  for (char& c : digest) {
    c = LowerHex(c);
    all = all && c != 0;
  }
  if (!all)
    return std::nullopt;
  return digest;
}

bool NeedsEscape(std::string_view name) {
  return name.find_first_of("\\\n\r") != std::string_view::npos;
}

// Undoes the GNU escapes; nothing when the name holds any other backslash sequence.
std::optional<std::string> Unescape(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '\\') {
      out += name[i];
      continue;
    }
    if (++i == name.size())
      return std::nullopt;
    switch (name[i]) {
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

struct TParsedLine {
  std::string Name;
  std::string Digest;
  std::string Reason;  // empty when the line is good
};

TParsedLine Bad(std::string reason) {
  TParsedLine line;
  line.Reason = std::move(reason);
  return line;
}

// "HEX  name", "HEX *name", "HEX name", or "ALGO (name) = HEX", each with an optional
// leading "\" that marks an escaped name.
TParsedLine ParseDigestLine(std::string_view s, TDigestKind kind) {
  const std::size_t hexLength = DigestHexLength(kind);
  const bool escaped = !s.empty() && s.front() == '\\';
  if (escaped)
    s.remove_prefix(1);
  std::string_view rawName;
  std::string_view rawDigest;
  const std::string_view algo = DigestName(kind);
  if (s.substr(0, algo.size()) == algo) {
    std::string_view rest = s.substr(algo.size());
    if (!rest.empty() && rest.front() == ' ')
      rest.remove_prefix(1);
    const std::size_t close = rest.rfind(") = ");
    if (rest.empty() || rest.front() != '(' || close == std::string_view::npos || close == 0)
      return Bad("not a checksum line");
    rawName = rest.substr(1, close - 1);
    rawDigest = rest.substr(close + 4);
  } else {
    std::size_t hex = 0;
    while (hex < s.size() && IsHex(s[hex]))
      ++hex;
    if (hex == s.size())
      return Bad(hex == hexLength ? "no file name" : "not a checksum line");
    if (!IsBlankChar(s[hex]))
      return Bad("not a checksum line");
    if (hex != hexLength)
      return Bad("digest of the wrong length");
    rawDigest = s.substr(0, hexLength);
    rawName = s.substr(hexLength + 1);
    if (!rawName.empty() && (rawName.front() == ' ' || rawName.front() == '*'))
      rawName.remove_prefix(1);
  }
  std::optional<std::string> digest = HexDigest(rawDigest, hexLength);
  if (!digest)
    return Bad(rawDigest.size() != hexLength && !rawDigest.empty() ? "digest of the wrong length"
                                                                   : "not a checksum line");
  if (rawName.empty())
    return Bad("no file name");
  TParsedLine line;
  if (escaped) {
    std::optional<std::string> name = Unescape(rawName);
    if (!name)
      return Bad("bad escape sequence in the file name");
    line.Name = std::move(*name);
  } else {
    line.Name = rawName;
  }
  line.Digest = std::move(*digest);
  return line;
}

// "name CRC" with the eight hexadecimal digits last; the name may hold blanks.
TParsedLine ParseSfvLine(std::string_view s) {
  while (!s.empty() && IsBlankChar(s.back()))
    s.remove_suffix(1);
  const std::size_t blank = s.find_last_of(" \t");
  if (blank == std::string_view::npos)
    return Bad("not a checksum line");
  std::optional<std::string> digest = HexDigest(s.substr(blank + 1), 8);
  if (!digest)
    return Bad("not a checksum line");
  std::string_view name = s.substr(0, blank);
  while (!name.empty() && IsBlankChar(name.back()))
    name.remove_suffix(1);
  if (name.empty())
    return Bad("no file name");
  TParsedLine line;
  line.Name = name;
  line.Digest = std::move(*digest);
  return line;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z')
      x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i])
      return false;
  }
  return true;
}

}  // namespace

std::optional<TDigestKind> ChecksumKindOfPath(std::string_view path) {
  const std::string ext = ExtractFileExt(path);
  for (const TDigestKind kind : {dkSha256, dkMd5, dkCrc32}) {
    if (EqualsIgnoringCase(ext, ChecksumExtension(kind)))
      return kind;
  }
  return std::nullopt;
}

std::string_view ChecksumExtension(TDigestKind kind) {
  switch (kind) {
    case dkSha256:
      return ".sha256";
    case dkMd5:
      return ".md5";
    case dkCrc32:
      break;
  }
  return ".sfv";
}

namespace {
std::string EscapedFileName(std::string_view fileName) {
  if (!NeedsEscape(fileName))
    return std::string(fileName);
  std::string text;
  text.reserve(fileName.size() + 8);
  for (const char c : fileName) {
    if (c == '\\')
      text += "\\\\";
    else if (c == '\n')
      text += "\\n";
    else if (c == '\r')
      text += "\\r";
    else
      text += c;
  }
  return text;
}
}  // namespace

std::string FormatChecksumLine(std::string_view digestHex, std::string_view fileName) {
  std::string line;
  if (NeedsEscape(fileName))
    line += '\\';
  line += digestHex;
  line += "  ";
  line += EscapedFileName(fileName);
  line += '\n';
  return line;
}

std::string ShownFileName(std::string_view fileName) {
  if (!NeedsEscape(fileName))
    return std::string(fileName);
  // Appends, not "\\" + string: that trips a false -Wrestrict of GCC 12 at -O3.
  std::string shown = "\\";
  shown += EscapedFileName(fileName);
  return shown;
}

std::string FormatChecksumFile(const std::vector<TChecksumEntry>& entries) {
  std::string text;
  for (const TChecksumEntry& entry : entries)
    text += FormatChecksumLine(entry.Digest, entry.Name);
  return text;
}

TChecksumLine ParseChecksumLine(std::string_view line, TDigestKind kind) {
  TChecksumLine result;
  TParsedLine parsed;
  if (kind == dkCrc32) {
    if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == ';')
      return result;
    parsed = ParseSfvLine(line);
  } else {
    if (!line.empty() && line.front() == '#')
      return result;
    while (!line.empty() && IsBlankChar(line.front()))
      line.remove_prefix(1);
    if (line.empty())
      return result;
    parsed = ParseDigestLine(line, kind);
  }
  if (!parsed.Reason.empty()) {
    result.What = TChecksumLine::Bad;
    result.Reason = std::move(parsed.Reason);
    return result;
  }
  result.What = TChecksumLine::Entry;
  result.Name = std::move(parsed.Name);
  result.Digest = std::move(parsed.Digest);
  return result;
}

void TChecksumLines::Feed(std::string_view bytes) {
  static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
  while (!started_ && !bytes.empty()) {
    if (bytes.front() != kByteOrderMark[bomSeen_]) {
      // No mark after all: what matched of it belongs to the first line.
      started_ = true;
      line_.append(kByteOrderMark, bomSeen_);
      break;
    }
    bytes.remove_prefix(1);
    started_ = ++bomSeen_ == 3;
  }
  while (!bytes.empty() && !stopped_) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (!tooLong_) {
      if (line_.size() + piece.size() > kMaxChecksumLine) {
        tooLong_ = true;
        line_.clear();
      } else {
        line_.append(piece);
      }
    }
    if (end == std::string_view::npos)
      return;
    bytes.remove_prefix(end + 1);
    stopped_ = !Pass(line_);
  }
}

void TChecksumLines::Finish() {
  if (!started_)
    line_.append("\xEF\xBB\xBF", bomSeen_);
  started_ = true;
  if (!stopped_ && (!line_.empty() || tooLong_))
    stopped_ = !Pass(line_);
}

bool TChecksumLines::Pass(std::string_view line) {
  if (number_ < std::numeric_limits<std::int32_t>::max())
    ++number_;
  // A carriage return the writer would have escaped: the file has Windows line ends.
  if (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  const bool tooLong = tooLong_;
  const bool more = handler_(tooLong ? std::string_view() : line, number_, tooLong);
  line_.clear();
  tooLong_ = false;
  return more;
}

TChecksumList ParseChecksumFile(std::string_view bytes, TDigestKind kind) {
  TChecksumList list;
  list.Kind = kind;
  TChecksumLines lines([&](std::string_view text, std::int32_t number, bool tooLong) {
    if (tooLong) {
      list.Errors.push_back({number, "line too long"});
      return true;
    }
    TChecksumLine line = ParseChecksumLine(text, kind);
    if (line.What == TChecksumLine::Bad)
      list.Errors.push_back({number, std::move(line.Reason)});
    else if (line.What == TChecksumLine::Entry)
      list.Entries.push_back({std::move(line.Name), std::move(line.Digest), number});
    return true;
  });
  lines.Feed(bytes);
  lines.Finish();
  if (list.Entries.empty())
    list.Error = NoEntryError(bytes.empty() || (lines.Lines() > 0 && list.Errors.empty()), kind);
  return list;
}

std::string NoEntryError(bool nothingListed, TDigestKind kind) {
  return nothingListed
             ? "the checksum file lists no file"
             : "the checksum file holds no valid " + std::string(DigestName(kind)) + " line";
}

void SaveChecksumFile(const std::string& path, std::string_view text) {
  TTemporaryOutput file(path);
  file.Write(text);
  file.Finish();
  // Over a link in the way rather than through it.
  file.Publish(path, true);
}

}  // namespace fendro
