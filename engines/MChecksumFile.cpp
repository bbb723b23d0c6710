#include "MChecksumFile.h"

#include <cerrno>
#include <limits>

#include "Exceptions.h"
#include "Files.h"
#include "Path.h"

namespace fendro {

namespace {

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsBlankChar(char c) {
  return c == ' ' || c == '\t';
}

// Lower-cased copy of text when it is exactly `length` hexadecimal digits.
std::optional<std::string> HexDigest(std::string_view text, std::size_t length) {
  if (text.size() != length)
    return std::nullopt;
  std::string digest(text);
  for (char& c : digest) {
    if (!IsHex(c))
      return std::nullopt;
    if (c >= 'A' && c <= 'F')
      c = static_cast<char>(c - 'A' + 'a');
  }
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

TChecksumList ParseChecksumFile(std::string_view bytes, TDigestKind kind) {
  TChecksumList list;
  list.Kind = kind;
  std::int32_t lineNumber = 0;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos)
      end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    if (lineNumber < std::numeric_limits<std::int32_t>::max())
      ++lineNumber;
    // A carriage return the writer would have escaped: the file has Windows line ends.
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    TParsedLine parsed;
    if (kind == dkCrc32) {
      if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == ';')
        continue;
      parsed = ParseSfvLine(line);
    } else {
      if (!line.empty() && line.front() == '#')
        continue;
      while (!line.empty() && IsBlankChar(line.front()))
        line.remove_prefix(1);
      if (line.empty())
        continue;
      parsed = ParseDigestLine(line, kind);
    }
    if (!parsed.Reason.empty()) {
      list.Errors.push_back({lineNumber, std::move(parsed.Reason)});
      continue;
    }
    list.Entries.push_back({std::move(parsed.Name), std::move(parsed.Digest), lineNumber});
  }
  if (list.Entries.empty()) {
    list.Error =
        bytes.empty() || (lineNumber > 0 && list.Errors.empty())
            ? "the checksum file lists no file"
            : "the checksum file holds no valid " + std::string(DigestName(kind)) + " line";
  }
  return list;
}

TChecksumList LoadChecksumFile(const std::string& path) {
  TChecksumList list;
  const std::optional<TDigestKind> kind = ChecksumKindOfPath(path);
  if (!kind) {
    list.Error = path + ": not a checksum file (.sha256, .md5 or .sfv)";
    return list;
  }
  list.Kind = *kind;
  std::string bytes;
  try {
    TUntypedFile file;
    file.OpenRead(path);
    const std::int64_t size = file.Size();
    if (size > kMaxChecksumFileSize) {
      list.Error = path + ": checksum file too large";
      return list;
    }
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t filled = 0;
    // Reads to the end even if the file grew since its size was taken, within the limit.
    for (;;) {
      if (bytes.size() - filled < TUntypedFile::kChunkSize) {
        if (bytes.size() >= static_cast<std::size_t>(kMaxChecksumFileSize)) {
          char probe = 0;
          if (file.BlockRead(&probe, 1) > 0) {
            list.Error = path + ": checksum file too large";
            return list;
          }
          break;
        }
        bytes.resize(std::min(bytes.size() + TUntypedFile::kChunkSize,
                              static_cast<std::size_t>(kMaxChecksumFileSize)));
      }
      const int r = file.BlockRead(
          bytes.data() + filled,
          static_cast<int>(std::min<std::size_t>(bytes.size() - filled, TUntypedFile::kChunkSize)));
      if (r <= 0)
        break;
      filled += static_cast<std::size_t>(r);
    }
    bytes.resize(filled);
    file.Close();
  } catch (const Exception& e) {
    list.Error = path + ": " + e.Message();
    return list;
  }
  TChecksumList parsed = ParseChecksumFile(bytes, *kind);
  if (!parsed.Usable())
    parsed.Error = path + ": " + parsed.Error;
  return parsed;
}

void SaveChecksumFile(const std::string& path, std::string_view text) {
  // A fresh hidden name (never one a user's file may hold), renamed over a link in the way
  // rather than through it.
  TUntypedFile file;
  std::string temp;
  try {
    file.CreateTemporary(path);
    temp = file.Path();
    std::size_t done = 0;
    while (done < text.size()) {
      const int count =
          static_cast<int>(std::min<std::size_t>(text.size() - done, TUntypedFile::kChunkSize));
      const int written = file.BlockWrite(text.data() + done, count);
      if (written < count)
        RaiseInOutError(kErrorDiskFull, path);
      done += static_cast<std::size_t>(written);
    }
    file.Close();
    // The C library's rename would neither replace on Windows nor take a UTF-8 name there.
    if (!RenameReplacing(temp, path))
      RaiseInOutError(errno, path);
  } catch (const EInOutError& e) {
    try {
      file.Close();
    } catch (const Exception&) {
    }
    if (!temp.empty())
      DeleteFile(temp);
    // The user knows the file by its own name, not by the temporary one.
    if (e.Path == file.Path())
      RaiseInOutError(e.ErrorCode, path);
    throw;
  }
}

}  // namespace fendro
