/*
 * Turns the bytes of a checksum file into binary digests that can be looked up by part number.
 * ReadSetChecksums feeds the file in chunks to a TSetChecksumReader, whose line splitter calls
 * Line back for the text it cuts out; Line adds the digests of this set's parts to a
 * TListedDigests and passes what it rejects to BadLine. Finish seals that list and hands it over
 * with the errors. Lookups rely on the ascending order Seal leaves, so they come after it. Trouble
 * with the file ends up in Error, while lack of memory is raised.
 */
#include "SplitSetChecksums.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <new>
#include <numeric>

#include "Exceptions.h"
#include "Files.h"
#include "Path.h"
#include "SplitSetNames.h"
#include "SplitSetSizes.h"

namespace fendro {

namespace {
// The value of each hexadecimal digit, either case; -1 for anything else. A table: a set of
// many small parts decodes and compares a digest per part.
constexpr std::array<signed char, 256> kHexValues = [] {
  std::array<signed char, 256> values{};
  // Zero is the value of a real digit, so bytes that are no digit need a mark of their own.
  values.fill(-1);
  for (int i = 0; i < 10; ++i)
    values[static_cast<std::size_t>('0' + i)] = static_cast<signed char>(i);
  for (int i = 0; i < 6; ++i) {
    values[static_cast<std::size_t>('a' + i)] = static_cast<signed char>(10 + i);
    values[static_cast<std::size_t>('A' + i)] = static_cast<signed char>(10 + i);
  }
  return values;
}();
int HexValue(char c) {
  // A plain char may be signed; without the cast a byte above 127 would index before the table.
  return kHexValues[static_cast<unsigned char>(c)];
}
}  // namespace

TListedDigests::TListedDigests(TDigestKind kind) : width_(DigestHexLength(kind) / 2) {}

void TListedDigests::Add(std::int32_t number, std::string_view hex, std::int32_t line) {
  numbers_.push_back(number);
  lines_.push_back(line);
  const std::size_t at = bytes_.size();
  // The new bytes are zero, so a digest shorter than width_ leaves zeros at its end and the next
  // entry still starts at a multiple of width_.
  bytes_.resize(at + width_);
  const std::size_t count = std::min(width_, hex.size() / 2);
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight checked digits to four bytes at a time: a set of many parts has a digest a line.
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    for (; i + 4 <= count; i += 4) {
      std::uint64_t x = 0;
      std::memcpy(&x, hex.data() + 2 * i, 8);
      // The low four bits give 0 to 9 for a digit and 1 to 6 for a letter; bit 6 is set only for
      // letters and adds 9. So '7' (0x37) gives 7, and 'a' (0x61) or 'A' (0x41) gives 1 + 9 = 10.
      const std::uint64_t v = (x & (kOnes * 0x0F)) + 9 * ((x >> 6) & kOnes);
      // The first digit of a pair lies in the lower byte, so "a7" has become 0x0A, 0x07, and the
      // shifts join them to 0xA7 in the lower one. The mask drops the mixed bytes between; the
      // next two steps close the gaps, leaving four bytes in text order.
      std::uint64_t w = ((v << 4) | (v >> 8)) & 0x00FF00FF00FF00FF;
      w = (w | (w >> 8)) & 0x0000FFFF0000FFFF;
      w = (w | (w >> 16)) & 0xFFFFFFFF;
      const auto four = static_cast<std::uint32_t>(w);
      std::memcpy(bytes_.data() + at + i, &four, 4);
    }
  }
  // Takes what is left after the blocks of four, or the whole digest on a machine that is not
  // little-endian.
  for (; i < count; ++i)
    bytes_[at + i] =
        static_cast<unsigned char>(HexValue(hex[2 * i]) * 16 + HexValue(hex[2 * i + 1]));
}

std::vector<std::pair<std::int32_t, std::int32_t>> TListedDigests::Seal() {
  std::vector<std::pair<std::int32_t, std::int32_t>> repeated;
  // In order and each once, as a split writes them: nothing to sort.
  if (std::adjacent_find(numbers_.begin(), numbers_.end(), std::greater_equal<>()) ==
      numbers_.end()) {
    lines_ = {};
    return repeated;
  }
  std::vector<std::size_t> order(numbers_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The first line of a number counts; a later one repeats it.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return numbers_[a] < numbers_[b]; });
  std::vector<std::int32_t> numbers;
  std::vector<unsigned char> bytes;
  numbers.reserve(order.size());
  bytes.reserve(bytes_.size());
  for (const std::size_t i : order) {
    if (!numbers.empty() && numbers.back() == numbers_[i]) {
      repeated.emplace_back(lines_[i], numbers_[i]);
      continue;
    }
    numbers.push_back(numbers_[i]);
    const auto from = bytes_.begin() + static_cast<std::ptrdiff_t>(i * width_);
    bytes.insert(bytes.end(), from, from + static_cast<std::ptrdiff_t>(width_));
  }
  numbers_ = std::move(numbers);
  bytes_ = std::move(bytes);
  lines_ = {};
  // They were collected by part number; the pairs sort by line first.
  std::sort(repeated.begin(), repeated.end());
  return repeated;
}

