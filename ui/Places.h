// The places and choices the window remembers between sessions, in Qt's settings store
// (~/.config/fendro/fendro.ini): the folder each file dialog last took a file from, the
// output folders the user picked, and the Split page's part size and spare part choices.
#pragma once

#include <QString>

#include <string>

namespace fendro {

class TPlaces {
 public:
  // What the last session stored; a folder that no longer exists gives way to its nearest
  // existing parent, and a part size that is no number of ours is left out.
  static TPlaces Load();
  void Save() const;

  std::string SplitDialog;
  std::string JoinDialog;
  std::string ChecksumDialog;
  // Picked output folders; empty while the output follows the chosen file.
  std::string SplitOutput;
  std::string JoinOutput;
  QString PartSize;  // digits, or empty when none was stored
  QString Preset;    // the medium's id; empty for "Custom"
  bool ByParts = false;
  int Parts = 0;
  bool ChecksumFile = true;
  int SpareParts = 0;
};

}  // namespace fendro
