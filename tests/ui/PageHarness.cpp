/*
 * Drives the real window for page tests: files are made on disk, input goes in as Qt events, and
 * runs are caught through the toolkit's message hooks. Qt Test calls init before each test and
 * cleanup after it, so directory, window and recorded messages belong to one test. A page action
 * sets the open-file chooser, clicks, fills fields, then polls the enabled state of Start and
 * Abort. Waits serve events meanwhile and report a timeout as false, which the test has to check.
 */
#include "PageHarness.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <optional>

#include "DirControls.h"
#include "Files.h"
#include "Path.h"

namespace fendro::test {

QByteArray Pattern(qsizetype size, quint32 seed) {
  QByteArray bytes(size, Qt::Uninitialized);
  quint32 x = seed;
  for (char& c : bytes) {
    // The product wraps modulo 2^32. The top byte is taken because the low bits of such a
    // generator repeat after short periods. Seed 0 gives x = 1013904223, so the first byte is
    // 0x3C.
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool WriteSparse(const QString& path, qint64 size, const QByteArray& head) {
  QFile file(path);
  // The resize comes after the head, since it only extends the file when size is larger; a smaller
  // size would cut the head.
  return file.open(QIODevice::WriteOnly) && file.write(head) == head.size() && file.resize(size);
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  // A file that cannot be opened yields the same empty array as an empty file.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool FlipByte(const QString& path, qint64 at) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite) || !file.seek(at))
    return false;
  char c = 0;
  // Reading moved the position on by one, so it goes back before the write.
  if (!file.getChar(&c) || !file.seek(at))
    return false;
  // Flipping one bit guarantees a different byte, and a second call restores it: 0x61 becomes
  // 0x41, then 0x61 again.
  return file.putChar(static_cast<char>(c ^ 0x20));
}

qint64 SizeOf(const QString& path) {
  return QFileInfo(path).size();
}

QString PartPath(const QString& base, int part) {
  // Three digits are a minimum: part 7 ends in ".007", part 1000 in ".1000".
  return base + QStringLiteral(".%1").arg(part, 3, 10, QLatin1Char('0'));
}

bool PastFirstPart(const TProgressInfo& progress) {
  return progress.Part > 1;
}

THoldRun::THoldRun(std::function<bool()> when, std::function<void()> action, TWaits at)
    : when_(std::move(when)), action_(std::move(action)), at_(at) {
  ProcessMessagesHook hook = [this] {
    if (!done_ && when_()) {
      done_ = true;  // before the action: it processes messages itself
      action_();
    }
    if (previous_)
      previous_();
  };
  // The hook captures this, so the object must stay where it is. The hook it replaces is kept, and
  // still called, so holds can be nested.
  previous_ = at_ == TWaits::Blocks ? SetProcessMessagesHook(std::move(hook))
                                    : SetWaitingMessagesHook(std::move(hook));
}

// Puts the replaced hook back, so nested holds must end in reverse order of their creation.
THoldRun::~THoldRun() {
  if (at_ == TWaits::Blocks)
    SetProcessMessagesHook(std::move(previous_));
  else
    SetWaitingMessagesHook(std::move(previous_));
}

bool WaitTicks(QTimer* timer, int ticks) {
  int seen = 0;
  const QMetaObject::Connection counting =
      QObject::connect(timer, &QTimer::timeout, [&seen] { ++seen; });
  const bool came = QTest::qWaitFor([&] { return seen >= ticks; }, kFailsafeMs);
  // The connection refers to the local counter and must not outlive this call.
  QObject::disconnect(counting);
  return came;
}

void TypeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 128) {
      QTest::keyClick(widget, c.toLatin1());
    } else {
      // Qt's key codes for Latin-1 letters are those of the capitals: é (0xE9) is sent as key
      // 0xC9, with the text still é.
      QTest::sendKeyEvent(QTest::Click, widget, static_cast<Qt::Key>(c.toUpper().unicode()),
                          QString(c), Qt::NoModifier);
    }
  }
}

