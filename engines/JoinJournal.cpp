/*
 * Stores the state of an in-place join as a small text file, one keyed item a line, and reads it
 * back. Save writes the header, digest kind, output name, parts and appended count through a
 * temporary output. Load returns nothing when no record exists and throws when one breaks the
 * format, so a caller can tell the two apart. The two must change together, since Load reads the
 * fields in the order Save writes them.
 */
#include "JoinJournal.h"

#include <charconv>
#include <sstream>

#include "Exceptions.h"
#include "FilesShared.h"
#include "SplitSetOutput.h"

namespace fendro {

namespace {

constexpr const char* kHeader = "fendro in-place join 1";
constexpr std::int64_t kMostBytes = 256 * 1024 * 1024;  // millions of parts fit

// Names in hexadecimal: any byte a name may hold keeps the journal one item a line.
std::string Hex(const std::string& text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : text) {
    // Without the cast, a byte above 0x7F could be a negative char and index before the table.
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return hex;
}

std::optional<std::string> Unhex(const std::string& hex) {
  if (hex.size() % 2 != 0)
    return std::nullopt;
  std::string text;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    // Both characters must be used: for "4g" the parser stops after the 4 without an error, and
    // only the end pointer shows it.
    if (error != std::errc() || end != hex.data() + i + 2)
      return std::nullopt;
    text += static_cast<char>(value);
  }
  return text;
}

}  // namespace

// Sums the first n part sizes, stopping at the last part: sizes 10, 20 and 5 give 30 for n = 2 and
// 35 for n = 9. Zero or a negative n gives 0.
std::int64_t TJoinJournal::BytesOf(std::int32_t n) const {
  std::int64_t bytes = 0;
  for (std::int32_t k = 0; k < n && k < static_cast<std::int32_t>(Parts.size()); ++k)
    bytes += Parts[static_cast<std::size_t>(k)].Size;
  return bytes;
}

std::string TJoinJournal::PathFor(const std::string& base) {
  return HiddenNameBeside(base, ".fendro-join");
}

std::optional<TJoinJournal> TJoinJournal::Load(const std::string& path) {
  if (EntryKindOf(path) == TEntryKind::None)
    return std::nullopt;
  TUntypedFile file;
  file.OpenRead(path);
  // Checked before the buffer is allocated; the limit also keeps the size within the int that
  // BlockRead is given.
  if (file.Opened().Size > kMostBytes)
    throw Exception("The in-place join record " + path + " is damaged: it is too large");
  std::string text(static_cast<std::size_t>(file.Opened().Size), '\0');
  const int read = text.empty() ? 0 : file.BlockRead(text.data(), static_cast<int>(text.size()));
  file.Close();
  // Drops the zero filling beyond what was read, so that it is not parsed as text.
  text.resize(static_cast<std::size_t>(read));
  const auto damaged = [&] {
    return Exception("The in-place join record " + path + " is damaged");
  };
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != kHeader)
    throw damaged();
  TJoinJournal journal;
  bool appended = false;
  bool output = false;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "kind") {
      std::string kind;
      words >> kind;
      if (kind == DigestName(dkSha256))
        journal.Kind = dkSha256;
      else if (kind == DigestName(dkMd5))
        journal.Kind = dkMd5;
      else if (kind == DigestName(dkCrc32))
        journal.Kind = dkCrc32;
      else
        throw damaged();
    } else if (key == "output") {
      std::string hex;
      words >> hex;
      const std::optional<std::string> name = Unhex(hex);
      if (!name || name->empty())
        throw damaged();
      journal.Output = *name;
      output = true;
    } else if (key == "part") {
      TPart part;
      if (!(words >> part.Size >> part.Id.Device >> part.Id.Inode >> part.Digest) || part.Size < 0)
        throw damaged();
      journal.Parts.push_back(part);
    } else if (key == "appended") {
      if (!(words >> journal.Appended))
        throw damaged();
      appended = true;
    } else {
      // A blank line ends here too, as its key is empty.
      throw damaged();
    }
  }
  // The range can be checked only now that all parts are counted: with three parts, 1 to 3 pass, 0
  // and 4 do not. A text cut off before its "appended" line also fails here.
  if (!appended || !output || journal.Parts.empty() || journal.Appended < 1 ||
      journal.Appended > static_cast<std::int32_t>(journal.Parts.size()))
    throw damaged();
  return journal;
}

// Output must not be empty and Appended must lie between 1 and the number of parts, or Load will
// refuse the record.
void TJoinJournal::Save(const std::string& path) const {
  std::ostringstream text;
  text << kHeader << '\n'
       << "kind " << DigestName(Kind) << '\n'
       << "output " << Hex(Output) << '\n';
  for (const TPart& part : Parts)
    text << "part " << part.Size << ' ' << part.Id.Device << ' ' << part.Id.Inode << ' '
         << part.Digest << '\n';
  text << "appended " << Appended << '\n';
  TTemporaryOutput file(path);
  file.Write(text.str());
  file.Finish();
  file.Publish(path, true);
}

}  // namespace fendro
