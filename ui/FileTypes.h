// The type filter of an open-file dialog: its entries, parsed from the form
// "All files|*.*|Split files|*.001", and what a name pattern of theirs matches.
#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace fendro {

// One entry: what the type box shows, and the name patterns it lists.
struct TFileType {
  QString Description;
  std::vector<std::string> Patterns;
  // "Split files (*.001)", as the type box shows it.
  QString Caption() const;
};

// The entries of a filter, in its order: descriptions and patterns alternate, several patterns
// of one entry split by ";". "*.*" stands for "*": on POSIX many names have no dot.
std::vector<TFileType> ParseFileTypes(const QString& filter);

// Whether a file name matches a pattern: "*" any run of bytes, "?" one byte, letters of ASCII
// in either case.
bool MatchesPattern(std::string_view name, std::string_view pattern);

}  // namespace fendro
