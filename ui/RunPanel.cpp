#include "RunPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include <algorithm>
#include <string_view>

#include "MProgressText.h"
#include "PageHost.h"
#include "Toolkit.h"
#include "Widgets.h"

namespace fendro {

void ShowProgressOn(QProgressBar* bar, QLabel* line, const TProgressInfo& progress,
                    std::chrono::steady_clock::duration elapsed) {
  // The line first: a bar's new value is painted at once, and everything else waiting to be
  // painted with it, so that an update costs the window one paint, not two.
  line->setText(ToQt(ProgressText(progress, elapsed)));
  const int percent = PercentDone(progress);
  if (percent < 0) {
    bar->setRange(0, 0);  // the total is not known yet
  } else {
    bar->setRange(0, 100);
    bar->setValue(percent);
  }
}

TRunPanel::TRunPanel(QWidget* page, const char* barName, const char* lineName, int lineHeight,
                     TPageHost& host)
    : Bar(MakeProgressBar(page, barName)),
      Line(MakeTextLine(page, lineName, lineHeight)),
      host_(host) {}

void TRunPanel::SetStatus(const char* word) const {
  ShowStatusWord(host_.StatusPanel, QString::fromLatin1(word));
}

void TRunPanel::Reset() {
  Bar->setRange(0, 100);
  Bar->setValue(0);
  Line->clear();
}

void TRunPanel::Begin() {
  Reset();
  // A selectable text is a document of its own, which lays itself out and asks for one more
  // paint a moment after each new text: the progress line is not selected while it changes.
  selectable_ = Line->textInteractionFlags();
  Line->setTextInteractionFlags(Qt::NoTextInteraction);
  before_ = pathBox_->text();
  started_ = std::chrono::steady_clock::now();
  path_.clear();
  pending_ = false;
}

std::chrono::steady_clock::duration TRunPanel::Elapsed() const {
  return std::chrono::steady_clock::now() - started_;
}

void TRunPanel::ShowProgress(const TProgressInfo& progress) {
  ShowProgressOn(Bar, Line, progress, Elapsed());
}

void TRunPanel::ShowEnd(const TOutcome& outcome, const TProgressInfo& progress,
                        const std::string& summary) {
  // Where the run stopped, as the line tells it: the timer's last look may be older than
  // the end, and an abort may come before its first.
  const int stoppedAt = outcome.Result == rrDone   ? 100
                        : outcome.Result == rrNone ? 0
                                                   : std::max(PercentDone(progress), 0);
  Bar->setRange(0, 100);
  Bar->setValue(stoppedAt);
  switch (outcome.Result) {
    case rrDone:
      Line->setText(ToQt(summary));
      break;
    case rrAborted:
      Line->setText(
          ToQt("Aborted after " + SizeText(progress.BytesDone) +
               (progress.BytesTotal >= 0 ? " of " + SizeText(progress.BytesTotal) : std::string()) +
               (outcome.Deleted.empty() ? std::string() : "; " + outcome.Deleted)));
      break;
    case rrFailed:
    case rrDiskFull:
      Line->setText(ToQt(FailedText(outcome.Message)));
      break;
    case rrNone:
      Line->clear();
      break;
  }
  Line->setTextInteractionFlags(selectable_);
  path_.clear();
  pending_ = false;
  pathBox_->setText(before_);
}

std::string FailedText(const std::string& message) {
  // The word once: the splitter's own "Error: out of disk space" says it already.
  constexpr std::string_view kError = "Error: ";
  return "Failed: " + (message.starts_with(kError) ? message.substr(kError.size()) : message);
}

const char* EndWord(const TOutcome& outcome, bool aborted) {
  if (outcome.Failed())
    return "Failed";
  return aborted || outcome.Result == rrAborted ? "Aborted" : "Ready";
}

void TRunPanel::ShowText(const std::string& text) {
  Line->setText(ToQt(text));
}

void TRunPanel::ShowPath(const std::string& path) {
  if (path == path_)
    return;
  path_ = path;
  pending_ = true;
}

void TRunPanel::FlushPath() {
  if (!pending_)
    return;
  pathBox_->setText(ToQt(path_));
  pending_ = false;
}

void TRunPanel::SetPathText(const std::string& text) {
  path_.clear();
  pending_ = false;
  pathBox_->setText(ToQt(text));
}

}  // namespace fendro
