#include "Toolkit.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPalette>
#include <QResizeEvent>
#include <QValidator>

#include <cstdint>
#include <optional>

#include "Clock.h"
#include "Desktop.h"
#include "Gui.h"

namespace fendro {

namespace {

TUiObserver* uiObserver = nullptr;
bool platformHooksInstalled = false;

QWidget* DialogParent() {
  // The main window rather than a dialog that may close under the box.
  if (QWidget* main = TApplication::Instance().MainForm)
    return main;
  return QApplication::activeWindow();
}

// A message box with one OK button, titled with the application's title. It is modal, but
// returns at once: a run goes on behind it, and the window's timer keeps showing the run.
// Only when the program ends is it waited for, so that it is read before the window goes.
void ShowBox(QMessageBox::Icon icon, const QString& text) {
  auto* box =
      new QMessageBox(icon, TApplication::Instance().Title, text, QMessageBox::Ok, DialogParent());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  if (TApplication::Instance().Terminated) {
    box->exec();
  } else {
    box->show();
  }
}

// Shows or records; shared by the platform hook and ShowMessageBox.
void PlainMessage(const QString& text) {
  if (uiObserver != nullptr) {
    uiObserver->Messages.append(text);
    return;
  }
  ShowBox(QMessageBox::Warning, text);
}

void Beep(int type) {
  if (uiObserver != nullptr) {
    uiObserver->Beeps.append(type);
    return;
  }
  if (!SystemBeep(type))
    QApplication::beep();
}

}  // namespace

TApplication& TApplication::Instance() {
  static TApplication application;
  return application;
}

void TApplication::ProcessMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::HandleException(QObject* sender) noexcept {
  // Non-run-time errors bypass the hook and go straight to the display, as the hook only
  // takes our own Exception.
  try {
    try {
      throw;
    } catch (Exception& e) {
      if (OnException) {
        OnException(sender, e);
      } else {
        ShowException(e);
      }
    } catch (const std::exception& e) {
      ShowException(Exception(e.what()));
    } catch (...) {
      ShowException(Exception("Unknown exception"));
    }
  } catch (...) {
    // The hook or the display itself failed; the program runs on regardless.
    try {
      ShowException(Exception("Unknown exception"));
    } catch (...) {
    }
  }
}

void TApplication::ShowException(const Exception& e) {
  const QString text = ToQt(e.Message());
  if (uiObserver != nullptr) {
    uiObserver->Errors.append(text);
    return;
  }
  ShowBox(QMessageBox::Critical, text);
}

void TApplication::InstallPlatformHooks() {
  platformHooksInstalled = true;
  // A pass through Qt's event queue happens only when a few milliseconds have passed.
  struct TPump {
    std::int64_t Last = 0;
    unsigned Calls = 0;
    void RunWhenDue() {
      constexpr std::int64_t kIntervalNs = 5'000'000;
      const std::int64_t ns = PacingClockNanoseconds();
      if (ns - Last < kIntervalNs)
        return;
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      Last = ns;
    }
  };
  static TPump pump;
  // The engines call this after every 1024-byte block, a million times a gigabyte (twice
  // where a progress handler passes messages on as well). Even the pacing clock costs a few
  // percent of a run at that rate, so it is read only every few calls: 32 blocks go by in
  // microseconds.
  SetProcessMessagesHook([] {
    constexpr unsigned kCallsPerClockRead = 32;
    if (++pump.Calls % kCallsPerClockRead == 0)
      pump.RunWhenDue();
  });
  // Between waits for the digest workers a call comes every few milliseconds: each reads
  // the clock, or the window would answer only every 32 waits.
  SetWaitingMessagesHook([] { pump.RunWhenDue(); });
  SetMessageBeepHook([](int type) { Beep(type); });
  SetShowMessageHook([](const std::string& text) { PlainMessage(ToQt(text)); });
}

int TApplication::Run() {
  if (Terminated)
    return 0;
  running_ = true;
  const int result = QApplication::exec();
  running_ = false;
  return result;
}

void TApplication::Terminate() {
  Terminated = true;
  if (running_)
    QCoreApplication::exit(0);
}

void ShowMessageBox(const QString& text) {
  // Through the platform hook when one is installed, so a replaced hook sees it too.
  if (HasShowMessageHook()) {
    ShowMessage(FromQt(text));
  } else {
    PlainMessage(text);
  }
}

void SetHourglassCursor() {
  // One screen cursor, not a stack: setting it twice needs one restore.
  if (QApplication::overrideCursor() != nullptr) {
    QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
  } else {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
}

void RestoreDefaultCursor() {
  while (QApplication::overrideCursor() != nullptr) {
    QApplication::restoreOverrideCursor();
  }
}

TUiObserver* SetUiObserver(TUiObserver* observer) {
  // Beeps from the engines and dialogs arrive through the platform hooks; without them
  // the observer would miss those.
  if (observer != nullptr && !platformHooksInstalled) {
    TApplication::Instance().InstallPlatformHooks();
  }
  TUiObserver* previous = uiObserver;
  uiObserver = observer;
  return previous;
}

QFont UiFont(int pixelHeight, bool bold) {
  QFont font(QApplication::font().family());
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  return font;
}

QFont WindowFont() {
  return UiFont(11);
}

// TEdit

namespace {

// Inserted text (paste, drop) is acceptable when the key filter passes each character.
class TFilterValidator : public QValidator {
 public:
  explicit TFilterValidator(TEdit* edit) : QValidator(edit), edit_(edit) {}
  State validate(QString& input, int&) const override {
    if (!edit_->OnKeyPress || !edit_->EditingShortcuts)
      return Acceptable;
    for (const QChar ch : input) {
      if (ch.unicode() > 126)
        return Invalid;
      char key = static_cast<char>(ch.unicode());
      const char original = key;
      edit_->OnKeyPress(edit_, key);
      if (key != original)
        return Invalid;
    }
    return Acceptable;
  }

 private:
  TEdit* edit_;
};

bool IsEditingShortcut(const QKeyEvent& event) {
  for (const QKeySequence::StandardKey key :
       {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
        QKeySequence::Undo, QKeySequence::Redo}) {
    if (event.matches(key))
      return true;
  }
  return false;
}

}  // namespace

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
  setValidator(new TFilterValidator(this));
  setAcceptDrops(false);  // a file dropped on the window is the window's
  // Most boxes are disabled and only show values: keep their text as dark as an enabled
  // box's so that the numbers stay readable.
  QPalette colours = palette();
  colours.setColor(QPalette::Disabled, QPalette::Text,
                   colours.color(QPalette::Active, QPalette::Text));
  setPalette(colours);
}

namespace {

// The character a key press types, as the key filter sees it; nothing for keys that type
// no character (arrows, Delete, function keys, Alt combinations).
std::optional<int> TypedCharacter(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  const int key = event.key();
  if (modifiers & Qt::AltModifier)
    return std::nullopt;
  switch (key) {
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Delete:
      return std::nullopt;
    default:
      break;
  }
  // Ctrl+@ .. Ctrl+_ (Ctrl+A is 1), whatever text the platform attaches.
  if ((modifiers & Qt::ControlModifier) && key >= 0x40 && key <= 0x5f)
    return key - 0x40;
  const QString text = event.text();
  if (text.isEmpty())
    return std::nullopt;
  const int code = text.at(0).unicode();
  if (code == 127)
    return std::nullopt;
  if (code <= 126)
    return code;
  // Beyond ASCII: its Latin-1 byte, or 255 for what Latin-1 lacks; always above 126.
  return code <= 255 ? code : 255;
}

}  // namespace

void TEdit::keyPressEvent(QKeyEvent* event) {
  if (OnReturn && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    event->accept();
    Guarded(this, [this] { OnReturn(); });
    return;
  }
  if (EditingShortcuts && IsEditingShortcut(*event)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  const std::optional<int> typed = OnKeyPress ? TypedCharacter(*event) : std::nullopt;
  if (!typed) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  char key = static_cast<char>(static_cast<unsigned char>(*typed));
  const char original = key;
  bool handled = false;
  Guarded(this, [&] {
    OnKeyPress(this, key);
    handled = true;
  });
  if (!handled || key == 0) {
    event->accept();  // discarded: neither the box nor its dialog sees it
    return;
  }
  if (key == original) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  // The filter typed another character instead.
  const int code = static_cast<unsigned char>(key);
  if (code == 8) {
    backspace();
  } else if (code >= 32) {
    insert(QString(QChar(code)));
  }
  event->accept();
}

// TPanel

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
}

void TPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  if (OnResize)
    Guarded(this, [this] { OnResize(this); });
}

}  // namespace fendro
