/*
 * Builds and recognises the names of a set's PAR2 files, finds those files on disk and deletes
 * volumes no longer wanted. IsPar2FileOf is the shared test of a name: the search, the deletion
 * and the cutting of a volume's suffix from a path rest on it. It accepts what Par2FileNames
 * writes, so a change to the pattern has to be made in both.
 */
#include "Par2Names.h"

#include <algorithm>

#include "Files.h"
#include "Path.h"
#include "SplitSetNames.h"

namespace fendro {

namespace {

std::string Padded(std::uint64_t n, std::size_t width) {
  std::string text = std::to_string(n);
  if (text.size() < width)
    text.insert(0, width - text.size(), '0');
  return text;
}

bool Digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

constexpr std::string_view kExtension = ".par2";
constexpr std::string_view kVolume = ".vol";

}  // namespace

std::vector<std::string> Par2FileNames(const std::string& baseName, std::uint32_t recoverySlices,
                                       std::uint32_t perFile) {
  std::vector<std::string> names{baseName + std::string(kExtension)};
  // The index stands alone here; a step of 0 would also keep the loops below from ending.
  if (perFile == 0)
    return names;
  const std::size_t firstWidth = std::to_string(recoverySlices).size();
  // The last volume may be short, so the width comes from the largest count. With 10 slices and 4
  // per file the volumes are .vol00+4, .vol04+4 and .vol08+2.
  std::uint32_t largest = 0;
  for (std::uint32_t e = 0; e < recoverySlices; e += perFile)
    largest = std::max(largest, std::min(perFile, recoverySlices - e));
  const std::size_t countWidth = std::to_string(largest).size();
  for (std::uint32_t e = 0; e < recoverySlices; e += perFile) {
    const std::uint32_t count = std::min(perFile, recoverySlices - e);
    names.push_back(baseName + std::string(kVolume) + Padded(e, firstWidth) + "+" +
                    Padded(count, countWidth) + std::string(kExtension));
  }
  return names;
}

bool IsPar2FileOf(std::string_view name, std::string_view baseName) {
  // Testing the length first keeps the base name and the extension from sharing characters, and
  // the subtraction below from wrapping.
  if (name.size() < baseName.size() + kExtension.size() ||
      name.substr(0, baseName.size()) != baseName ||
      name.substr(name.size() - kExtension.size()) != kExtension)
    return false;
  std::string_view middle =
      name.substr(baseName.size(), name.size() - baseName.size() - kExtension.size());
  if (middle.empty())
    return true;
  if (middle.substr(0, kVolume.size()) != kVolume)
    return false;
  middle.remove_prefix(kVolume.size());
  // The first sign splits the numbers; a second one, as in .vol0+1+2, falls into the last piece
  // and fails Digits, as an empty number does.
  const std::size_t sign = middle.find_first_of("+-");
  return sign != std::string_view::npos && Digits(middle.substr(0, sign)) &&
         Digits(middle.substr(sign + 1));
}

namespace {

// The PAR2 files of one name family, the index first.
std::vector<std::string> FamilyOf(const std::string& dir, const std::vector<std::string>& names,
                                  const std::string& baseName) {
  std::vector<std::string> volumes;
  std::string index;
  for (const std::string& name : names) {
    if (!IsPar2FileOf(name, baseName) || !FileExists(dir + name))
      continue;
    // Of the accepted names only the index has nothing between base name and extension, so its
    // length tells it apart.
    if (name.size() == baseName.size() + kExtension.size())
      index = dir + name;
    else
      volumes.push_back(dir + name);
  }
  // With exponents padded to one width, name order is also exponent order.
  std::sort(volumes.begin(), volumes.end());
  if (!index.empty())
    volumes.insert(volumes.begin(), index);
  return volumes;
}

}  // namespace

std::vector<std::string> FindPar2Files(const std::string& base) {
  const std::string dir = ExtractFilePath(base);
  const std::string baseName = ExtractFileName(base);
  const std::vector<std::string> names = DirectoryNames(dir);
  std::vector<std::string> files = FamilyOf(dir, names, baseName);
  for (std::string& path : FamilyOf(dir, names, baseName + std::string(kFirstPartExtension)))
    files.push_back(std::move(path));
  return files;
}

std::string Par2SetBaseOf(const std::string& par2Path) {
  std::string base = par2Path;
  if (base.size() >= kExtension.size() &&
      base.substr(base.size() - kExtension.size()) == kExtension)
    base.resize(base.size() - kExtension.size());
  // The last ".vol" counts only after the directory and at least one character of name, and is cut
  // only when the whole name passes as a volume: "x.vol2.par2" has no sign and gives "x.vol2".
  const std::size_t volume = base.rfind(kVolume);
  if (volume != std::string::npos && volume > ExtractFilePath(base).size() &&
      IsPar2FileOf(ExtractFileName(par2Path), ExtractFileName(base.substr(0, volume))))
    base.resize(volume);
  if (base.size() > kFirstPartExtension.size() && IsFirstPartName(base))
    base = BaseOfFirstPart(base);
  return base;
}

void DeleteStalePar2Volumes(const std::string& base, const std::vector<std::string>& keep) {
  const std::string dir = ExtractFilePath(base);
  const std::string baseName = ExtractFileName(base);
  for (const std::string& name : DirectoryNames(dir)) {
    // The index is passed over even when keep lacks it. Volumes named after the first part do not
    // match this base name, so they stay too.
    if (name.size() == baseName.size() + kExtension.size() || !IsPar2FileOf(name, baseName) ||
        std::find(keep.begin(), keep.end(), name) != keep.end())
      continue;
    if (FileExists(dir + name))
      DeleteFile(dir + name);
  }
}

bool HasPar2Extension(std::string_view path) {
  return path.ends_with(kExtension);
}

}  // namespace fendro
