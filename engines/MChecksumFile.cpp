/*
 * Turns checksum files into entries and entries into checksum files. TChecksumLines cuts the
 * incoming bytes into numbered lines and passes them to a handler until it returns false;
 * ScanChecksumLine reads one line in the form its digest kind calls for and answers with views
 * into it, which ParseChecksumLine copies out, name unescaped and digest in lower case. Feed may
 * be called repeatedly, but Finish must follow, or a last line without a newline is lost. The
 * writing half escapes backslashes and line ends, so that an entry stays on one line.
 */
#include "MChecksumFile.h"

#include <array>
#include <cstdint>
#include <cstring>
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
  // All zero to begin with, and zero marks a byte as no digit; the NUL byte is therefore none
  // either.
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

// Eight digits at a time: a set of many parts has a digest a line.
bool AllHex(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = kOnes * 0x80;
  // The high bit of each byte below 0x80 set where it lies in [low, high].
  const auto within = [](std::uint64_t x, unsigned low, unsigned high) {
    // Adding 0x80 - low sets a byte's high bit from low upwards, adding 0x7F - high only above
    // high. For 'a' to 'f', 'f' (0x66) gives 0x85 and 0x7F and is in; 'g' (0x67) gives 0x86 and
    // 0x80 and is out. Bytes below 0x80 keep the sums within 0xFF, so nothing carries into the
    // next byte.
    return (x + kOnes * (0x80 - low)) & ~(x + kOnes * (0x7F - high)) & kHigh;
  };
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t x = 0;
    std::memcpy(&x, text.data() + i, 8);
    // Bytes from 0x80 up are refused first, as within holds only below that. Setting bit 0x20
    // turns 'A' (0x41) into 'a' (0x61), so one range serves both cases.
    if ((x & kHigh) != 0 || (within(x, '0', '9') | within(x | (kOnes * 0x20), 'a', 'f')) != kHigh)
      return false;
  }
  for (; i < text.size(); ++i) {
    if (!IsHex(text[i]))
      return false;
  }
  return true;
}

// For text AllHex has accepted: any other byte would become NUL.
std::string LowerHexCopy(std::string_view hex) {
  std::string digest(hex);
  for (char& c : digest)
    c = LowerHex(c);
  return digest;
}

bool NeedsEscape(std::string_view name) {
  return name.find_first_of("\\\n\r") != std::string_view::npos;
}

// Whether every backslash of name starts one of the GNU escapes.
bool ValidEscapes(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '\\')
      continue;
    // Stepping over the escaped character keeps pairs together: of two backslashes followed by n,
    // the second does not start an escape of its own.
    if (++i == name.size() || (name[i] != '\\' && name[i] != 'n' && name[i] != 'r'))
      return false;
  }
  return true;
}

// Undoes the GNU escapes of a name ValidEscapes accepts.
std::string Unescape(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '\\' && i + 1 < name.size()) {
      c = name[++i];
      if (c == 'n')
        c = '\n';
      else if (c == 'r')
        c = '\r';
    }
    out += c;
  }
  return out;
}

// The reason is kept as a view and must outlive the line, so callers pass string literals.
TChecksumLineView Bad(std::string_view reason) {
  TChecksumLineView line;
  line.What = TChecksumLine::Bad;
  line.Reason = reason;
  return line;
}

TChecksumLineView Good(std::string_view name, std::string_view digest, bool escaped) {
  TChecksumLineView line;
  line.What = TChecksumLine::Entry;
  line.Name = name;
  line.Digest = digest;
  line.Escaped = escaped;
  return line;
}

