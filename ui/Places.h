// The places and choices the window remembers between sessions, in Qt's settings store
// (~/.config/fendro/fendro.ini): the folder the file dialogs last took a file from, the
// output folder of the last run, the output folders the user picked, the Split page's part
// size and spare part choices, and the window's size and place.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>

namespace fendro {

class TPlaces {
 public:
  // What the last session stored; a folder that no longer exists gives way to its nearest
  // existing parent, and a part size that is no number of ours is left out.
  static TPlaces Load();
  void Save() const;
  bool operator==(const TPlaces&) const = default;

  // The folder every file dialog opens on: where a file was last chosen.
  std::string DialogFolder;
  // Where the last split or join wrote, offered first by the Join and Checksum dialogs until
  // a file is chosen; empty then.
  std::string RunFolder;
  // Picked output folders; empty while the output follows the chosen file.
  std::string SplitOutput;
  std::string JoinOutput;
  QString PartSize;  // digits, or empty when none was stored
  QString Preset;    // the medium's id; empty for "Custom"
  bool ByParts = false;
  int Parts = 0;
  bool ChecksumFile = true;
  int SpareParts = 0;
  QByteArray Geometry;  // the window's size and place, as Qt saves them
};

}  // namespace fendro
