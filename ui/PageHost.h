// What the function pages may rely on of the window that holds them: the one running task,
// the status panel, Start and Abort, and the window's services a page calls. The window
// fills it in and owns it; each page holds a reference.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace fendro {

// Which engine runs; tkNone while none does.
enum TTaskKind : std::uint8_t { tkSplit = 0, tkJoin = 1, tkChecksum = 2, tkNone = 3 };

struct TPageHost {
  // The data model holds one running task: its Start sets it, and back to tkNone at its end.
  TTaskKind RunningTask = tkNone;
  QLabel* StatusPanel = nullptr;
  QPushButton* ButtonStart = nullptr;
  QPushButton* ButtonAbort = nullptr;
  // Each page's "..." that chooses its file: disabled while any run goes on.
  std::vector<QPushButton*> FileChoosers;
  // The folder every file dialog opens on, where a file was last chosen; and where the last
  // split or join wrote, which the Join and Checksum dialogs offer first until a file is
  // chosen (empty then).
  std::string DialogFolder;
  std::string RunFolder;
  // Stores what every page remembers between sessions.
  std::function<void()> SavePlaces;
  // A run has ended: the window's display of the running task follows.
  std::function<void()> RunEnded;
};

}  // namespace fendro