bool DropOn(TFormMain* window, QWidget* widget, const QPoint& at, const QUrl& url) {
  QMimeData mime;
  mime.setUrls({url});
  // The events go to the window itself, so the point is converted to its coordinates.
  const QPointF point = widget->mapTo(window, at);
  QDragEnterEvent enter(point.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  // A refused drag gets no drop, as in a real drag.
  if (!enter.isAccepted())
    return false;
  QDropEvent drop(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
  return true;
}

bool DropOn(TFormMain* window, QWidget* widget, const QString& path) {
  return DropOn(window, widget, widget->rect().center(), QUrl::fromLocalFile(path));
}

QString TPageTest::Path(const QString& name) const {
  return QDir::toNativeSeparators(dir_->filePath(name));
}

QString TPageTest::Dir() const {
  return QDir::toNativeSeparators(dir_->path());
}

QString TPageTest::Folder() const {
  return Dir() + QDir::separator();
}

void TPageTest::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  observer_ = TUiObserver{};
  SetUiObserver(&observer_);
  // Each test starts with nothing remembered, and keeps its settings to itself.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, Path("settings"));
  NewWindow();
}

void TPageTest::NewWindow() {
  // Destroys the old window first; assigning alone would build the new one while the old still
  // exists.
  window_.reset();
  window_ = std::make_unique<TFormMain>();
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

namespace {

// QDir cannot name what is not UTF-8, so QTemporaryDir would leave it behind: those go first.
void DeleteNamesNotUtf8(const std::string& directory) {
  for (const TDirectoryEntry& entry : DirectoryEntries(directory)) {
    const std::string path = ChildPath(directory, entry.Name);
    const QByteArray name(entry.Name.data(), static_cast<qsizetype>(entry.Name.size()));
    // Directories are searched and kept. Another entry goes when its name does not survive
    // decoding and encoding: a stray 0xE9 byte comes back as the three bytes of U+FFFD.
    if (entry.Kind == TEntryKind::Other && DirectoryExists(path)) {
      DeleteNamesNotUtf8(path);
    } else if (QString::fromUtf8(name).toUtf8() != name) {
      DeleteFile(path);
    }
  }
}

}  // namespace

// The window goes while the observer is still set, so nothing it reports on closing is shown. The
// directory goes last, because Dir() needs it.
void TPageTest::cleanup() {
  TOpenDialog::SetChooser({});
  window_.reset();
  SetUiObserver(nullptr);
  DeleteNamesNotUtf8(FromQt(Dir()));
  dir_.reset();
}

bool TPageTest::Choose(QPushButton* button, const QString& path) {
  bool asked = false;
  TOpenDialog::SetChooser([&](const TOpenDialog& dialog) -> std::optional<QString> {
    asked = true;
    dialogFilter_ = dialog.Filter;
    dialogDefaultExt_ = dialog.DefaultExt;
    dialogInitialDir_ = dialog.InitialDir;
    return path;
  });
  QTest::mouseClick(button, Qt::LeftButton);
  // The chooser refers to this call's locals, so it is removed before they end.
  TOpenDialog::SetChooser({});
  return asked;
}

bool TPageTest::ClickStart() {
  // A click on a disabled button does nothing, hence the wait.
  if (!QTest::qWaitFor([this] { return window_->ButtonStart->isEnabled(); }, kFailsafeMs))
    return false;
  QTest::mouseClick(window_->ButtonStart, Qt::LeftButton);
  return true;
}

bool TPageTest::SplitOnPage(const QString& source, int spareParts, bool checksumFile) {
  window_->MenuSplit->trigger();
  if (!Choose(window_->ButtonInputFileSplit, source))
    return false;
  window_->EditOutputFileSplitSize->setText(QStringLiteral("1"));
  window_->CheckBoxChecksumFile->setChecked(checksumFile);
  window_->SpinEditSpareSplit->setValue(spareParts);
  // True means that the window is idle again, not that the split succeeded.
  return ClickStart() && WaitForState(true, false);
}

void TPageTest::ClickAbort() {
  QTest::mouseClick(window_->ButtonAbort, Qt::LeftButton);
}

QString TPageTest::Status() const {
  return window_->StatusPanel->text();
}

bool TPageTest::WaitForState(bool startEnabled, bool abortEnabled) {
  return QTest::qWaitFor(
      [&] {
        return window_->ButtonStart->isEnabled() == startEnabled &&
               window_->ButtonAbort->isEnabled() == abortEnabled;
      },
      kFailsafeMs);
}

QString TPageTest::ChooseDirectory(QPushButton* button, const QString& subdirectory) {
  QString openedOn;
  // Queued before the click, because the click returns only once the modal dialog closes; the
  // timer fires in the dialog's own event loop.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || !QTest::qWaitForWindowExposed(dialog))
      return;
    auto* list = dialog->findChild<TDirectoryListBox*>();
    QListWidgetItem* item = list ? list->FindEntry(FromQt(subdirectory)) : nullptr;
    if (item != nullptr) {
      // Read before the entry is opened, which changes the list's directory. It stays empty when
      // the entry is not found.
      openedOn = ToQt(list->Directory());
      // A click selects the entry and Enter opens it, as a double-click would.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
      QTest::keyClick(list, Qt::Key_Return);
      for (QPushButton* ok : dialog->findChildren<QPushButton*>()) {
        if (ok->text() == QStringLiteral("&OK"))
          QTest::mouseClick(ok, Qt::LeftButton);
      }
    }
    if (dialog->isVisible())
      dialog->close();  // never left open, whatever failed
  });
  QTest::mouseClick(button, Qt::LeftButton);
  return openedOn;
}

void TPageTest::TypeSize(const QString& keys) {
  // Keys pass through the field's own key handling and add to its text, where setText would
  // replace it.
  QTest::keyClicks(window_->EditOutputFileSplitSize, keys);
}

}  // namespace fendro::test
