/*
 * Turns a preset, a typed size or a wanted number of parts into a part size in whole KiB, then
 * puts the resulting plan into words. Typed sizes and part counts end alike: either a size from 1
 * to kMaxPartSizeKib or an error text to show, never a value quietly clamped to the maximum. The
 * plan texts take a finished TSplitPlan and only format it. For the space warning to be right when
 * an older set is replaced, the volume goes through VolumeForSplit before PlanWarnings. Nothing is
 * kept between calls; the one shared table is constant.
 */
#include "MPartSize.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>

#include "Files.h"
#include "MCommon.h"
#include "MProgressText.h"
#include "MUtil.h"
#include "SplitSet.h"

namespace fendro {
namespace {

// 64-bit, so the products below are too: 2295104 sectors make 4700372992 bytes, more than 32 bits
// hold.
constexpr std::int64_t kSector = 2048;  // user data of one CD mode 1, DVD or BD sector

constexpr TPreset MakePreset(std::string_view id, std::string_view label, std::int64_t capacity,
                             std::string_view source) {
  return {id, label, capacity, static_cast<TKib>(capacity / kKib), source};
}

constexpr std::string_view kMailLimit =
    "a common mail attachment limit, 1000-based; encoding a mail makes it about a third "
    "larger, so some servers accept less";

// Smallest first, as the drop-down lists them.
constexpr std::array kPresets{
    MakePreset("floppy", "Floppy 1.44 MB", 1457664,
               "free space of a formatted 1.44 MB floppy: 2880 sectors of 512 bytes less the "
               "boot sector, two 9-sector FATs and the 14-sector root directory"),
    MakePreset("mail10", "Mail 10 MB", 10000000, kMailLimit),
    MakePreset("mail25", "Mail 25 MB", 25000000, kMailLimit),
    MakePreset("cd650", "CD 650 MB (74 min)", 333000 * kSector,
               "74-minute CD-R: 333000 sectors of 2048 bytes (75 per second)"),
    MakePreset("cd700", "CD 700 MB (80 min)", 360000 * kSector,
               "80-minute CD-R: 360000 sectors of 2048 bytes (75 per second)"),
    MakePreset("upload2g", "Upload 2 GB", 2000000000, "a common upload limit, 2000000000 bytes"),
    MakePreset("fat32", "FAT32 file limit (4 GiB)", 4294967295LL,
               "largest FAT32 file: 4 GiB less 1 byte (a 32-bit size field)"),
    MakePreset("dvd", "DVD 4.7 GB (single layer)", 2295104 * kSector,
               "DVD+R: 2295104 sectors of 2048 bytes, the smaller of DVD+R and DVD-R "
               "(2298496)"),
    MakePreset("dvd-dl", "DVD 8.5 GB (dual layer)", 4171712 * kSector,
               "DVD-R DL: 4171712 sectors of 2048 bytes, the smaller of DVD-R DL and DVD+R DL "
               "(4173824)"),
    MakePreset("bd25", "Blu-ray 25 GB (single layer)", 12219392 * kSector,
               "BD-R/BD-RE single layer: 12219392 sectors of 2048 bytes, unformatted (a spare "
               "area for defect management takes more)"),
};

std::string Quoted(std::string_view text) {
  // Appends, not "'" + string: that trips a false -Wrestrict of GCC 12 at -O3.
  std::string quoted = "'";
  quoted += text;
  quoted += '\'';
  return quoted;
}

std::string InvalidSize(std::string_view text, const std::string& reason) {
  return "invalid part size " + Quoted(text) + ": " + reason;
}

// Takes a negative char without a cast, and what it accepts does not depend on the locale, so
// text[i] - '0' is from 0 to 9 in the parser.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  // toupper is undefined for a negative char, which a byte of UTF-8 text may be; hence the cast to
  // unsigned char first.
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// Bytes per unit of a suffix; 0 when it is none of ours. Plain numbers are handled apart.
std::int64_t UnitBytes(std::string_view suffix) {
  const std::string unit = Upper(suffix);
  static constexpr std::string_view kLetters = "KMGT";
  if (unit.empty() || kLetters.find(unit[0]) == std::string_view::npos)
    return 0;
  // The place of the letter gives the exponent: K is 1, T is 4. With the base chosen next, "MB"
  // comes to 1000 * 1000 and "MiB" or "M" to 1024 * 1024.
  const auto power = kLetters.find(unit[0]) + 1;
  const std::string_view rest = std::string_view(unit).substr(1);
  std::int64_t base = 0;
  if (rest.empty() || rest == "IB")
    base = kKib;
  else if (rest == "B")
    base = 1000;
  else
    return 0;
  std::int64_t bytes = 1;
  // At most 1024 to the fourth, 2^40, so this product cannot overflow; the caller guards the one
  // with the number.
  for (std::size_t i = 0; i < power; ++i)
    bytes *= base;
  return bytes;
}

// A part's size as the window counts kilobytes, or in bytes below one.
std::string PartSizeText(std::int64_t bytes) {
  if (bytes < kKib)
    return CountText(bytes, "byte", "bytes");
  return std::to_string(bytes / kKib) + " KB";
}

// value / unit rounded half up to `decimals` places, as text; empty when it needs more
// integer digits than `limit` allows.
std::string Scaled(std::int64_t bytes, std::int64_t unit, int decimals, std::int64_t limit) {
  std::int64_t scale = 1;
  for (int i = 0; i < decimals; ++i)
    scale *= 10;
  // In two pieces so that nothing overflows: the whole units, then the rounded remainder.
  const std::int64_t value = bytes / unit * scale + (bytes % unit * scale + unit / 2) / unit;
  // The test is on the rounded value, so 9.999 with two decimals counts as 10.00 and fails a limit
  // of 10. An INT64_MAX limit is passed only with no decimals, where scale is 1 and the product
  // stays in range.
  if (value >= limit * scale)
    return {};
  std::string text = std::to_string(value / scale);
  if (decimals > 0) {
    std::string fraction = std::to_string(value % scale);
    // Leading zeros of the fraction are lost in to_string: 105 at scale 100 leaves "5", which must
    // become "05" to read 1.05.
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    text += "." + fraction;
  }
  return text;
}

}  // namespace

std::span<const TPreset> Presets() {
  return kPresets;
}

// Compares exactly, case included, unlike the unit letters of a typed size. The result points into
// the static table: it stays valid and is not the caller's to free.
const TPreset* FindPreset(std::string_view id) {
  for (const TPreset& preset : kPresets) {
    if (preset.Id == id)
      return &preset;
  }
  return nullptr;
}

TPartSizeResult ParsePartSizeText(std::string_view text) {
  if (text.empty())
    return {0, "the part size is empty"};
  if (text[0] == '-')
    return {0, InvalidSize(text, "a size cannot be negative")};
  std::size_t i = 0;
  bool overflow = false;
  std::int64_t number = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    // After an overflow the loop still runs on, to find where the suffix starts; the wrapped
    // number is harmless because the flag is never cleared and refuses the size below.
    if (__builtin_mul_overflow(number, 10, &number) ||
        __builtin_add_overflow(number, text[i] - '0', &number)) {
      overflow = true;
    }
  }
  if (i == 0)
    return {0, InvalidSize(text, "not a number")};
  const std::string_view suffix = text.substr(i);
  if ((suffix[0] == '.' || suffix[0] == ',') && suffix.size() > 1 && IsDigit(suffix[1]))
    return {0, InvalidSize(text, "use a whole number")};
  std::int64_t kib = 0;
  if (suffix.empty()) {
    kib = number;
  } else {
    const std::int64_t unit = UnitBytes(suffix);
    if (unit == 0) {
      return {0, InvalidSize(text, "unknown unit " + Quoted(suffix) +
                                       " (use K, M, G, T or KB, MB, GB, TB)")};
    }
    std::int64_t bytes = 0;
    // Skipped once the digits have overflowed, leaving bytes at 0. Otherwise "1440KB" is 1440000
    // bytes, and the division below gives 1406 KiB.
    overflow = overflow || __builtin_mul_overflow(number, unit, &bytes);
    kib = bytes / kKib;
  }
  if (overflow || kib > kMaxPartSizeKib)
    return {0, InvalidSize(text, "at most " + std::to_string(kMaxPartSizeKib) + " kilobytes")};
  // Reached by 0 and also by sizes that round down to nothing: "1KB" is 1000 bytes, less than one
  // KiB.
  if (kib < 1)
    return {0, InvalidSize(text, "at least 1 kilobyte (1024 bytes)")};
  return {static_cast<std::int32_t>(kib), {}};
}

