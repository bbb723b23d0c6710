// Our thin layer over Qt Widgets: what the windows expect of their GUI class library and
// Qt does not offer in that form. Everything the windows need from the toolkit goes
// through here: the application object with its exception display and replaceable
// exception hook, the guarded event handlers, modal results, the plain message box, the
// beep, the hourglass cursor, panels and edit boxes with the key-press filter, and the
// image list.
#pragma once

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "Exceptions.h"
#include "QtText.h"

class QWidget;

namespace fendro {

// Modal results.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

// The close actions of a close request.
enum class TCloseAction { caNone = 0, caHide = 1, caFree = 2, caMinimize = 3 };

// The application object. One per program; exists while a QApplication does.
class TApplication {
 public:
  static TApplication& Instance();

  // Title of the error boxes and plain message boxes.
  QString Title = QStringLiteral("Fendro");
  // The program's main window while it exists: the message boxes' parent.
  QWidget* MainForm = nullptr;

  // The replaceable exception hook: when set, every exception that reaches the default
  // handling goes to it instead of ShowException.
  using TExceptionEvent = std::function<void(QObject* sender, Exception& e)>;
  TExceptionEvent OnException;

  // Handles everything pending, now.
  void ProcessMessages();

  // Call inside a catch block: routes the exception being handled to OnException (run-time
  // errors) or ShowException; never throws.
  void HandleException(QObject* sender) noexcept;

  // The default exception display: an error box with the message and the error icon,
  // titled with Title, after which the program runs on (without waiting for the box).
  void ShowException(const Exception& e);

  // Installs the window's services behind the engines' hooks: a message pump that lets Qt
  // process events only when a few milliseconds have passed since it last did, the beep and
  // the plain message box.
  void InstallPlatformHooks();

  // Runs the main message loop until Terminate; returns at once when already terminated.
  int Run();
  // Ends the main message loop once control returns to it (a task running inside the loop
  // runs to its end first). Without a running loop it only sets Terminated.
  void Terminate();
  bool Terminated = false;

 private:
  bool running_ = false;
};

// Runs an event handler so that no exception crosses Qt's event loop; whatever it throws
// reaches TApplication::HandleException.
template <typename Handler>
void Guarded(QObject* sender, Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    TApplication::Instance().HandleException(sender);
  }
}

// Runs its action when the scope ends, also when an exception leaves it.
template <typename Action>
class TFinally {
 public:
  explicit TFinally(Action action) : action_(std::move(action)) {}
  ~TFinally() { action_(); }
  TFinally(const TFinally&) = delete;
  TFinally& operator=(const TFinally&) = delete;

 private:
  Action action_;
};

// Connects a Qt signal to a handler that runs Guarded.
template <typename Sender, typename Signal, typename Handler>
void OnEvent(Sender* sender, Signal signal, QObject* context, Handler handler) {
  QObject::connect(sender, signal, context,
                   [sender, handler](auto&&...) { Guarded(sender, handler); });
}

// The modal message box with one OK button and the warning icon, titled with the
// application's title; the caller goes on without waiting for it. Goes through the platform
// hook, so tests can observe it.
void ShowMessageBox(const QString& text);

// The screen cursor: the hourglass, and back to the default.
void SetHourglassCursor();
void RestoreDefaultCursor();

// What tests see instead of blocking boxes: while an observer is installed, beeps, plain
// message boxes and error boxes are recorded there and not shown.
struct TUiObserver {
  QList<int> Beeps;
  QList<QString> Messages;  // plain message boxes
  QList<QString> Errors;    // error boxes of the default exception display
};
// Installs an observer (nullptr: show for real again); returns the previous one.
TUiObserver* SetUiObserver(TUiObserver* observer);

// Font of the system's UI family at a character height in pixels.
QFont UiFont(int pixelHeight, bool bold = false);
// The small font of the window and its dialogs, which every control uses unless it has its
// own.
QFont WindowFont();

// An edit box with the key-press filter: OnKeyPress sees every character typed (control
// characters included) before the box does; setting it to 0 discards it. With
// EditingShortcuts the standard editing keys (select all, copy, cut, paste, undo, redo)
// bypass the filter, and pasted text is taken only when the filter passes each of its
// characters. OnReturn, when set, takes Enter instead of the filter.
class TEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TEdit(QWidget* parent = nullptr);
  std::function<void(QObject* sender, char& key)> OnKeyPress;
  std::function<void()> OnReturn;
  bool EditingShortcuts = false;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A panel: a frame with an optional caption and a size-change event.
class TPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TPanel(QWidget* parent = nullptr);
  std::function<void(QObject* sender)> OnResize;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

// An image list of square images, built from the icon files compiled into the program.
class TImageList {
 public:
  explicit TImageList(int size = 32) : Size(size) {}
  int Size;
  QList<QIcon> Images;
};

}  // namespace fendro