std::ptrdiff_t TListedDigests::Index(std::int32_t number) const {
  // A list of parts 1..N holds part n at n - 1.
  const auto at = static_cast<std::size_t>(number) - 1;
  // Number 0 wraps at to a huge value, which the tests before the access keep out. With parts 1,
  // 2, 4 listed, part 4 is not at index 3, and the search below finds it at 2.
  if (number >= 1 && at < numbers_.size() && numbers_[at] == number)
    return static_cast<std::ptrdiff_t>(at);
  const auto it = std::lower_bound(numbers_.begin(), numbers_.end(), number);
  return it != numbers_.end() && *it == number ? it - numbers_.begin() : -1;
}

// False for a part that is not listed as well as for a different digest; Lists tells the two
// apart.
bool TListedDigests::Matches(std::int32_t number, std::string_view hex) const {
  const std::ptrdiff_t index = Index(number);
  if (index < 0 || hex.size() != width_ * 2)
    return false;
  const unsigned char* digest = bytes_.data() + static_cast<std::size_t>(index) * width_;
  for (std::size_t i = 0; i < width_; ++i) {
    const int high = HexValue(hex[2 * i]);
    const int low = HexValue(hex[2 * i + 1]);
    // The digits are not checked beforehand. Without the tests for -1, "1x" would give 16 - 1 = 15
    // and match the byte 0x0F.
    if (high < 0 || low < 0 || high * 16 + low != digest[i])
      return false;
  }
  return true;
}

std::int32_t TSetChecksums::LastPart() const {
  return Listed && !Listed->Empty() ? Listed->Numbers().back() : 0;
}

std::span<const std::int32_t> TSetChecksums::Numbers() const {
  return Listed ? Listed->Numbers() : std::span<const std::int32_t>();
}

// The callback holds this, so the reader has to stay where it was built.
TSetChecksumReader::TSetChecksumReader(const std::string& base, const std::string& path,
                                       TDigestKind kind)
    : baseName_(ExtractFileName(base)),
      listed_(std::make_shared<TListedDigests>(kind)),
      lines_([this](std::string_view text, std::int32_t number, bool tooLong) {
        return Line(text, number, tooLong);
      }) {
  sums_.Path = path;
  sums_.Kind = kind;
}

bool TSetChecksumReader::Feed(std::string_view bytes) {
  if (sums_.Error.empty())
    lines_.Feed(bytes);
  return sums_.Error.empty();
}

bool TSetChecksumReader::BadLine(std::int32_t number, std::string reason, bool malformed) {
  ++sums_.ErrorCount;
  if (sums_.Errors.size() < kShownLineErrors)
    sums_.Errors.push_back({number, std::move(reason)});
  // Lines about foreign files leave malformed_ alone. The 1000th malformed line is still accepted,
  // the 1001st gives the file up.
  if (malformed && ++malformed_ > kMaxBadLines) {
    sums_.Error = sums_.Path + ": more than " + std::to_string(kMaxBadLines) +
                  " of its lines are not understood";
    return false;
  }
  return true;
}

bool TSetChecksumReader::Line(std::string_view text, std::int32_t number, bool tooLong) {
  if (tooLong)
    return BadLine(number, "line too long", true);
  // Views, not copies: a set of many parts has a line each.
  const TChecksumLineView line = ScanChecksumLine(text, sums_.Kind);
  if (line.What == TChecksumLine::Nothing)
    return true;
  if (line.What == TChecksumLine::Bad)
    return BadLine(number, std::string(line.Reason), true);
  ++entries_;
  // Has to outlive name, which is a view into it when the line is escaped.
  const std::string unescaped = line.Escaped ? line.NameText() : std::string();
  // "sha256sum ./x.*" writes the names so; the check opens them as they stand.
  std::string_view name = line.Escaped ? std::string_view(unescaped) : line.Name;
  while (name.starts_with("./") || (kPathDelim != '/' && name.starts_with(".\\")))
    name.remove_prefix(2);
  // baseName_ has no directory, so a name that still has one, such as "sub/x.001", gives 0 and
  // counts as foreign.
  const std::int32_t n = PartNumberOfName(name, baseName_);
  if (n != 0) {
    listed_->Add(n, line.Digest, number);
    return true;
  }
  foreignBytes_ += static_cast<std::int64_t>(text.size()) + 1;
  if (foreignBytes_ > kMaxForeignBytes) {
    sums_.Error = sums_.Path + ": more than " + std::to_string(kMaxForeignBytes / kKib / kKib) +
                  " MiB of its lines name files that are not parts of this set";
    return false;
  }
  return BadLine(number, "lists a file that is not a part of this set", false);
}