TPartSizeResult PartSizeForCount(std::int64_t fileSize, std::int64_t parts) {
  if (parts < 1)
    return {0, "the number of parts must be at least 1"};
  if (fileSize < 0)
    return {0, "the size of the file is not known"};
  // ceil(ceil(size / parts) / 1024) is ceil(size / (parts * 1024)); the divisor is kept out
  // of overflow by dividing in two steps.
  const std::int64_t perPart = fileSize / parts + (fileSize % parts != 0 ? 1 : 0);
  // 3000000 bytes in 4 parts are 750000 each, 732 KiB and 432 bytes, so 733 KiB. Rounding down
  // would leave a remainder for a fifth part. An empty file gives 0 here, which max raises to 1.
  const std::int64_t kib = std::max<std::int64_t>(1, perPart / kKib + (perPart % kKib != 0));
  if (kib > kMaxPartSizeKib) {
    return {0, "each part would be larger than " + std::to_string(kMaxPartSizeKib) +
                   " kilobytes; choose more parts"};
  }
  return {static_cast<std::int32_t>(kib), {}};
}

std::string DescribePlan(const TSplitPlan& plan) {
  if (plan.Count == 0)
    return kPartSizeTooSmall;
  // Before the test for one part, which would otherwise describe an empty file by a size of 0
  // bytes.
  if (plan.FileSize <= 0)
    return "1 empty part";
  if (plan.Count == 1)
    return "1 part of " + PartSizeText(plan.LastBytes);
  const std::string total = " (" + FormatHumanSize(plan.FileSize) + " in all)";
  if (plan.LastBytes == plan.PartBytes)
    return std::to_string(plan.Count) + " parts of " + PartSizeText(plan.PartBytes) + total;
  return std::to_string(plan.Count) + " parts: " + std::to_string(plan.Count - 1) + " × " +
         PartSizeText(plan.PartBytes) + " and 1 × " + PartSizeText(plan.LastBytes) + total;
}

