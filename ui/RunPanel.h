// The run panel of a function page: its progress bar and the line beneath it, the status
// panel's word, and the path box that follows a run. During a run the line tells the bytes,
// speed, time left and part, afterwards how the run ended.
#pragma once

#include <QString>

#include <chrono>
#include <string>

#include "MCommon.h"
#include "MProgressText.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QWidget;

namespace fendro {

struct TPageHost;

// The pace of a run's display: the window's timer ticks at it, reading the engines' counts,
// and a path box follows the run at most this often. The pace of fendro-cli's line too.
inline constexpr std::chrono::milliseconds kRunDisplayPace = TProgressClock::kInterval;

// The bar and the line for a run under way: elapsed is the time since it started.
void ShowProgressOn(QProgressBar* bar, QLabel* line, const TProgressInfo& progress,
                    std::chrono::steady_clock::duration elapsed);

// The line after a failed run: "Failed: " and the outcome's message, the word said once.
std::string FailedText(const std::string& message);

// The status word after a run: "Failed" (red), "Aborted", or "Ready" after one that ended
// well.
const char* EndWord(const TOutcome& outcome, bool aborted);

class TRunPanel {
 public:
  TRunPanel(QWidget* page, const char* barName, const char* lineName, int lineHeight,
            TPageHost& host);
  TRunPanel(const TRunPanel&) = delete;
  TRunPanel& operator=(const TRunPanel&) = delete;

  QProgressBar* const Bar;
  QLabel* const Line;

  // The status panel's word ("Analysing", "OK", "Splitting", "Ready", "Aborted", ...).
  void SetStatus(const char* word) const;

  // Empty line, empty bar.
  void Reset();
  // A run starts now: Reset, and the path box is written by the next progress call.
  void Begin();
  std::chrono::steady_clock::duration Elapsed() const;
  void ShowProgress(const TProgressInfo& progress);
  // The end of a run: full with the summary, or the bar where it stopped (the share done)
  // and the line why; the path box shows again what it showed before the run, which is
  // what Start would run on next.
  void ShowEnd(const TOutcome& outcome, const TProgressInfo& progress, const std::string& summary);
  // What the line says outside a run (an analysis that found the selection unusable).
  void ShowText(const std::string& text);

  // The path box the run's progress calls write.
  void FollowIn(QLineEdit* pathBox) { pathBox_ = pathBox; }
  // A progress call's path. The engines report one on every block; with small parts on a
  // fast disk it changes a thousand times a second, and each new text costs the run a paint.
  // The path is therefore only noted here, and written into the box by FlushPath: at the
  // timer's tick, with the bar and the line in the same paint, and at the end of the run.
  void ShowPath(const std::string& path);
  // The path noted last into the box, when it is not there yet.
  void FlushPath();
  // Something else writes the box: the next progress call writes it again.
  void SetPathText(const std::string& text);

 private:
  TPageHost& host_;
  QLineEdit* pathBox_ = nullptr;
  std::chrono::steady_clock::time_point started_;
  QString before_;                       // what the box showed when the run began
  Qt::TextInteractionFlags selectable_;  // the line's, outside a run
  std::string path_;      // the last path reported; empty when something else wrote the box
  bool pending_ = false;  // path_ is not in the box yet
};

}  // namespace fendro
