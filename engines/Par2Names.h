// The names of a set's PAR2 files, as par2cmdline gives them: BASE.par2 for the index, and
// BASE.volE+M.par2 for M recovery slices from exponent E, E padded to the digits of the set's
// recovery slice count and M to those of the largest M.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fendro {

// What the creator packet of our files says.
inline constexpr char kPar2CreatorText[] = "Created by Fendro";

// BASE.par2, then one volume for each perFile recovery slices, without directory.
std::vector<std::string> Par2FileNames(const std::string& baseName, std::uint32_t recoverySlices,
                                       std::uint32_t perFile);

// Whether name (without directory) is BASE.par2 or a volume BASE.volE+M.par2 (or
// BASE.volE-F.par2, the form of the specification's examples) of this base name.
bool IsPar2FileOf(std::string_view name, std::string_view baseName);

// The set's PAR2 files that exist: BASE.par2 first, then its volumes in name order, then those
// named after the first part (BASE.001.par2 and its volumes: par2cmdline's name for a set
// when it is given none).
std::vector<std::string> FindPar2Files(const std::string& base);

// Whether path names a PAR2 file: it ends in ".par2".
bool HasPar2Extension(std::string_view path);

// The set a PAR2 file given by name belongs to: its directory and base name, the name less
// ".par2", a volume's ".volE+M" and a first part's ".001" ("d/x.vol0+1.par2" -> "d/x").
std::string Par2SetBaseOf(const std::string& par2Path);

// Deletes the volumes of base that are not among keep (names without directory).
void DeleteStalePar2Volumes(const std::string& base, const std::vector<std::string>& keep);

}  // namespace fendro
