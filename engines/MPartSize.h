// Choosing the part size: the media presets, size texts with units, the size that cuts a
// file into N parts, and the set that a split of a given size will write, described for the
// user before it starts.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FileSystem.h"
#include "SplitSetSizes.h"

namespace fendro {

struct TPreset {
  std::string_view Id;         // the name fendro-cli takes with --preset
  std::string_view Label;      // the window's drop-down entry
  std::int64_t CapacityBytes;  // the medium's data capacity
  TKib Kib;                    // CapacityBytes / 1024, rounded down
  std::string_view Source;     // where the capacity figure comes from
};

// In the order the window and --list-presets show them.
std::span<const TPreset> Presets();

// The preset with that id, or nullptr.
const TPreset* FindPreset(std::string_view id);

// A part size in KiB, or the reason there is none. Ok() when Error is empty.
struct TPartSizeResult {
  TKib Kib = 0;
  std::string Error;
  bool Ok() const { return Error.empty(); }
};

// A size as fendro-cli -s takes it: a plain number is KiB; K, M, G, T are powers of 1024
// and KB, MB, GB, TB powers of 1000 (KiB, MiB, ... too), letters in either case; rounded
// down to whole KiB. Zero, fractions, signs, blanks, other units, a size below 1 KiB and one
// above kMaxPartSizeKib are errors.
TPartSizeResult ParsePartSizeText(std::string_view text);

// The part size that cuts fileSize bytes into at most `parts` parts, all but the last equal:
// fileSize / parts rounded up to whole KiB, at least 1 KiB. Fewer parts come out when whole
// KiB cannot make exactly that many (10 KiB in 6 parts: 2 KiB each, 5 parts).
TPartSizeResult PartSizeForCount(std::int64_t fileSize, std::int64_t parts);

// "3 parts: 2 × 1400 KB and 1 × 129 KB (2.86 MiB in all)", "3 parts of 1400 KB (4.10 MiB
// in all)", "1 part of 129 KB", "1 empty part"; for no parts, why. KB are 1024 bytes, truncated as
// the window shows them; a last part below 1 KB is given in bytes.
std::string DescribePlan(const TSplitPlan& plan);

// "512 bytes", "1 byte", "1400 KiB", "2.86 MiB", "28.6 GiB": three significant digits,
// rounded to nearest, in the largest binary unit that the size reaches.
std::string FormatHumanSize(std::int64_t bytes);

// One line of --list-presets: "cd700       720000 KB  CD 700 MB (80 min)".
std::string PresetLine(const TPreset& preset);

// The volume as a split to destinationBase meets it: the parts of an older set of that
// name, which the split deletes whatever it writes, give back their space, so they count as
// free.
TVolumeInfo VolumeForSplit(TVolumeInfo volume, const std::string& destinationBase);

// What the page and fendro-cli say before a split, from what the volume of the output
// directory reports: a part too large for its file system, and too little free space.
// Neither stops the split. `where` names the directory in the text: its path, empty for
// the current directory. spareBytes: the spare parts' files, which need room too. Empty
// when there is nothing to say or nothing is known.
std::vector<std::string> PlanWarnings(const TSplitPlan& plan, const std::string& where,
                                      const TVolumeInfo& volume, std::int64_t spareBytes = 0);

}  // namespace fendro
