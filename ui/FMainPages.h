// State the Split, Join and Checksum pages keep between their handlers' calls.
#pragma once

#include <chrono>
#include <string>

namespace fendro {

// The path a progress handler shows in its box. The engines report a path on every block;
// with small parts on a fast disk it changes a thousand times a second, and each new text
// costs the run a layout and a paint. The box is therefore written when the path changes,
// but at most every kInterval; a change within that is left pending for the next change,
// the progress timer or the end of the run.
struct TPathShown {
  // The pace of the progress timer, so that the box's paints mostly fall in with the
  // progress line's.
  static constexpr std::chrono::milliseconds kInterval{100};

  std::string Path;      // the last path reported; empty when something else wrote the box
  bool Pending = false;  // Path is not in the box yet
  std::chrono::steady_clock::time_point Written;  // when the box was last written
};

struct TPageState {
  // Emptied whenever something else writes the box, so that the next progress call
  // writes it again.
  TPathShown SplitPathShown;
  TPathShown JoinPathShown;
  TPathShown ChecksumPathShown;
  // The first read failure of a checksum run. The engine's error state tells only of the
  // last file it read; a failure in an earlier part of a set is caught before the next.
  std::string ChecksumError;
  // The Checksum page's run has gone on to check the parts against the checksum file.
  bool Verifying = false;

  // Whether the user picked an output directory; until then it follows the chosen file.
  bool SplitOutputPicked = false;
  bool JoinOutputPicked = false;
  // The folder each file dialog last took a file from.
  std::string SplitDialogDir;
  std::string JoinDialogDir;
  std::string ChecksumDialogDir;

  // The file name each page's last run works on, for the Main page.
  std::string SplitRunName;
  std::string JoinRunName;
  std::string ChecksumRunName;
  std::string SplitRunDir;  // where the last split writes
  // When the running task started, for its speed and time left.
  std::chrono::steady_clock::time_point RunStart;
  // A close request on the Main page during a run: the program ends with the run.
  bool CloseWhenDone = false;
};

}  // namespace fendro