// To be called once, after the last Feed: it moves the results out of the reader.
TSetChecksums TSetChecksumReader::Finish() {
  lines_.Finish();
  if (!sums_.Error.empty())
    return std::move(sums_);
  // Repeats are known once every line is in; the lines shown are the first of them all.
  for (const auto& [line, number] : listed_->Seal()) {
    ++sums_.ErrorCount;
    sums_.Errors.push_back({line, "lists part " + PartNumberToStr(number) + " a second time"});
    if (++malformed_ > kMaxBadLines)
      sums_.Error = sums_.Path + ": more than " + std::to_string(kMaxBadLines) +
                    " of its lines are not understood";
  }
  std::sort(
      sums_.Errors.begin(), sums_.Errors.end(),
      [](const TChecksumLineError& a, const TChecksumLineError& b) { return a.Line < b.Line; });
  if (sums_.Errors.size() > kShownLineErrors)
    sums_.Errors.resize(kShownLineErrors);
  // Listed is still null here, so a file given up answers no to every lookup.
  if (!sums_.Error.empty())
    return std::move(sums_);
  // entries_ counts foreign files too: this is a file without a single checksum entry, the next
  // case one whose entries all name something else.
  if (entries_ == 0) {
    sums_.Error =
        sums_.Path + ": " + NoEntryError(lines_.Lines() == 0 || malformed_ == 0, sums_.Kind);
  } else if (listed_->Empty()) {
    sums_.Error = sums_.Path + ": the checksum file lists no part of this set";
  }
  sums_.Listed = std::move(listed_);
  return std::move(sums_);
}

std::string FindChecksumFile(const std::string& base) {
  for (const TDigestKind kind : {dkSha256, dkMd5, dkCrc32}) {
    const std::string path = base + std::string(ChecksumExtension(kind));
    if (EntryKindOf(path) != TEntryKind::None)
      return path;
  }
  return {};
}

std::string BaseOfChecksumFile(const std::string& path) {
  if (!ChecksumKindOfPath(path))
    return {};
  return path.substr(0, path.size() - ExtractFileExt(path).size());
}

// Errors of the file layer are caught and returned in Error with Path and Kind filled in, so a
// caller can tell an unreadable checksum file from a set that has none.
TSetChecksums ReadSetChecksums(const std::string& base, const std::string& path) {
  TSetChecksums failed;
  failed.Path = path;
  const std::optional<TDigestKind> kind = ChecksumKindOfPath(path);
  if (!kind) {
    failed.Error = path + ": not a checksum file (.sha256, .md5 or .sfv)";
    return failed;
  }
  failed.Kind = *kind;
  try {
    TSetChecksumReader reader(base, path, *kind);
    TUntypedFile file;
    file.OpenRead(path);
    std::int64_t size = file.Size();
    std::vector<char> buffer(TUntypedFile::kChunkSize);
    // Read to the end even if the file grew since its size was taken, within the limit.
    for (std::int64_t total = 0; size <= kMaxChecksumFileSize;) {
      const int r = file.BlockRead(buffer.data(), static_cast<int>(buffer.size()));
      if (r <= 0 || !reader.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(r))))
        break;
      total += r;
      size = std::max(size, total);
    }
    file.Close();
    // Tested before Finish, so that a file cut off at the limit is not taken for a complete list.
    if (size > kMaxChecksumFileSize) {
      failed.Error = path + ": checksum file too large";
      return failed;
    }
    return reader.Finish();
  } catch (const Exception& e) {
    // The file layer's text names the file already.
    failed.Error =
        e.Message().find(path) != std::string::npos ? e.Message() : path + ": " + e.Message();
    return failed;
  } catch (const std::bad_alloc&) {
    // Raised rather than put in Error, since it says nothing about the file; the handler above
    // does not catch what this one throws.
    throw EOutOfMemory("Out of memory while reading " + path);
  }
}

TSetChecksums ReadSetChecksums(const std::string& base) {
  const std::string path = FindChecksumFile(base);
  if (path.empty())
    return {};
  return ReadSetChecksums(base, path);
}

}  // namespace fendro
