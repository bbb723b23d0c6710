// fendro-cli's progress line on stderr, and the one way a command runs an engine: with the
// line fed from the engine's message pump and an interrupt turned into its abort request.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "Arguments.h"
#include "Console.h"
#include "Gui.h"
#include "MCommon.h"
#include "MProgressText.h"
#include "Output.h"

namespace fendro::cli {

// One self-updating line on stderr, redrawn at most every 100 ms from the engine's own
// count of what it has done.
class ProgressLine {
 public:
  ProgressLine(bool enabled, const TProgressInfo& progress);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Tick() {
    if (enabled_ && clock_.Due())
      Draw();
  }
  // After an interrupt nothing more is drawn: stderr may be a pipe nobody reads.
  void Stop() { enabled_ = false; }
  // A line of stdout. On a screen that both share, the progress line steps aside for it and
  // comes back below it.
  void Print(const std::string& text);
  // Draws the final state and ends the line, so that messages start on a line of their own.
  void Finish();

 private:
  void Draw();

  bool enabled_;
  bool sharesScreen_;  // stdout and stderr are terminals, taken to be the same screen
  const TProgressInfo& progress_;
  TProgressClock clock_;
  std::size_t width_ = 0;  // columns of the line on screen; 0 before the first
};

// Whether the command shows the line: -q, --progress, or stderr being a terminal.
bool ShowProgress(const Arguments& args);

// Runs an engine (run() starts it) with interrupts turned into its abort request and the
// progress line fed from the message pump it calls after every block; onBlock(line) sees
// each block's end too. Yields the run's outcome.
// The buffer of a listing that goes to a pipe or a file.
inline constexpr std::size_t kListingBuffer = 64 * 1024;

template <typename Engine, typename Run, typename OnBlock>
const TOutcome& RunEngine(const Arguments& args, Engine& engine, Run run, OnBlock onBlock) {
  ProgressLine line(ShowProgress(args), engine.Progress);
  TProgressClock listing;  // paces the listing's batches as the line's redraws
  listing.Start();
  SetProcessMessagesHook([&] {
    // Once interrupted, the run ends without waiting on its outputs: a part already written
    // is still listed, but only when the listing takes the line at once.
    const bool interrupted = InterruptRequested();
    if (!interrupted || TakesALineAtOnce(stdout))
      onBlock(line);
    if (!interrupted) {
      line.Tick();
      if (listing.Due())
        FlushStdout();
    }
    // After the writes as well: a signal that cut one of them short stops this very block.
    if (InterruptRequested()) {
      engine.Aborted = true;
      line.Stop();
    }
  });
  run();
  SetProcessMessagesHook({});
  if (!InterruptRequested())
    FlushStdout();
  line.Finish();
  return engine.Outcome;
}

template <typename Engine, typename Run>
const TOutcome& RunEngine(const Arguments& args, Engine& engine, Run run) {
  return RunEngine(args, engine, run, [](ProgressLine&) {});
}

// The exit status of a run that ended so, its failure said on stderr.
int ExitStatus(const TOutcome& outcome);

}  // namespace fendro::cli
