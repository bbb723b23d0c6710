// What the Split, Join and Checksum pages share: their row in the window's table of pages
// (their task, when Start may be pressed, Start, Abort, a file handed to them, what they
// remember), the one routine that runs a page's engine from Start to its end, and the steps
// and refusals of choosing a file.
#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "MCommon.h"
#include "OpenDialog.h"
#include "PageHost.h"
#include "RunPanel.h"
#include "Toolkit.h"

class QGridLayout;
class QLabel;

namespace fendro {

class TPlaces;

class TFunctionPage : public QWidget {
  Q_OBJECT

 public:
  // name: the tab sheet's name; lineHeight: the progress line's.
  TFunctionPage(TTaskKind kind, const char* name, const char* barName, const char* lineName,
                int lineHeight, TPageHost& host);
  ~TFunctionPage() override;

  // The task this page's Start runs.
  const TTaskKind Kind;
  // Its name in a sentence: "split", "join", "checksum".
  virtual const char* TaskName() const = 0;
  // Start may be pressed, as far as the page is concerned (its own task not running aside).
  virtual bool Ready() const = 0;
  virtual void Start() = 0;
  virtual void Abort() = 0;
  // A file handed to the page as if chosen with its "..." button, with that page's checks;
  // refused with a beep while any task runs.
  virtual void Take(const std::string& path) = 0;
  // Whether Take uses such a file at all (the Join page takes only a set's first part).
  virtual bool Takes(const std::string& /*path*/) const { return true; }
  // The running engine's count, and what the run does ("Splitting movie.avi").
  virtual const TProgressInfo& Progress() const = 0;
  virtual std::string Doing() const = 0;
  // What the page itself remembers between sessions.
  virtual void LoadPlaces(const TPlaces& /*places*/) {}
  virtual void StorePlaces(TPlaces& /*places*/) const {}
  // The page's captions, each with the room up to the control on its right.
  virtual QList<std::pair<QLabel*, int>> Captions() const = 0;
  // The page's width at the window's design size, which its layout keeps to.
  void SetDesignWidth(int width);
  // Why the page's choice cannot be used, as its analysis found (a set with a gap, a part
  // its checksum file lists missing); empty when Start may use it.
  const std::string& Refusal() const { return refusal_; }
  // The status word when the page is shown while it does nothing: "Incomplete" while its
  // choice is refused, else "Ready".
  const char* IdleWord() const { return refusal_.empty() ? "Ready" : "Incomplete"; }

  TRunPanel Panel;

 protected:
  // The one run of the page's engine, once Start has made its checks: the task state, Start
  // and Abort, every page's file chooser held for the run, the status word and the panel from
  // start to end, and afterwards the one report of the run's outcome (Report).
  void Run();
  // How the page's last run ended: its engine's outcome.
  virtual const TOutcome& Outcome() const = 0;
  // The status word while the engine runs: "Splitting", "Joining", "Calculating".
  virtual const char* RunningWord() const = 0;
  virtual void RunEngine() = 0;
  virtual bool EngineAborted() const = 0;
  // The page's end-of-run text.
  virtual void ShowEnd() = 0;

  // One task at a time: a second run would go on inside the first one's message processing
  // and share its task state (and, for the same engine, its buffer and files). Beeps.
  bool RefuseWhileBusy() const;
  // A directory deleted since it was chosen would only fail deep in the run, after an older
  // set had been deleted: refuse at once and name it.
  bool RefuseMissingOutputDir(const std::string& directory) const;
  // Runs the open-file dialog on the folder the dialogs share, or first on where the last run
  // wrote (runFirst); the chosen path, or nothing.
  std::optional<std::string> ChooseFile(TOpenDialog& dialog, const char* filter,
                                        const char* defaultExt, bool runFirst);
  // A file taken by the page, from a dialog or otherwise: the dialogs open where it is.
  void NoteChosen(const std::string& path);
  // A run that wrote into folder has ended well: the Join and Checksum dialogs offer it.
  void NoteRunOutput(const std::string& folder);
  // Runs an analysis of a choice under the hourglass with "Analysing" shown; "OK" and the
  // normal cursor follow whatever happens, also when the analysis raises.
  template <typename Analysis>
  void Analyse(Analysis&& analysis) {
    BeginAnalysis();
    const TFinally end([this] { EndAnalysis(); });
    analysis();
  }
  // Records why the analysis of a choice refuses it (empty: it does not). A refused choice
  // says so at once, before Start: "Incomplete" on red, the page's line, which keeps saying
  // it, a beep and a box.
  void SetRefusal(const std::string& why);
  void SavePlaces() const { host_.SavePlaces(); }
  // The one place a run's failure reaches the user: a failure the engine passes on goes to
  // the application's error display, any other is a beep and a message box. A run that did
  // not fail shows nothing here.
  void Report(const TOutcome& outcome);
  // A size in kilobytes of 1024 bytes, truncated, as the size boxes show it.
  static QString KilobytesText(std::int64_t bytes);

  // What the page shows of the disk (free space, what Start would replace) is read again
  // each time the page is shown: it may have changed meanwhile.
  void showEvent(QShowEvent* event) override;
  virtual void ShowDiskState() {}

  TPageHost& host_;
  QGridLayout* grid_ = nullptr;  // made by the page with its title (MakePageGrid)

 private:
  void BeginAnalysis();
  void EndAnalysis();

  std::string refusal_;
};

}  // namespace fendro
