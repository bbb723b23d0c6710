// The harness of the window's page tests: a fresh window over a temporary directory with
// settings of its own, files chosen through the open-file dialog's seam and directories
// through the real directory dialog, and runs held at a chosen point of their own.
#pragma once

#include <QApplication>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "FMain.h"
#include "Gui.h"
#include "OpenDialog.h"
#include "Toolkit.h"

class QPushButton;
class QUrl;

namespace fendro::test {

// Reproducible bytes that differ from block to block and part to part.
QByteArray Pattern(qsizetype size, quint32 seed);
bool WriteFile(const QString& path, const QByteArray& bytes);
// A long file for the runs that are held or stopped: the head, then a hole, so it is made
// at once.
bool WriteSparse(const QString& path, qint64 size, const QByteArray& head = {});
QByteArray ReadFile(const QString& path);
// Changes one byte of the file in place.
bool FlipByte(const QString& path, qint64 at);
qint64 SizeOf(const QString& path);
// base + "." + the part number with three digits.
QString PartPath(const QString& base, int part);

// How long a wait for the window's state may take before the test fails: a failsafe against a
// hang, not a measure; long, for a loaded machine and Wine, since a wait that passes ends at once.
inline constexpr int kFailsafeMs = 60000;

// The run has gone on to its second part, as the engine counts.
bool PastFirstPart(const TProgressInfo& progress);

// Holds a run at the first block after which `when` holds. The engines let the window
// process its messages after every block; there, inside the run's message processing, the
// action runs while the run waits for it, as the window is served during any run. The
// condition is asked after every block, so no run can slip past it however fast it goes.
// A run that only waits for its workers (a repair) is held between its waits instead: there
// the window is served through the waiting hook (TWaits::Workers).
class THoldRun {
 public:
  enum class TWaits { Blocks, Workers };
  THoldRun(std::function<bool()> when, std::function<void()> action, TWaits at = TWaits::Blocks);
  ~THoldRun();
  THoldRun(const THoldRun&) = delete;
  THoldRun& operator=(const THoldRun&) = delete;
  bool Done() const { return done_; }

 private:
  std::function<bool()> when_;
  std::function<void()> action_;
  TWaits at_;
  ProcessMessagesHook previous_;
  bool done_ = false;
};

// Serves events until the timer has ticked that often: the window's timer shows a held run.
// False only when the ticks do not come within a minute, which is a failsafe, not a measure.
bool WaitTicks(QTimer* timer, int ticks);

// Runs an action on the modal dialog of type T as soon as it is open, then closes it if the
// action left it open (a failed check must not leave the test waiting in exec).
template <typename T>
class TOnModal {
 public:
  explicit TOnModal(std::function<void(T*)> action) : action_(std::move(action)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible())
        return;
      timer_.stop();
      action_(dialog);
      done_ = true;
      if (dialog->isVisible())
        dialog->reject();
    });
    timer_.start(5);
  }
  bool Done() const { return done_; }

 private:
  QTimer timer_;
  std::function<void(T*)> action_;
  bool done_ = false;
};

// Types text key by key; letters beyond ASCII as a keyboard layout that has them sends them.
void TypeText(QWidget* widget, const QString& text);

// Drags a file onto the window at a point of one of its widgets and drops it there, as a
// file manager would; yields whether the window took the drag.
bool DropOn(TFormMain* window, QWidget* widget, const QPoint& at, const QUrl& url);
bool DropOn(TFormMain* window, QWidget* widget, const QString& path);

// The fixture: each test starts with a new window, shown, in a directory of its own, with
// nothing remembered and every beep and box recorded instead of shown.
class TPageTest : public QObject {
  Q_OBJECT

 protected:
  // A file or directory in the test's directory, in the system's syntax ("/" in name too),
  // as the window shows it.
  QString Path(const QString& name) const;
  // The test's directory, without and with the separator at its end.
  QString Dir() const;
  QString Folder() const;
  // A new window in place of the one there, shown.
  void NewWindow();
  // Clicks a "..." button with the open-file dialog answering path; false when the page did
  // not ask the dialog.
  bool Choose(QPushButton* button, const QString& path);
  // Clicks Start once the timer has enabled it.
  bool ClickStart();
  // Cuts source into parts of 1 KiB on the Split page, with that many spare parts and the
  // checksum file or not, and waits for the window to be idle again.
  bool SplitOnPage(const QString& source, int spareParts, bool checksumFile = true);
  void ClickAbort();
  QString Status() const;
  bool WaitForState(bool startEnabled, bool abortEnabled);
  // Runs the directory dialog from the button, opens the subdirectory in it and confirms;
  // yields the directory the dialog opened on.
  QString ChooseDirectory(QPushButton* button, const QString& subdirectory);
  void TypeSize(const QString& keys);

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TFormMain> window_;
  TUiObserver observer_;
  // The fields of the last open-file dialog run, as the page set them.
  QString dialogFilter_;
  QString dialogDefaultExt_;
  QString dialogInitialDir_;

 protected slots:
  void init();
  void cleanup();
};

}  // namespace fendro::test