// "HEX  name", "HEX *name", "HEX name", or "ALGO (name) = HEX", each with an optional
// leading "\" that marks an escaped name.
TChecksumLineView ParseDigestLine(std::string_view s, TDigestKind kind) {
  const std::size_t hexLength = DigestHexLength(kind);
  const bool escaped = !s.empty() && s.front() == '\\';
  if (escaped)
    s.remove_prefix(1);
  std::string_view rawName;
  std::string_view rawDigest;
  bool checked = false;  // rawDigest known to be all digits
  const std::string_view algo = DigestName(kind);
  if (s.substr(0, algo.size()) == algo) {
    std::string_view rest = s.substr(algo.size());
    if (!rest.empty() && rest.front() == ' ')
      rest.remove_prefix(1);
    // The last ") = " ends the name, so the name may hold one itself. In "(a) = HEX" close is 2:
    // the name is the one character at 1, and the digest starts at 6.
    const std::size_t close = rest.rfind(") = ");
    if (rest.empty() || rest.front() != '(' || close == std::string_view::npos || close == 0)
      return Bad("not a checksum line");
    rawName = rest.substr(1, close - 1);
    rawDigest = rest.substr(close + 4);
  } else {
    std::size_t hex = 0;
    // The usual line, checked a digest at a time; any other is walked to tell what is wrong.
    checked = s.size() > hexLength && IsBlankChar(s[hexLength]) && AllHex(s.substr(0, hexLength));
    if (checked)
      hex = hexLength;
    // The count of leading digits tells apart a line of digits alone, a stray character and a
    // digest of the wrong length.
    while (!checked && hex < s.size() && IsHex(s[hex]))
      ++hex;
    if (hex == s.size())
      return Bad(hex == hexLength ? "no file name" : "not a checksum line");
    if (!IsBlankChar(s[hex]))
      return Bad("not a checksum line");
    if (hex != hexLength)
      return Bad("digest of the wrong length");
    rawDigest = s.substr(0, hexLength);
    rawName = s.substr(hexLength + 1);
    // One more blank or '*' belongs to the separator, and further blanks to the name: a digest,
    // three blanks and "a" give the name " a".
    if (!rawName.empty() && (rawName.front() == ' ' || rawName.front() == '*'))
      rawName.remove_prefix(1);
  }
  // Only the tagged form can fail here, the other having passed the same tests above. An empty
  // digest makes it no checksum line, rather than one with a digest of the wrong length.
  if (rawDigest.size() != hexLength || (!checked && !AllHex(rawDigest)))
    return Bad(rawDigest.size() != hexLength && !rawDigest.empty() ? "digest of the wrong length"
                                                                   : "not a checksum line");
  if (rawName.empty())
    return Bad("no file name");
  if (escaped && !ValidEscapes(rawName))
    return Bad("bad escape sequence in the file name");
  return Good(rawName, rawDigest, escaped);
}

// "name CRC" with the eight hexadecimal digits last; the name may hold blanks.
TChecksumLineView ParseSfvLine(std::string_view s) {
  // Trailing blanks go first, or the search below would stop behind the digest. "my file.bin
  // 1A2B3C4D" is then cut at 11, and the blank inside the name stays.
  while (!s.empty() && IsBlankChar(s.back()))
    s.remove_suffix(1);
  const std::size_t blank = s.find_last_of(" \t");
  if (blank == std::string_view::npos)
    return Bad("not a checksum line");
  const std::string_view digest = s.substr(blank + 1);
  if (digest.size() != 8 || !AllHex(digest))
    return Bad("not a checksum line");
  std::string_view name = s.substr(0, blank);
  while (!name.empty() && IsBlankChar(name.back()))
    name.remove_suffix(1);
  if (name.empty())
    return Bad("no file name");
  return Good(name, digest, false);
}

// Only a is folded, so b must be in lower case already, as the results of ChecksumExtension are.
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
  // The mark before the digest tells the reader to unescape: the name a\b is written as \HEX
  // a\\b.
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

TChecksumLineView ScanChecksumLine(std::string_view line, TDigestKind kind) {
  if (kind == dkCrc32) {
    if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == ';')
      return {};
    return ParseSfvLine(line);
  }
  // A '#' makes a comment only in the first column, since leading blanks are removed after this
  // test.
  if (!line.empty() && line.front() == '#')
    return {};
  while (!line.empty() && IsBlankChar(line.front()))
    line.remove_prefix(1);
  if (line.empty())
    return {};
  return ParseDigestLine(line, kind);
}

std::string TChecksumLineView::NameText() const {
  return Escaped ? Unescape(Name) : std::string(Name);
}

TChecksumLine ParseChecksumLine(std::string_view line, TDigestKind kind) {
  const TChecksumLineView view = ScanChecksumLine(line, kind);
  TChecksumLine result;
  result.What = view.What;
  if (view.What == TChecksumLine::Bad) {
    result.Reason = view.Reason;
  } else if (view.What == TChecksumLine::Entry) {
    result.Name = view.NameText();
    result.Digest = LowerHexCopy(view.Digest);
  }
  return result;
}

void TChecksumLines::Feed(std::string_view bytes) {
  static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
  // The mark may be split between calls, so bomSeen_ counts across them. After EF in one piece and
  // BB 41 in the next, 41 does not match, and EF BB is put back in front of it.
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
    // A whole line within the piece is passed where it stands, not copied.
    if (line_.empty() && !tooLong_ && end != std::string_view::npos &&
        piece.size() <= kMaxChecksumLine) {
      bytes.remove_prefix(end + 1);
      stopped_ = !Pass(piece);
      continue;
    }
    if (!tooLong_) {
      // This bounds line_: the rest of an overlong line is dropped up to its newline, and the line
      // is then reported once, without text. A carriage return at its end counts towards the
      // limit.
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
  // An overlong line has left line_ empty, so tooLong_ must be asked as well.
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
  // Cleared only after the handler has returned, since line may be a view of line_ itself; a
  // handler must copy what it keeps.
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
  // Bad lines leave the list usable as long as one entry was read. Without entries, a file of
  // comments lists nothing, while one bad line among them brings the other message.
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