std::string FormatHumanSize(std::int64_t bytes) {
  if (bytes < kKib)
    return CountText(bytes, "byte", "bytes");
  // Up to PiB only: the largest size reads "8192 PiB", as it always has.
  constexpr std::span<const char* const> kUnits = std::span(kSizeUnits).first<5>();
  std::int64_t unit = kKib;
  for (std::size_t u = 0; u < kUnits.size(); ++u, unit *= kKib) {
    const bool last = u + 1 == kUnits.size();
    // Moves on while the size fills 1024 of this unit; the last unit takes whatever is left.
    if (!last && bytes / unit >= kKib)
      continue;
    // Three significant digits; a value that rounds up to the next unit moves on to it.
    const std::int64_t wholeLimit = last ? INT64_MAX : kKib;
    // Each try allows fewer decimals and a larger number: 10239 bytes round to 10.00, too wide for
    // the first, and become "10.0 KiB". 1048575 bytes round to 1024 KiB, fail all three and come
    // out of the next unit as "1.00 MiB".
    for (const auto& [decimals, limit] :
         {std::pair<int, std::int64_t>{2, 10}, {1, 100}, {0, wholeLimit}}) {
      if (std::string text = Scaled(bytes, unit, decimals, limit); !text.empty())
        return text + " " + kUnits[u];
    }
  }
  return {};  // not reached: the last unit takes any number of whole units
}

std::string PresetLine(const TPreset& preset) {
  std::string id(preset.Id);
  std::string kib = std::to_string(preset.Kib);
  // Pads the id to 10 columns and never cuts a longer one. The number is right-aligned in 8 below,
  // where the size test keeps the unsigned subtraction from wrapping.
  id.resize(std::max<std::size_t>(id.size(), 10), ' ');
  kib.insert(0, kib.size() < 8 ? 8 - kib.size() : 0, ' ');
  return id + kib + " KB  " + std::string(preset.Label);
}

TVolumeInfo VolumeForSplit(TVolumeInfo volume, const std::string& destinationBase) {
  // Negative means the free space is unknown; adding the older parts could turn it into a figure
  // that looks real.
  if (volume.FreeBytes < 0)
    return volume;
  // The split deletes every part of the older set before it writes, whatever its number.
  const TSetScan older(destinationBase, TSetScan::TDetail::Files);
  for (const TSetEntry& part : older.Parts()) {
    if (part.Kind == TEntryKind::File && part.File)
      volume.FreeBytes += part.File->Size;
  }
  return volume;
}

std::vector<std::string> PlanWarnings(const TSplitPlan& plan, const std::string& where,
                                      const TVolumeInfo& volume, std::int64_t spareBytes) {
  std::vector<std::string> warnings;
  if (!volume.Known)
    return warnings;
  const std::string directory = where.empty() ? "the current directory" : where;
  // A single part holds the whole file and may be far smaller than the chosen part size, so a 5
  // MiB file cut at 8 GiB gives no warning on FAT32.
  const std::int64_t largest = plan.Count > 1 ? plan.PartBytes : plan.LastBytes;
  // A negative limit means none to compare with. The advice rounds the limit down to whole KB, so
  // that following it fits: 4294967295 bytes give 4194303 KB.
  if (volume.Limit.MaxFileBytes >= 0 && largest > volume.Limit.MaxFileBytes) {
    const bool many = plan.Count > 1;
    warnings.push_back((many ? "Parts of " : "A part of ") + PartSizeText(largest) +
                       (many ? " are" : " is") + " too large for " + directory + " (" +
                       volume.Limit.Name + "); use at most " +
                       std::to_string(volume.Limit.MaxFileBytes / kKib) + " KB");
  }
  const std::int64_t needed = plan.FileSize + spareBytes;
  // Free space equal to the need is enough, and a negative figure, being unknown, gives no
  // warning.
  if (volume.FreeBytes >= 0 && volume.FreeBytes < needed) {
    warnings.push_back("Only " + FormatHumanSize(volume.FreeBytes) + " free in " + directory +
                       "; the set needs " + FormatHumanSize(needed));
  }
  return warnings;
}

}  // namespace fendro
