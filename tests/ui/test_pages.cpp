// The Split, Join and Checksum pages, driven as a user drives them: files chosen through
// the open-file dialog's seam, directories through the real directory dialog, Start and
// Abort clicked, the size typed; the results read from the boxes, the status panel and disk.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DirControls.h"
#include "Exceptions.h"
#include "FMain.h"
#include "Gui.h"
#include "ProgressText.h"
#include "SystemCalls.h"
#include "Toolkit.h"

using namespace fendro;

namespace {

// Reproducible bytes that differ from block to block and part to part.
QByteArray Pattern(qsizetype size, quint32 seed) {
  // Left uninitialised because the loop below overwrites the whole array; a size of 0 gives an
  // empty array.
  QByteArray bytes(size, Qt::Uninitialized);
  quint32 x = seed;
  for (char& c : bytes) {
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on any platform, and a
    // test that fails can be repeated with the same bytes.
    x = x * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after a few steps,
    // which would make blocks of a file look alike.
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

// Replaces a file that is already there, since WriteOnly truncates. A short write counts as
// failure, and the file is closed on return, so the engine can open it right after.
bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A long file for the runs that are stopped or interrupted: the head, then a hole, so it
// is made at once.
bool WriteSparse(const QString& path, qint64 size, const QByteArray& head = {}) {
  // The head is written first and the file then grown to the full size, so what lies behind the
  // head reads as zeros. A caller that needs parts with differing content has to pass a head.
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(head) == head.size() && file.resize(size);
}

// A file that cannot be opened reads as empty, just like an empty one. Comparing the result with
// bytes that are not empty therefore also proves that the file is there.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The run has gone on to its second part. Asked of the engine: the box shows the part at
// the progress timer's pace, and a short run can end within one of its ticks.
bool PastFirstPart(const TProgressInfo& progress) {
  return progress.Part > 1;
}

// Changes one byte of the file in place.
bool FlipByte(const QString& path, qint64 at) {
  // ReadWrite does not truncate, so the rest of the file and its length stay as they are.
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite) || !file.seek(at))
    return false;
  char c = 0;
  // getChar moves the position on by one, so without the second seek the changed byte would land
  // on its neighbour.
  if (!file.getChar(&c) || !file.seek(at))
    return false;
  // The exclusive or turns one bit over, so the byte differs from before whatever its value was:
  // 0x41 becomes 0x61, and 0x61 becomes 0x41.
  return file.putChar(static_cast<char>(c ^ 0x20));
}

qint64 SizeOf(const QString& path) {
  // QFileInfo gives 0 for a file that does not exist, so a comparison with a positive size also
  // checks that the file is there.
  return QFileInfo(path).size();
}

// Runs an action once, from inside the event processing, as soon as a condition holds:
// during a run that is inside the engine's message processing after a block.
class TWhen {
 public:
  TWhen(std::function<bool()> condition, std::function<void()> action)
      : condition_(std::move(condition)), action_(std::move(action)) {
    // The lambda holds this object's address. The connection ends with timer_, which is a member,
    // so it cannot fire after the object is gone.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (!condition_())
        return;
      // Stopped before the action is run: an action that waits keeps events going, and a timer
      // still ticking would enter the action a second time from inside itself.
      timer_.stop();
      done_ = true;
      action_();
    });
    // Started last, when the condition and the action are in place. The timer ticks only while
    // events are processed, so a test that blocks without processing them never gets its action.
    timer_.start(1);
  }
  // True from the moment the action begins. Tests ask this right after ClickStart, with no events
  // processed in between, to prove that the condition came true before the run was over and not
  // that the run ended too soon.
  bool Done() const { return done_; }

 private:
  QTimer timer_;
  std::function<bool()> condition_;
  std::function<void()> action_;
  bool done_ = false;
};

// A read of one file fails with EIO; everything else goes to the real calls.
// Refuses to open one path, as a part without read permission would be.
class TRefusedOpen : public SystemCalls {
 public:
  // The path must be spelled byte for byte as the engine passes it to Open, which is why the tests
  // convert it with FromQt.
  explicit TRefusedOpen(std::string path) : path_(std::move(path)) {}
  int Open(const char* path, int flags, mode_t mode) override {
    // Compares the characters, not the pointers, as one side is a std::string.
    if (path_ == path) {
      // errno is set as the system call would set it, because -1 alone does not tell the caller
      // why the open failed.
      errno = EACCES;
      return -1;
    }
    return SystemCalls::Open(path, flags, mode);
  }

 private:
  std::string path_;
};

// Lets the chosen file open normally and fails on its data, so the failure arises in the middle of
// a run. The link from path to read is the descriptor: Open notes it, Read compares it, Close
// forgets it.
class TFailingReads : public SystemCalls {
 public:
  explicit TFailingReads(std::string path) : path_(std::move(path)) {}
  int Open(const char* path, int flags, mode_t mode) override {
    // The real open comes first, since the descriptor it returns is what Read will be given later.
    // If it fails, failing_ becomes -1 and no read is refused.
    const int fd = SystemCalls::Open(path, flags, mode);
    if (path_ == path)
      failing_ = fd;
    return fd;
  }
  ssize_t Read(int fd, void* buffer, std::size_t count) override {
    // The test for fd >= 0 is needed because -1 stands for "no file" in failing_; without it a
    // read on descriptor -1 would match and get EIO in place of the system's own error.
    if (fd >= 0 && fd == failing_) {
      errno = EIO;
      return -1;
    }
    return SystemCalls::Read(fd, buffer, count);
  }
  int Close(int fd) override {
    // The system hands out the lowest free descriptor number, so the next part may well get the
    // number just closed. Without this reset the part after the bad one would fail too.
    if (fd == failing_)
      failing_ = -1;
    return SystemCalls::Close(fd);
  }

 private:
  std::string path_;
  int failing_ = -1;
};

// Drags a file onto the window at a point of one of its widgets and drops it there, as a
// file manager would; yields whether the window took the drag.
bool DropOn(TFormMain* window, QWidget* widget, const QPoint& at, const QUrl& url) {
  // Lives on this frame although the events point to it: sendEvent delivers at once and returns
  // when the window has handled the event.
  QMimeData mime;
  mime.setUrls({url});
  // The events go to the window, not to the widget, so the point is translated to window
  // coordinates; the widget must lie inside the window for that.
  const QPointF point = widget->mapTo(window, at);
  QDragEnterEvent enter(point.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  // Qt sends a drop only to a target that accepted the drag, so the drop is left out here as well.
  if (!enter.isAccepted())
    return false;
  QDropEvent drop(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
  // Says that the drag was taken, not that the page liked the file. A page that turns the file
  // down after the drop still yields true here and shows its refusal by a beep.
  return true;
}

bool DropOn(TFormMain* window, QWidget* widget, const QString& path) {
  return DropOn(window, widget, widget->rect().center(), QUrl::fromLocalFile(path));
}

}  // namespace

// Qt Test calls the private slots by name and in the order declared here. A slot ending in _data
// fills the table for the slot of the same name without the ending, which then runs once per row.
// A new test needs nothing but a declaration in this section.
class TestPages : public QObject {
  Q_OBJECT

 private slots:
  // Run before each test and before each row of a table, so rows share no window, files or
  // messages.
  void init();
  void cleanup();

  void splitOutputFollowsFileUntilPicked();
  void splitOutputDirFromDirectoryDialog();
  void splitSizeKeyFilter_data();
  void splitSizeKeyFilter();
  void splitWritesParts();
  void splitRefusesPartSize_data();
  void splitRefusesPartSize();
  void splitAbortKeepsPartsWritten();

  void joinAnalysesAndJoins_data();
  void joinAnalysesAndJoins();
  void joinOutputDirFromDirectoryDialog();
  void joinBeepsForOtherThanFirstPart();
  void joinAbortDeletesOutput();
  void joinShowsErrorState();

  void checksumOfFile_data();
  void checksumOfFile();
  void checksumOfSetEqualsSource();
  void checksumAbortLeavesBoxEmpty();
  void checksumShowsReadFailure();
  void checksumShowsNoValueWhenALaterPartCannotBeOpened();

  void secondStartDuringRunRefused();

  void progressDuringRunAndClosingFromMain_data();
  void progressDuringRunAndClosingFromMain();
  void endStateAfterRun_data();
  void endStateAfterRun();
  void dropOnPageAndOnMain_data();
  void dropOnPageAndOnMain();
  void placesRememberedAcrossSessions();
  void startWithVanishedOutputDirFails();
  void checksumCanBeCopied();
  void enterInSizeBoxStarts();
  void nameThatIsNotUtf8();
  void gapReportedAtAnalysis_data();
  void gapReportedAtAnalysis();
  void splitChecksumFileSwitch();
  void checksumListsPartsAgainstChecksumFile();
  void joinStopsAtDamagedPart();

 private:
  // Only puts the name behind the temporary directory; nothing is created, and subdirectories have
  // to be made with mkpath first.
  QString Path(const QString& name) const { return dir_->filePath(name); }
  bool Choose(QPushButton* button, const QString& path);
  bool ClickStart();
  void ClickAbort() { QTest::mouseClick(window_->ButtonAbort, Qt::LeftButton); }
  QString Status() const { return window_->StatusPanel->text(); }
  // Waits until both buttons have the given state at the same moment. It returns at once if they
  // already have it, so it cannot prove that a change took place.
  bool WaitForState(bool startEnabled, bool abortEnabled);
  // Runs the directory dialog from the button, opens the subdirectory in it and confirms;
  // yields the directory the dialog opened on.
  QString ChooseDirectory(QPushButton* button, const QString& subdirectory);
  // A "\b" in the keys is typed as Backspace. The box starts with 1400, so "\b\b\b\b3" empties it
  // and leaves 3. The keys pass through the box's filter, unlike text put in with setText.
  void TypeSize(const QString& keys) { QTest::keyClicks(window_->EditOutputFileSplitSize, keys); }

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TFormMain> window_;
  // Collects the beeps, messages and errors of the window under test, in place of anything the
  // tester would have to see or click away.
  TUiObserver observer_;
  // The fields of the last open-file dialog run, as the page set them.
  QString dialogFilter_;
  QString dialogDefaultExt_;
  QString dialogInitialDir_;
};

void TestPages::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  // Emptied for each test, because the tests compare whole lists and a message left from an
  // earlier one would break them.
  observer_ = TUiObserver{};
  SetUiObserver(&observer_);
  // Each test starts with nothing remembered, and keeps its settings to itself.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, Path("settings"));
  // Built after the settings path and the observer are set: the window takes up remembered values
  // when it is made, and would otherwise read the settings of whoever runs the tests.
  window_ = std::make_unique<TFormMain>();
  window_->show();
  // Simulated clicks and the isVisible checks need a window that is really on the screen.
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

// Runs after a failed test too. The window goes first, while the observer it reports to is still
// registered and its settings directory still exists; the directory goes last.
void TestPages::cleanup() {
  TOpenDialog::SetChooser({});
  window_.reset();
  SetUiObserver(nullptr);
  dir_.reset();
}

// Works the file dialog's seam: installs a chooser that answers with the path, clicks the button,
// and takes the chooser out again. False means that no dialog was asked for, for example because
// the button was disabled.
bool TestPages::Choose(QPushButton* button, const QString& path) {
  bool asked = false;
  // The dialog exists only during the call, so its fields are copied into members for the test to
  // compare afterwards.
  TOpenDialog::SetChooser([&](const TOpenDialog& dialog) -> std::optional<QString> {
    asked = true;
    dialogFilter_ = dialog.Filter;
    dialogDefaultExt_ = dialog.DefaultExt;
    dialogInitialDir_ = dialog.InitialDir;
    return path;
  });
  QTest::mouseClick(button, Qt::LeftButton);
  // The chooser refers to this function's locals, so it must not stay installed after the return.
  TOpenDialog::SetChooser({});
  return asked;
}

// Clicks Start and returns when the run has ended, since the run takes place inside the click.
// Tests can therefore read files and boxes on the next line. The result says that the click was
// made, not that the run succeeded.
bool TestPages::ClickStart() {
  // The button follows a new choice with a delay, and a click on it while still disabled would be
  // lost.
  if (!QTest::qWaitFor([this] { return window_->ButtonStart->isEnabled(); }))
    return false;
  QTest::mouseClick(window_->ButtonStart, Qt::LeftButton);
  return true;
}

bool TestPages::WaitForState(bool startEnabled, bool abortEnabled) {
  return QTest::qWaitFor([&] {
    return window_->ButtonStart->isEnabled() == startEnabled &&
           window_->ButtonAbort->isEnabled() == abortEnabled;
  });
}

// The directory dialog is modal, so the click on the button does not return before the dialog is
// closed. The work inside it must be scheduled beforehand.
QString TestPages::ChooseDirectory(QPushButton* button, const QString& subdirectory) {
  QString openedOn;
  // Fires once the dialog's own event loop is running. It borrows the locals of this call, which
  // are still there because the click below is waiting for the dialog.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    // On this way out openedOn stays empty, so a test that compares the result fails instead of
    // passing unnoticed.
    if (dialog == nullptr || !QTest::qWaitForWindowExposed(dialog))
      return;
    auto* list = dialog->findChild<TDirectoryListBox*>();
    // The subdirectory has to be an entry of the list as the dialog opens, given as a full path; a
    // directory two levels further down is not found.
    QListWidgetItem* item = list ? list->FindEntry(FromQt(subdirectory)) : nullptr;
    if (item != nullptr) {
      // Read before the entry is opened, because opening it moves the list on to the subdirectory.
      openedOn = ToQt(list->Directory());
      // A click selects the entry and Enter opens it, as a double-click would.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
      QTest::keyClick(list, Qt::Key_Return);
      for (QPushButton* ok : dialog->findChildren<QPushButton*>()) {
        // The text includes the ampersand that marks the shortcut letter, so a change of the
        // button's caption has to be made here as well.
        if (ok->text() == QStringLiteral("&OK"))
          QTest::mouseClick(ok, Qt::LeftButton);
      }
    }
    // A dialog left open would keep the click below waiting for good and hang the whole test
    // program.
    if (dialog->isVisible())
      dialog->close();  // never left open, whatever failed
  });
  QTest::mouseClick(button, Qt::LeftButton);
  return openedOn;
}

// Split page.

void TestPages::splitOutputFollowsFileUntilPicked() {
  // mkpath makes the directories in between as well, so "other/parts" also gives "other", where
  // the second file goes.
  QVERIFY(QDir(dir_->path()).mkpath("video") && QDir(dir_->path()).mkpath("other/parts"));
  const QString first = Path("video/holiday.avi");
  const QString second = Path("other/x.bin");
  QVERIFY(WriteFile(first, Pattern(1500000, 1)));
  QVERIFY(WriteFile(second, Pattern(1000, 2)));
  window_->MenuSplit->trigger();
  // Without an input file there is nothing to name the output after, so no directory can be picked
  // yet.
  QVERIFY(!window_->ButtonOutputfileSplit->isEnabled());
  QVERIFY(WaitForState(false, false));

  QVERIFY(Choose(window_->ButtonInputFileSplit, first));
  QCOMPARE(dialogFilter_, QStringLiteral("All files|*.*"));
  QCOMPARE(dialogDefaultExt_, QString());
  // Nothing was chosen before and the settings are empty, so the dialog gets no directory to start
  // in.
  QCOMPARE(dialogInitialDir_, QString());
  QCOMPARE(window_->EditInputFileSplit->text(), first);
  // Sizes are shown in whole kilobytes, rounded down: 1500000 / 1024 is 1464.8.
  QCOMPARE(window_->EditInputFileSplitSize->text(), QStringLiteral("1464"));
  QCOMPARE(window_->EditOutputFileSplit->text(), first + ".001");
  QCOMPARE(Status(), QStringLiteral("OK"));
  QVERIFY(window_->ButtonOutputfileSplit->isEnabled());
  QVERIFY(WaitForState(true, false));

  // A file elsewhere takes the output directory along; the dialog opens where the last
  // file came from.
  QVERIFY(Choose(window_->ButtonInputFileSplit, second));
  QCOMPARE(dialogInitialDir_, Path("video/"));
  // 1000 bytes are less than one kilobyte, which rounds down to 0; such a file can be split all
  // the same.
  QCOMPARE(window_->EditInputFileSplitSize->text(), QStringLiteral("0"));
  QCOMPARE(window_->EditOutputFileSplit->text(), Path("other/x.bin.001"));

  // Once picked, the output directory stays.
  QCOMPARE(ChooseDirectory(window_->ButtonOutputfileSplit, Path("other/parts")), Path("other"));
  QVERIFY(Choose(window_->ButtonInputFileSplit, first));
  // The name comes from the new file and the directory from the pick, although the file lies in
  // "video".
  QCOMPARE(window_->EditOutputFileSplit->text(), Path("other/parts/holiday.avi.001"));
}

void TestPages::splitOutputDirFromDirectoryDialog() {
  QVERIFY(QDir(dir_->path()).mkpath("parts"));
  const QString source = Path("src.bin");
  const QByteArray bytes = Pattern(5000, 3);
  QVERIFY(WriteFile(source, bytes));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));

  // The dialog opens on the splitter's directory.
  QCOMPARE(ChooseDirectory(window_->ButtonOutputfileSplit, Path("parts")), dir_->path());
  QCOMPARE(window_->EditOutputFileSplit->text(), Path("parts/src.bin.001"));

  // Parts of 3 KB cut the 5000 bytes into 3072 and 1928, hence two parts below.
  TypeSize("\b\b\b\b3");
  QVERIFY(ClickStart());
  // A part missing from "parts" would read as empty and make the comparison fail, so this checks
  // the place as well as the content.
  QCOMPARE(ReadFile(Path("parts/src.bin.001")) + ReadFile(Path("parts/src.bin.002")), bytes);
  // The first part was announced beside the source before the pick, so this makes sure that it is
  // not written there too.
  QVERIFY(!QFile::exists(Path("src.bin.001")));
}

void TestPages::splitSizeKeyFilter_data() {
  // Steps: "^X" is Ctrl+X, "end" the End key, anything else typed key by key.
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("clipboardAfter");
  // Two Backspaces turn 1400 into 14, and the 7 goes on the end.
  QTest::newRow("backspace and digits") << "" << QStringList{"\b\b7"} << "147"
                                        << "";
  // The characters that are no digits drop out one by one and the digits around them stay, in the
  // order typed.
  QTest::newRow("letters, blanks, signs") << "" << QStringList{"\b\b\b\b1a2B -3+4.5"} << "12345"
                                          << "";
  QTest::newRow("select all, then type") << "" << QStringList{"^A", "1000"} << "1000"
                                         << "";
  // End clears the selection; without it the paste would replace 1400 with itself and the row
  // would prove nothing.
  QTest::newRow("copy, paste") << "" << QStringList{"^A", "^C", "end", "^V"} << "14001400"
                               << "1400";
  QTest::newRow("cut") << "" << QStringList{"^A", "^X"} << ""
                       << "1400";
  QTest::newRow("paste of digits") << "77" << QStringList{"end", "^V"} << "140077"
                                   << "77";
  // A paste is taken whole or not at all: the 7 of "7a" does not get through, in contrast to typed
  // keys, which are filtered singly.
  QTest::newRow("paste of other text refused") << "7a" << QStringList{"end", "^V"} << "1400"
                                               << "7a";
  QTest::newRow("undo") << "" << QStringList{"end", "5", "^Z"} << "1400"
                        << "";
  // These two shortcuts change neither the text nor the place of typing, so the 5 comes at the
  // end.
  QTest::newRow("other control characters") << "" << QStringList{"^B", "^E", "5"} << "14005"
                                            << "";
}

void TestPages::splitSizeKeyFilter() {
  QFETCH(QString, clipboard);
  QFETCH(QStringList, steps);
  QFETCH(QString, text);
  QFETCH(QString, clipboardAfter);
  // The clipboard is shared by all windows and outlives them, so each row sets it, even if only to
  // nothing.
  QApplication::clipboard()->setText(clipboard);
  window_->MenuSplit->trigger();
  TEdit* box = window_->EditOutputFileSplitSize;
  QCOMPARE(box->text(), QStringLiteral("1400"));
  box->setFocus();
  for (const QString& step : steps) {
    // Asked first, because the word would otherwise be typed as three letters, which the filter
    // drops without a trace.
    if (step == "end") {
      QTest::keyClick(box, Qt::Key_End);
    } else if (step.startsWith('^')) {
      // Qt's key codes for the letters equal their capital character codes, so the second
      // character of the step serves as the key. The steps must therefore use capitals.
      QTest::keyClick(box, static_cast<Qt::Key>(step.at(1).unicode()), Qt::ControlModifier);
    } else {
      TypeSize(step);
    }
  }
  QCOMPARE(box->text(), text);
  QCOMPARE(QApplication::clipboard()->text(), clipboardAfter);
}

void TestPages::splitWritesParts() {
  const QString source = Path("data.bin");
  const QByteArray bytes = Pattern(3000000, 4);
  QVERIFY(WriteFile(source, bytes));
  // An older, longer set of the same name goes first.
  for (const char* old : {".001", ".002", ".003", ".004"})
    QVERIFY(WriteFile(source + old, "old"));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  QVERIFY(ClickStart());

  // The default of 1400 KB is 1400 * 1024 = 1433600 bytes. Two such parts take 2867200 of the
  // 3000000 bytes, which leaves 132800 for the third.
  QCOMPARE(SizeOf(source + ".001"), 1433600);
  QCOMPARE(SizeOf(source + ".002"), 1433600);
  QCOMPARE(SizeOf(source + ".003"), 132800);
  // A fourth part left over from the older set would be taken for part of the new one when the set
  // is joined.
  QVERIFY(!QFile::exists(source + ".004"));
  QCOMPARE(ReadFile(source + ".001") + ReadFile(source + ".002") + ReadFile(source + ".003"),
           bytes);
  // The box follows the run from part to part and stops at the last one written.
  QCOMPARE(window_->EditOutputFileSplit->text(), source + ".003");
  QCOMPARE(Status(), QStringLiteral("Ready"));
  QCOMPARE(window_->RunningTask, tkNone);
  QVERIFY(WaitForState(true, false));
  QVERIFY(observer_.Errors.isEmpty() && observer_.Messages.isEmpty());
}

void TestPages::splitRefusesPartSize_data() {
  QTest::addColumn<QString>("size");
  // Tells the two refusals apart: text that is no 32-bit integer ends in an error, a number that
  // is too small in a message with a beep.
  QTest::addColumn<bool>("converts");
  QTest::newRow("empty") << "" << false;
  // One more than 2147483647, the largest signed 32-bit value. The box accepts the ten digits, so
  // the conversion has to catch it.
  QTest::newRow("beyond 32 bits") << "2147483648" << false;
  QTest::newRow("zero") << "0" << true;
  // Leading zeros convert like a plain 0, so this must give the message and not the conversion
  // error.
  QTest::newRow("zeros") << "000" << true;
}

void TestPages::splitRefusesPartSize() {
  QFETCH(QString, size);
  QFETCH(bool, converts);
  const QString source = Path("data.bin");
  QVERIFY(WriteFile(source, Pattern(4000, 5)));
  // Put there as a witness: a split that began by clearing the older set before looking at the
  // size would have removed it.
  QVERIFY(WriteFile(source + ".001", "old"));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  TypeSize("\b\b\b\b" + size);
  // Makes sure that the typed text reached the box unchanged, so that the refusal below is about
  // this size and not about a filtered one.
  QCOMPARE(window_->EditOutputFileSplitSize->text(), size);
  QVERIFY(ClickStart());

  if (converts) {
    QCOMPARE(observer_.Beeps, QList<int>{kBeepSimple});
    QCOMPARE(observer_.Messages, QList<QString>{"The part size must be at least 1 kilobyte"});
    QVERIFY(observer_.Errors.isEmpty());
  } else {
    QCOMPARE(observer_.Errors,
             QList<QString>{QStringLiteral("'%1' is not a valid integer value").arg(size)});
    QVERIFY(observer_.Messages.isEmpty());
  }
  // Nothing was touched: the older set is still there.
  QCOMPARE(ReadFile(source + ".001"), QByteArray("old"));
  // Still the word from the choice of the file, because no run was begun that could end.
  QCOMPARE(Status(), QStringLiteral("OK"));
  QCOMPARE(window_->RunningTask, tkNone);
  QVERIFY(WaitForState(true, false));
}

void TestPages::splitAbortKeepsPartsWritten() {
  const QString source = Path("long.bin");
  // 256 MiB in parts of 1024 KB would give 256 parts, enough for the run to be still going when
  // Abort is clicked.
  const qint64 size = 256 << 20;
  QVERIFY(WriteSparse(source, size));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  TypeSize("\b\b\b\b1024");
  // Noted in the action and checked after the run: a QVERIFY inside the lambda would leave the
  // lambda alone and not the test.
  bool abortEnabled = false;
  TWhen abort([&] { return PastFirstPart(window_->Splitter->Progress); },
              [&] {
                abortEnabled = window_->ButtonAbort->isEnabled();
                ClickAbort();
              });
  QVERIFY(ClickStart());

  QVERIFY(abort.Done());
  QVERIFY(abortEnabled);
  QCOMPARE(Status(), QStringLiteral("Aborted"));
  QCOMPARE(window_->RunningTask, tkNone);
  // The parts written so far stay: full ones up to the last, which may be short.
  QCOMPARE(SizeOf(source + ".001"), 1 << 20);
  int parts = 0;
  // Counts upwards from .001 and stops at the first number missing, so a gap would show as a count
  // that disagrees with the box below. The number is padded to three digits: 7 gives ".007".
  while (QFile::exists(source + QStringLiteral(".%1").arg(parts + 1, 3, 10, QLatin1Char('0')))) {
    ++parts;
  }
  // At least 2, because Abort waited for the second part; less than 256, because a full count
  // would mean that the run was not stopped.
  QVERIFY(parts >= 2 && parts < 256);
  QCOMPARE(window_->EditOutputFileSplit->text(),
           source + QStringLiteral(".%1").arg(parts, 3, 10, QLatin1Char('0')));
  QVERIFY(WaitForState(true, false));
}

// Join page.

void TestPages::joinAnalysesAndJoins_data() {
  QTest::addColumn<QList<int>>("sizes");
  QTest::addColumn<bool>("nameTaken");
  QTest::addColumn<QString>("firstKb");
  QTest::addColumn<QString>("totalKb");
  // The total is rounded once, from the sum of the bytes: 3000000 / 1024 is 2929.7. Adding the
  // rounded sizes of the parts would give 2928.
  QTest::newRow("two parts") << QList<int>{1500000, 1500000} << false << "1464"
                             << "2929";
  // Together the parts have 1023 bytes, one short of a kilobyte, so the total still shows 0.
  QTest::newRow("small, name taken") << QList<int>{1000, 23} << true << "0"
                                     << "0";
  // A set may consist of a single part; it is then the first and the last at once.
  QTest::newRow("lone first part") << QList<int>{4096} << false << "4"
                                   << "4";
}

void TestPages::joinAnalysesAndJoins() {
  QFETCH(QList<int>, sizes);
  QFETCH(bool, nameTaken);
  QFETCH(QString, firstKb);
  QFETCH(QString, totalKb);
  const QString base = Path("movie.avi");
  QByteArray whole;
  for (int i = 0; i < sizes.size(); ++i) {
    // A seed of its own for each part, so that parts joined in the wrong order or one part joined
    // twice would give other bytes.
    const QByteArray part = Pattern(sizes[i], static_cast<quint32>(10 + i));
    QVERIFY(WriteFile(base + QStringLiteral(".%1").arg(i + 1, 3, 10, QLatin1Char('0')), part));
    whole += part;
  }
  if (nameTaken)
    QVERIFY(WriteFile(base, "taken"));
  // A file that already has the plain name is not overwritten; the output gets ".joined" added to
  // its name instead.
  const QString output = nameTaken ? base + ".joined" : base;
  const QString last = base + QStringLiteral(".%1").arg(sizes.size(), 3, 10, QLatin1Char('0'));

  window_->MenuJoin->trigger();
  QVERIFY(WaitForState(false, false));
  QVERIFY(Choose(window_->ButtonInputFileJoin, base + ".001"));
  QCOMPARE(dialogFilter_, QStringLiteral("split files|*.001"));
  QCOMPARE(dialogDefaultExt_, QStringLiteral("*.001"));
  QCOMPARE(dialogInitialDir_, QString());
  QCOMPARE(window_->EditInputFileJoin->text(), base + ".001");
  QCOMPARE(window_->EditOutputFileJoin->text(), output);
  QCOMPARE(window_->EditInputFileJoinSize->text(), firstKb);
  QCOMPARE(window_->EditOutputFileJoinSize->text(), totalKb);
  QCOMPARE(window_->EditInputFilesCount->text(), QString::number(sizes.size()));
  QCOMPARE(Status(), QStringLiteral("OK"));
  QVERIFY(window_->ButtonOutputFileJoin->isEnabled());

  QVERIFY(ClickStart());
  QCOMPARE(ReadFile(output), whole);
  // The input box names the part being read, so after the run it stands on the last part and no
  // longer on the one chosen.
  QCOMPARE(window_->EditInputFileJoin->text(), last);
  QCOMPARE(Status(), QStringLiteral("Ready"));
  // The name already taken is settled without a word to the user, so that row must be as quiet as
  // the others.
  QVERIFY(observer_.Messages.isEmpty() && observer_.Beeps.isEmpty());
  QVERIFY(WaitForState(true, false));

  // The next dialog starts in the directory of the set.
  QVERIFY(Choose(window_->ButtonInputFileJoin, base + ".001"));
  QCOMPARE(dialogInitialDir_, dir_->path() + "/");
}

void TestPages::joinOutputDirFromDirectoryDialog() {
  QVERIFY(QDir(dir_->path()).mkpath("sets/out"));
  const QString base = Path("sets/clip.mov");
  const QByteArray bytes = Pattern(3000, 60);
  // The parts get 2048 and 952 bytes. Both are cut from one array, so the joined file can be
  // compared with that array directly.
  QVERIFY(WriteFile(base + ".001", bytes.left(2048)));
  QVERIFY(WriteFile(base + ".002", bytes.mid(2048)));
  QVERIFY(WriteFile(base, "taken"));
  window_->MenuJoin->trigger();
  QVERIFY(Choose(window_->ButtonInputFileJoin, base + ".001"));
  QCOMPARE(window_->EditOutputFileJoin->text(), base + ".joined");

  // The dialog opens on the set's directory; in "out" the plain name is free.
  QCOMPARE(ChooseDirectory(window_->ButtonOutputFileJoin, Path("sets/out")), Path("sets"));
  // The pick settles the name anew for the new directory, so ".joined" goes away again where the
  // plain name is free.
  QCOMPARE(window_->EditOutputFileJoin->text(), Path("sets/out/clip.mov"));
  QVERIFY(ClickStart());
  QCOMPARE(ReadFile(Path("sets/out/clip.mov")), bytes);
  // The file that had the plain name beside the set must come through the join untouched.
  QCOMPARE(ReadFile(base), QByteArray("taken"));
}

void TestPages::joinBeepsForOtherThanFirstPart() {
  const QString base = Path("set.bin");
  QVERIFY(WriteFile(base + ".001", Pattern(2000, 20)));
  QVERIFY(WriteFile(base + ".002", Pattern(2000, 21)));
  window_->MenuJoin->trigger();
  QVERIFY(Choose(window_->ButtonInputFileJoin, base + ".002"));
  // A join has to begin with .001. Another part is refused with a beep as soon as it is chosen,
  // and the page stays as empty as before.
  QCOMPARE(observer_.Beeps, QList<int>{kBeepSimple});
  QCOMPARE(window_->EditInputFileJoin->text(), QString());
  QCOMPARE(Status(), QStringLiteral("Ready"));
  QVERIFY(!window_->ButtonOutputFileJoin->isEnabled());
}

void TestPages::joinAbortDeletesOutput() {
  const QString base = Path("long.bin");
  for (const char* ext : {".001", ".002", ".003", ".004"}) {
    QVERIFY(WriteSparse(base + ext, 64 << 20));
  }
  window_->MenuJoin->trigger();
  QVERIFY(Choose(window_->ButtonInputFileJoin, base + ".001"));
  // The join writes a hidden temporary file, renamed only when it is complete.
  const auto temporaries = [&] {
    // The name begins with a dot, so without QDir::Hidden the file would not be listed and the
    // count would be 0 throughout.
    return QDir(dir_->path())
        .entryList({".long.bin.fendro-partial-*"}, QDir::Files | QDir::Hidden)
        .size();
  };
  bool outputThere = false;
  TWhen abort([&] { return PastFirstPart(window_->Joiner->Progress); },
              [&] {
                // Taken before the click on Abort. It proves that there was an output to delete,
                // without which the checks for its absence after the run would pass for nothing.
                outputThere = temporaries() == 1 && !QFile::exists(base);
                ClickAbort();
              });
  QVERIFY(ClickStart());
  QVERIFY(abort.Done());
  QVERIFY(outputThere);
  QVERIFY(!QFile::exists(base));
  // Counted anew, as the lambda reads the directory at each call: the abort must leave neither the
  // final name nor the temporary one.
  QCOMPARE(temporaries(), 0);
  QCOMPARE(Status(), QStringLiteral("Aborted"));
  QVERIFY(observer_.Messages.isEmpty());
  QVERIFY(WaitForState(true, false));
}

void TestPages::joinShowsErrorState() {
  const QString base = Path("gone.bin");
  QVERIFY(WriteFile(base + ".001", Pattern(3000, 30)));
  window_->MenuJoin->trigger();
  QVERIFY(Choose(window_->ButtonInputFileJoin, base + ".001"));
  // Removed between the choice and Start, so the analysis has gone well and the failure has to
  // come from the run itself.
  QVERIFY(QFile::remove(base + ".001"));
  QVERIFY(ClickStart());
  QCOMPARE(observer_.Beeps, QList<int>{kBeepSimple});
  QCOMPARE(observer_.Messages, QList<QString>{"splitfilename does not exist: " + base + ".001"});
  // A run that failed ends with the same word as one that succeeded; the message and the beep
  // carry the failure.
  QCOMPARE(Status(), QStringLiteral("Ready"));
  QVERIFY(!QFile::exists(base));
  QCOMPARE(window_->RunningTask, tkNone);
}

// Checksum page.

void TestPages::checksumOfFile_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("kb");
  QTest::newRow("digits 1 to 9") << QByteArray("123456789") << "8D9A31C3"
                                 << "0";
  QTest::newRow("abc") << QByteArray("abc") << "7D759DD6"
                       << "0";
  // An empty file has a value too, 00000000, which differs from the empty box that means no
  // result.
  QTest::newRow("empty") << QByteArray() << "00000000"
                         << "0";
  // Zero bytes leave the value at 00000000 however many there are, so files made of zeros cannot
  // be told apart by it.
  QTest::newRow("zeros") << QByteArray(3000000, '\0') << "00000000"
                         << "2929";
}

void TestPages::checksumOfFile() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, value);
  QFETCH(QString, kb);
  const QString path = Path("file.txt");
  QVERIFY(WriteFile(path, bytes));
  window_->MenuChecksum->trigger();
  QVERIFY(WaitForState(false, false));
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, path));
  QCOMPARE(dialogFilter_, QStringLiteral("All files|*.*|Split files|*.001"));
  QCOMPARE(dialogDefaultExt_, QString());
  QCOMPARE(dialogInitialDir_, QString());
  QCOMPARE(window_->EditInputFileChecksum->text(), path);
  QCOMPARE(window_->EditFileChecksumFileSize->text(), kb);
  // A file chosen by itself counts as one, so the box does not stay empty outside of sets.
  QCOMPARE(window_->EditAmountOfChecksumFiles->text(), QStringLiteral("1"));
  QCOMPARE(Status(), QStringLiteral("OK"));

  QVERIFY(ClickStart());
  QCOMPARE(window_->EditChecksum->text(), value);
  QCOMPARE(Status(), QStringLiteral("Ready"));
  QCOMPARE(window_->EditInputFileChecksum->text(), path);
  QVERIFY(WaitForState(true, false));

  // A new choice empties the result and opens where the last one was.
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, path));
  QCOMPARE(dialogInitialDir_, dir_->path() + "/");
  QCOMPARE(window_->EditChecksum->text(), QString());
}

void TestPages::checksumOfSetEqualsSource() {
  // Cut with the default part size through the Split page.
  const QString source = Path("cut.bin");
  // The size is 2867200 + 100000 = 2967200 bytes: two full parts and a short third one, so the set
  // also covers a last part of another length.
  QVERIFY(WriteFile(source, Pattern(2 * 1400 * 1024 + 100000, 40)));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  QVERIFY(ClickStart());
  QVERIFY(QFile::exists(source + ".003"));

  window_->MenuChecksum->trigger();
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, source));
  QVERIFY(ClickStart());
  // The value of the uncut source is the yardstick. The parts, read one after the other as one
  // stream, have to give the same.
  const QString whole = window_->EditChecksum->text();
  QCOMPARE(whole.size(), 8);

  QVERIFY(Choose(window_->ButtonOpenFileChecksum, source + ".001"));
  // 2967200 / 1024 is 2897.7, rounded down: the size is that of the whole set and not of the part
  // chosen.
  QCOMPARE(window_->EditFileChecksumFileSize->text(), QStringLiteral("2897"));
  QCOMPARE(window_->EditAmountOfChecksumFiles->text(), QStringLiteral("3"));
  QVERIFY(ClickStart());
  QCOMPARE(window_->EditChecksum->text(), whole);
  QCOMPARE(window_->EditInputFileChecksum->text(), source + ".003");
  QCOMPARE(Status(), QStringLiteral("Ready"));
}

void TestPages::checksumAbortLeavesBoxEmpty() {
  const QString base = Path("long.bin");
  for (const char* ext : {".001", ".002", ".003"}) {
    // The extension serves as the head of each part. Parts of nothing but zeros would give
    // 00000000 however often and from wherever they were read, and the comparison of two runs at
    // the end would prove nothing.
    QVERIFY(WriteSparse(base + ext, 64 << 20, ext));
  }
  window_->MenuChecksum->trigger();
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, base + ".001"));
  // Starts with the wrong answer, so that an action that did not run cannot look like success.
  bool chooserUsable = true;
  TWhen abort([&] { return PastFirstPart(window_->Checksum->Progress); },
              [&] {
                chooserUsable = window_->ButtonOpenFileChecksum->isEnabled();
                ClickAbort();
              });
  QVERIFY(ClickStart());
  QVERIFY(abort.Done());
  QVERIFY(!chooserUsable);  // the selection cannot change under a run
  QCOMPARE(Status(), QStringLiteral("Aborted"));
  // The value reached by the time of the abort covers only part of the set, so none is shown.
  QCOMPARE(window_->EditChecksum->text(), QString());
  QVERIFY(window_->ButtonOpenFileChecksum->isEnabled());

  // Each later Start computes from the beginning, over the whole set.
  QVERIFY(ClickStart());
  QCOMPARE(Status(), QStringLiteral("Ready"));
  QCOMPARE(window_->EditInputFileChecksum->text(), base + ".003");
  const QString first = window_->EditChecksum->text();
  QCOMPARE(first.size(), 8);
  // Started twice in a row without a new choice: a register or a part number left over from the
  // run before would change the second value.
  QVERIFY(ClickStart());
  QCOMPARE(window_->EditChecksum->text(), first);
}

void TestPages::checksumShowsReadFailure() {
  const QString base = Path("bad.bin");
  QVERIFY(WriteFile(base + ".001", Pattern(5000, 50)));
  QVERIFY(WriteFile(base + ".002", Pattern(5000, 51)));
  QVERIFY(WriteFile(base + ".003", Pattern(5000, 52)));
  window_->MenuChecksum->trigger();
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, base + ".001"));
  // The middle part fails; the engine's own state tells only of the last part.
  TFailingReads calls(FromQt(base + ".002"));
  // Returns the calls in use so far, which are put back below. The replacement lives on this frame
  // and must not stay installed beyond it.
  SystemCalls* previous = InstallSystemCalls(&calls);
  const bool started = ClickStart();
  InstallSystemCalls(previous);
  // Checked only after the real calls are back, because a QVERIFY that fails returns at once and
  // would leave the failing ones in place for the following tests.
  QVERIFY(started);
  QCOMPARE(observer_.Beeps, QList<int>{kBeepSimple});
  // The part with the failure is named, although the run had a third part to go; 5 is the number
  // of EIO.
  QCOMPARE(observer_.Messages,
           QList<QString>{"I/O error 5 (Input/output error): " + base + ".002"});
  QCOMPARE(window_->EditChecksum->text(), QString());
  QCOMPARE(Status(), QStringLiteral("Ready"));
}

void TestPages::checksumShowsNoValueWhenALaterPartCannotBeOpened() {
  const QString base = Path("locked.bin");
  QVERIFY(WriteFile(base + ".001", Pattern(5000, 60)));
  QVERIFY(WriteFile(base + ".002", Pattern(5000, 61)));
  window_->MenuChecksum->trigger();
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, base + ".001"));
  TRefusedOpen calls(FromQt(base + ".002"));
  SystemCalls* previous = InstallSystemCalls(&calls);
  ClickStart();
  InstallSystemCalls(previous);
  // A refused open arrives among the errors, while the failed read of the test above arrives among
  // the messages, so the two tests look into different lists.
  QCOMPARE(observer_.Errors, QList<QString>{"File access denied: " + base + ".002"});
  // The first part alone was read: its register is no checksum of the set.
  QCOMPARE(window_->EditChecksum->text(), QString());
  QCOMPARE(window_->RunningTask, tkNone);
}

// One task at a time.

void TestPages::secondStartDuringRunRefused() {
  const QString digits = Path("digits.txt");
  QVERIFY(WriteFile(digits, "123456789"));
  window_->MenuChecksum->trigger();
  // Chosen before the split begins, so that the Checksum page has a file and its Start could work
  // if no run were in the way.
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, digits));

  const QString source = Path("long.bin");
  // 64 MiB at 1024 KB make exactly 64 parts, which the numbers below rely on.
  QVERIFY(WriteSparse(source, 64 << 20));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  TypeSize("\b\b\b\b1024");
  bool clicked = false;
  TTaskKind during = tkNone;
  TWhen second([&] { return PastFirstPart(window_->Splitter->Progress); },
               [&] {
                 // The split holds still while the user goes to the Checksum page.
                 window_->MenuChecksum->trigger();
                 // The state of Start belongs to the page shown and follows a change of page with
                 // a delay. If it does not come, clicked stays false and the test fails after the
                 // run.
                 if (!QTest::qWaitFor([&] { return window_->ButtonStart->isEnabled(); }))
                   return;
                 QTest::mouseClick(window_->ButtonStart, Qt::LeftButton);
                 clicked = true;
                 // Read right after the refused click: the task must still be the split, neither
                 // replaced nor cleared.
                 during = window_->RunningTask;
                 window_->MenuSplit->trigger();
               });
  QVERIFY(ClickStart());
  QVERIFY(second.Done());
  QVERIFY(clicked);
  QCOMPARE(during, tkSplit);
  QCOMPARE(observer_.Beeps, QList<int>{kBeepSimple});
  // The split ran to its end undisturbed; the checksum never ran.
  QCOMPARE(Status(), QStringLiteral("Ready"));
  // The last part is a full one. As the source divides evenly, no empty part .065 may follow.
  QCOMPARE(SizeOf(source + ".064"), 1 << 20);
  QVERIFY(!QFile::exists(source + ".065"));
  QCOMPARE(window_->EditChecksum->text(), QString());
  QCOMPARE(window_->RunningTask, tkNone);
}

// The set's checksum file.

void TestPages::splitChecksumFileSwitch() {
  const QString source = Path("s.bin");
  QVERIFY(WriteFile(source, Pattern(3000, 100)));
  window_->MenuSplit->trigger();
  QVERIFY(window_->CheckBoxChecksumFile->isChecked());  // on by default
  QVERIFY(window_->CheckBoxChecksumFile->isVisible());
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  // setText replaces the text at once, without the keys and their filter. With parts of 1 KB the
  // 3000 bytes give 1024, 1024 and 952.
  window_->EditOutputFileSplitSize->setText(QStringLiteral("1"));
  QVERIFY(ClickStart());
  QVERIFY(WaitForState(true, false));
  // The checksum file has one line for each of the three parts.
  QCOMPARE(ReadFile(source + ".sha256").count('\n'), 3);
  // Turned off: the older set's file goes with it, no new one comes.
  QTest::mouseClick(window_->CheckBoxChecksumFile, Qt::LeftButton, {},
                    QPoint(8, window_->CheckBoxChecksumFile->height() / 2));
  QVERIFY(!window_->CheckBoxChecksumFile->isChecked());
  QVERIFY(ClickStart());
  QVERIFY(WaitForState(true, false));
  // Shows that the second split did run, so that the missing checksum file is its doing and not
  // that of a run refused.
  QVERIFY(QFile::exists(source + ".003"));
  QVERIFY(!QFile::exists(source + ".sha256"));
  // Remembered for the next session.
  window_.reset();
  window_ = std::make_unique<TFormMain>();
  // The new window takes the switch from the settings, where it would otherwise be on by default.
  QVERIFY(!window_->CheckBoxChecksumFile->isChecked());
}

void TestPages::checksumListsPartsAgainstChecksumFile() {
  const QString source = Path("cut.bin");
  QVERIFY(WriteFile(source, Pattern(3000, 101)));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  window_->EditOutputFileSplitSize->setText(QStringLiteral("1"));
  QVERIFY(ClickStart());
  QVERIFY(WaitForState(true, false));
  // Changes a byte within the second part and keeps its length, so nothing but the content can
  // give the damage away.
  QVERIFY(FlipByte(source + ".002", 17));

  window_->MenuChecksum->trigger();
  // The set can be named by its first part or by its checksum file, and the list must be the same
  // for both.
  for (const QString& chosen : {source + ".001", source + ".sha256"}) {
    QVERIFY(Choose(window_->ButtonOpenFileChecksum, chosen));
    // In the second round this also shows that a new choice hides the list of the run before.
    QVERIFY(!window_->ListVerifyChecksum->isVisible());
    QVERIFY(ClickStart());
    QVERIFY(WaitForState(true, false));
    QListWidget* list = window_->ListVerifyChecksum;
    QVERIFY(list->isVisible());
    QCOMPARE(list->count(), 3);
    // The bad part first, marked; then the good ones in part order.
    QCOMPARE(list->item(0)->text(), QString::fromUtf8("\u2717 cut.bin.002: DAMAGED"));
    QVERIFY(list->item(0)->font().bold());
    QCOMPARE(list->item(1)->text(), QString::fromUtf8("\u2713 cut.bin.001: OK"));
    QCOMPARE(list->item(2)->text(), QString::fromUtf8("\u2713 cut.bin.003: OK"));
    // The checksum is of what was chosen: the set, or the checksum file itself.
    const QString read = chosen.endsWith(".sha256") ? QStringLiteral("234 B read from 1 file")
                                                    : QStringLiteral("2.9 KiB read from 3 files");
    // The 3000 bytes of the set are 2.9 KiB. The checksum file has three lines of 78 bytes, that
    // is 64 digits, two characters between, the 11 of "cut.bin.001" and the line end, which makes
    // 234; another name would change the number.
    QCOMPARE(window_->LabelProgressChecksum->text(), read + ". 1 bad part of 3 parts");
    QCOMPARE(window_->EditChecksum->text().size(), 8);  // the 32-bit value as ever
  }
  // A file that is no part of a set shows no list.
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, source));
  // The uncut source lies beside the checksum file made from it, yet it is not one of the parts
  // listed there.
  QVERIFY(ClickStart());
  QVERIFY(WaitForState(true, false));
  QVERIFY(!window_->ListVerifyChecksum->isVisible());
}

void TestPages::joinStopsAtDamagedPart() {
  QVERIFY(QDir(dir_->path()).mkpath("set") && QDir(dir_->path()).mkpath("out"));
  const QString base = Path("set/j.bin");
  QVERIFY(WriteFile(base, Pattern(5000, 102)));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, base));
  window_->EditOutputFileSplitSize->setText(QStringLiteral("1"));
  QVERIFY(ClickStart());
  QVERIFY(WaitForState(true, false));
  // Frees the plain name for the join. It also lets the last checks speak: a file of that name, or
  // a seventh one in the directory, could come only from the join.
  QVERIFY(QFile::remove(base));
  // The fourth of five parts, so three good ones have been joined by the time the damage is found
  // and there is an output to clean up.
  QVERIFY(FlipByte(base + ".004", 100));

  window_->MenuJoin->trigger();
  QVERIFY(Choose(window_->ButtonInputFileJoin, base + ".001"));
  QVERIFY(window_->LabelChecksumFileJoin->isVisible());
  QCOMPARE(window_->LabelChecksumFileJoin->text(),
           QStringLiteral("Checksum file j.bin.sha256 found: every part is checked while joining"));
  QVERIFY(ClickStart());
  const QString message =
      "Part " + base + ".004 is damaged: its SHA256 digest differs from j.bin.sha256";
  QCOMPARE(observer_.Messages, QList<QString>{message});
  QVERIFY(window_->LabelProgressJoin->text().contains(message));
  // Hidden files are counted too, so a temporary output left behind would make it 7.
  QCOMPARE(QDir(Path("set")).entryList(QDir::Files | QDir::Hidden).size(), 6);  // 5 parts + list
  QVERIFY(!QFile::exists(base));

  // A set without a checksum file says so at analysis.
  QVERIFY(QFile::remove(base + ".sha256"));
  QVERIFY(Choose(window_->ButtonInputFileJoin, base + ".001"));
  QCOMPARE(window_->LabelChecksumFileJoin->text(),
           QStringLiteral("No checksum file: the parts are joined unchecked"));
}

// Supplies main(), which sets up the QApplication that the widgets need and then runs the tests of
// the class.
QTEST_MAIN(TestPages)
// A run paused inside its message processing, so that the window's timer shows it: its
// page's bar and line, then the Main page, a close request there, and Abort from there.
void TestPages::progressDuringRunAndClosingFromMain_data() {
  // The task is passed as an int and cast in each row, since a table column needs a type known to
  // Qt's meta-type system.
  QTest::addColumn<int>("task");
  QTest::addColumn<QString>("doing");
  QTest::addColumn<QString>("what");
  QTest::newRow("split") << int(tkSplit) << "Splitting long.bin"
                         << "split";
  QTest::newRow("join") << int(tkJoin) << "Joining long.bin"
                        << "join";
  QTest::newRow("checksum") << int(tkChecksum) << "Calculating the checksum of long.bin"
                            << "checksum";
}

void TestPages::progressDuringRunAndClosingFromMain() {
  QFETCH(int, task);
  QFETCH(QString, doing);
  QFETCH(QString, what);
  const QString source = Path("long.bin");
  // 32 MiB: with parts of 1 MiB the part number runs up to 32, and the figures below read "of 32
  // MiB".
  const qint64 total = 32 << 20;
  // These pointers are set for the page under test, so that the run and its checks are written
  // once for the three tasks.
  const TProgressInfo* progress = nullptr;
  QProgressBar* bar = nullptr;
  QLabel* line = nullptr;
  const QLineEdit* box = nullptr;  // the path box that follows the run
  if (task == tkSplit) {
    QVERIFY(WriteSparse(source, total));
    window_->MenuSplit->trigger();
    QVERIFY(Choose(window_->ButtonInputFileSplit, source));
    TypeSize("\b\b\b\b1024");
    progress = &window_->Splitter->Progress;
    bar = window_->ProgressBarSplit;
    line = window_->LabelProgressSplit;
    box = window_->EditOutputFileSplit;
  } else if (task == tkJoin) {
    // The join needs its set ready-made, so 32 parts of 1 MiB are laid down here, the same cut as
    // the split row makes.
    for (int part = 1; part <= 32; ++part)
      QVERIFY(
          WriteSparse(source + QStringLiteral(".%1").arg(part, 3, 10, QLatin1Char('0')), 1 << 20));
    window_->MenuJoin->trigger();
    QVERIFY(Choose(window_->ButtonInputFileJoin, source + ".001"));
    progress = &window_->Joiner->Progress;
    bar = window_->ProgressBarJoin;
    line = window_->LabelProgressJoin;
    box = window_->EditInputFileJoin;
  } else {
    QVERIFY(WriteSparse(source, total));
    window_->MenuChecksum->trigger();
    QVERIFY(Choose(window_->ButtonOpenFileChecksum, source));
    progress = &window_->Checksum->Progress;
    bar = window_->ProgressBarChecksum;
    line = window_->LabelProgressChecksum;
    box = window_->EditInputFileChecksum;
  }
  // What the action sees is stored here and compared after the run. The flags start with the wrong
  // answer, so an action that did not run is noticed.
  TProgressInfo seen;
  QString lineSeen;
  QString boxSeen;
  int barSeen = -1;
  bool dropTaken = true;
  bool mainShown = false;
  QString running;
  QString closing;
  TWhen pause(
      [&] { return progress->BytesDone >= (2 << 20); },
      [&] {
        QTest::qWait(600);  // the engine waits; the 100 ms timer goes on
        // Copied after the wait. The engine cannot go on until this action returns, so the line,
        // the box and the bar read next belong to these same figures.
        seen = *progress;
        lineSeen = line->text();
        boxSeen = box->text();
        barSeen = bar->value();
        // The file dropped is the source itself where there is one; during a run the drag must be
        // refused before its content matters.
        dropTaken = DropOn(window_.get(), window_->PageControl->currentWidget(), Path("long.bin"));
        window_->MenuMain->trigger();
        // Longer than one tick of the 100 ms timer, which brings the panel on the Main page up to
        // date.
        QTest::qWait(150);
        mainShown = window_->PanelRunning->isVisible();
        running = window_->LabelRunning->text();
        // A close request during a run is put off: the window stays and announces that it will
        // close afterwards.
        window_->close();
        closing = window_->LabelClosing->isVisible() ? window_->LabelClosing->text() : QString();
        QTest::mouseClick(window_->ButtonAbortRunning, Qt::LeftButton);
      });
  QVERIFY(ClickStart());
  QVERIFY(pause.Done());
  // The flag belongs to the application object, which outlives this window. Left at true, it would
  // carry over into the tests that follow.
  TApplication::Instance().Terminated = false;

  QCOMPARE(seen.BytesTotal, total);
  QVERIFY(seen.BytesDone > 0 && seen.BytesDone < total);
  // The bar must agree with the engine's figures as copied at that moment, so no fixed percentage
  // is written here.
  QCOMPARE(barSeen, PercentDone(seen));
  const QString done = ToQt(SizeText(seen.BytesDone) + " of 32 MiB");
  QVERIFY2(lineSeen.startsWith(done + QStringLiteral(" \u00b7 ")), qPrintable(lineSeen));
  // The speed and the time left depend on the machine, so only the words around them are checked.
  QVERIFY2(lineSeen.contains(QStringLiteral("/s \u00b7 ")) && lineSeen.contains(" left"),
           qPrintable(lineSeen));
  if (task == tkChecksum) {
    QVERIFY2(!lineSeen.contains("part"), qPrintable(lineSeen));  // one file: no parts
  } else {
    QVERIFY2(lineSeen.endsWith(QStringLiteral(" \u00b7 part %1 of 32").arg(seen.Part)),
             qPrintable(lineSeen));
  }
  // However fast the parts go by, the box catches up with the run while it waits.
  QCOMPARE(boxSeen, task == tkChecksum
                        ? source
                        : source + QStringLiteral(".%1").arg(seen.Part, 3, 10, QLatin1Char('0')));
  QVERIFY(!dropTaken);  // nothing is taken during a run
  QVERIFY(mainShown);
  QVERIFY2(running.startsWith(doing + "\n" + done), qPrintable(running));
  QCOMPARE(closing, QStringLiteral("Fendro will close when the %1 has finished").arg(what));
  // Abort on the Main page ended the run; the window is still there, and says how it ended.
  QCOMPARE(window_->RunningTask, tkNone);
  // Abort also takes back the close request: the window must not vanish although it was asked to
  // close.
  QVERIFY(window_->isVisible());
  QVERIFY(!window_->PanelRunning->isVisible());
  QVERIFY2(line->text().startsWith("Aborted after "), qPrintable(line->text()));
  QVERIFY(line->text().endsWith(" of 32 MiB"));
  // The bar stays where the run was stopped; at 100 it would look like a finished one.
  QVERIFY(bar->value() < 100);
}

void TestPages::endStateAfterRun_data() {
  QTest::addColumn<int>("task");
  QTest::addColumn<QString>("summary");
  QTest::newRow("split") << int(tkSplit) << "3 parts, 2.1 MiB written to %1";
  QTest::newRow("join") << int(tkJoin) << "3 parts, 2.1 MiB joined into %1/set.bin";
  QTest::newRow("checksum") << int(tkChecksum) << "2.1 MiB read from 3 files";
}

void TestPages::endStateAfterRun() {
  QFETCH(int, task);
  QFETCH(QString, summary);
  // The exact sizes are 1048576 twice and 102848, together 2200000 bytes or 2.098 MiB, shown as
  // 2.1.
  const QByteArray bytes = Pattern(2200000, 70);  // 2.1 MiB: 1024 + 1024 + 100 KiB
  const QString base = Path("set.bin");
  QProgressBar* bar = nullptr;
  QLabel* line = nullptr;
  if (task == tkSplit) {
    QVERIFY(WriteFile(base, bytes));
    window_->MenuSplit->trigger();
    QVERIFY(Choose(window_->ButtonInputFileSplit, base));
    TypeSize("\b\b\b\b1024");
    bar = window_->ProgressBarSplit;
    line = window_->LabelProgressSplit;
  } else {
    // part << 20 is the offset of the part, 0, 1048576 and 2097152. For the last one mid takes
    // what is left, 102848 bytes, without complaint.
    for (int part = 0; part < 3; ++part)
      QVERIFY(
          WriteFile(base + QStringLiteral(".00%1").arg(part + 1), bytes.mid(part << 20, 1 << 20)));
    if (task == tkJoin) {
      window_->MenuJoin->trigger();
      QVERIFY(Choose(window_->ButtonInputFileJoin, base + ".001"));
    } else {
      window_->MenuChecksum->trigger();
      QVERIFY(Choose(window_->ButtonOpenFileChecksum, base + ".001"));
    }
    bar = task == tkJoin ? window_->ProgressBarJoin : window_->ProgressBarChecksum;
    line = task == tkJoin ? window_->LabelProgressJoin : window_->LabelProgressChecksum;
  }
  QVERIFY(ClickStart());
  QCOMPARE(bar->value(), 100);
  // %1 stands for the temporary directory, which differs from run to run. The checksum row has no
  // %1, and arg then leaves the text as it is.
  QCOMPARE(line->text(), summary.arg(dir_->path()));
  QVERIFY(!window_->PanelRunning->isVisible());
}

void TestPages::dropOnPageAndOnMain_data() {
  QTest::addColumn<QString>("page");   // the page shown when the file is dropped
  QTest::addColumn<QString>("where");  // an icon's caption, or empty: away from the icons
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("landsOn");  // empty: refused
  QTest::newRow("split page") << "TabSplit"
                              << ""
                              << "a.bin"
                              << "TabSplit";
  QTest::newRow("join page, first part") << "TabJoin"
                                         << ""
                                         << "s.bin.001"
                                         << "TabJoin";
  QTest::newRow("join page, other file refused") << "TabJoin"
                                                 << ""
                                                 << "a.bin"
                                                 << "";
  QTest::newRow("checksum page") << "TabChecksum"
                                 << ""
                                 << "s.bin.001"
                                 << "TabChecksum";
  // On an icon the icon decides, whatever the name of the file. Away from the icons the name does:
  // .001 goes to the Join page, another file to the Split page.
  QTest::newRow("checksum icon") << "TabMain"
                                 << "Checksum"
                                 << "a.bin"
                                 << "TabChecksum";
  QTest::newRow("split icon, first part") << "TabMain"
                                          << "Split"
                                          << "s.bin.001"
                                          << "TabSplit";
  QTest::newRow("join icon, other file refused") << "TabMain"
                                                 << "Join"
                                                 << "a.bin"
                                                 << "";
  QTest::newRow("main, first part") << "TabMain"
                                    << ""
                                    << "s.bin.001"
                                    << "TabJoin";
  QTest::newRow("main, other file") << "TabMain"
                                    << ""
                                    << "a.bin"
                                    << "TabSplit";
}

void TestPages::dropOnPageAndOnMain() {
  QFETCH(QString, page);
  QFETCH(QString, where);
  QFETCH(QString, file);
  QFETCH(QString, landsOn);
  QVERIFY(WriteFile(Path("a.bin"), Pattern(3000, 80)));
  QVERIFY(WriteFile(Path("s.bin.001"), Pattern(2048, 81)));
  QVERIFY(WriteFile(Path("s.bin.002"), Pattern(100, 82)));
  // The rows give the object name of the page, by which it is looked up here and compared again at
  // the end.
  auto* shown = window_->findChild<QWidget*>(page);
  window_->PageControl->setCurrentWidget(shown);
  QWidget* target = shown;
  QPoint at = shown->rect().center();
  if (page == "TabMain") {
    // The viewport is used because visualItemRect gives its rectangles in the coordinates of the
    // viewport, not in those of the list with its frame.
    target = window_->ListViewMain->viewport();
    at = target->rect().bottomRight() - QPoint(4, 4);  // away from the icons
    for (int i = 0; i < window_->ListViewMain->count(); ++i) {
      QListWidgetItem* item = window_->ListViewMain->item(i);
      // An empty caption matches no icon, so the point in the corner stays as set above.
      if (item->text() == where)
        at = window_->ListViewMain->visualItemRect(item).center();
    }
  }
  // A folder is no file to take, on any page.
  QVERIFY(!DropOn(window_.get(), target, at, QUrl::fromLocalFile(dir_->path())));
  // Also true for the rows that are refused: the window takes the drag of a file, and the page
  // turns it down after the drop.
  QVERIFY(DropOn(window_.get(), target, at, QUrl::fromLocalFile(Path(file))));

  const QString path = Path(file);
  if (landsOn.isEmpty()) {
    // Exactly one beep, for the file; the folder was turned away already as a drag and made no
    // sound.
    QCOMPARE(observer_.Beeps, QList<int>{kBeepSimple});
    QVERIFY(window_->EditInputFileJoin->text().isEmpty());
    QVERIFY(!window_->ButtonOutputFileJoin->isEnabled());
    return;
  }
  QCOMPARE(window_->PageControl->currentWidget()->objectName(), landsOn);
  QCOMPARE(Status(), QStringLiteral("OK"));
  if (landsOn == "TabSplit") {
    QCOMPARE(window_->EditInputFileSplit->text(), path);
    QCOMPARE(window_->EditOutputFileSplit->text(), path + ".001");
  } else if (landsOn == "TabJoin") {
    QCOMPARE(window_->EditInputFileJoin->text(), path);
    // Dropping .001 takes in the set as the dialog does, so .002 beside it is counted.
    QCOMPARE(window_->EditInputFilesCount->text(), QStringLiteral("2"));
  } else {
    QCOMPARE(window_->EditInputFileChecksum->text(), path);
  }
  QVERIFY(observer_.Beeps.isEmpty());
}

// What one session chose, the next one finds; a folder deleted in between gives way to its
// nearest parent that is still there.
void TestPages::placesRememberedAcrossSessions() {
  QVERIFY(QDir(dir_->path()).mkpath("in/deep") && QDir(dir_->path()).mkpath("out/deep") &&
          QDir(dir_->path()).mkpath("sets/old"));
  QVERIFY(WriteFile(Path("in/deep/f.bin"), Pattern(3000, 90)));
  QVERIFY(WriteFile(Path("sets/old/s.bin.001"), Pattern(300, 91)));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, Path("in/deep/f.bin")));
  // Picks the very directory the dialog opens on. The output path looks the same as before, but
  // from now on it counts as picked; the second session below shows this.
  ChooseDirectory(window_->ButtonOutputfileSplit, Path("in/deep"));
  QCOMPARE(window_->EditOutputFileSplit->text(), Path("in/deep/f.bin.001"));
  window_->MenuJoin->trigger();
  QVERIFY(Choose(window_->ButtonInputFileJoin, Path("sets/old/s.bin.001")));
  // A size other than the default, so that finding it again cannot be chance.
  window_->EditOutputFileSplitSize->setText(QStringLiteral("2000"));
  window_.reset();  // the session ends

  QVERIFY(QDir(Path("in/deep")).removeRecursively());
  QVERIFY(QDir(Path("sets/old")).removeRecursively());
  window_ = std::make_unique<TFormMain>();
  QCOMPARE(window_->EditOutputFileSplitSize->text(), QStringLiteral("2000"));
  // "in/deep" is gone, so the nearest parent left, "in", takes its place, with a slash at the end.
  QCOMPARE(window_->Splitter->OutputDir, FromQt(Path("in/")));
  QVERIFY(WriteFile(Path("g.bin"), Pattern(10, 92)));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, Path("g.bin")));
  QCOMPARE(dialogInitialDir_, Path("in/"));
  // g.bin lies in the temporary directory itself. Had the pick been forgotten, its parts would be
  // announced there and not in "in".
  QCOMPARE(window_->EditOutputFileSplit->text(), Path("in/g.bin.001"));  // still picked
  window_->MenuJoin->trigger();
  // Choose yields true because the dialog was asked, whatever the page then makes of the file. The
  // choice serves to learn where the dialog would open.
  QVERIFY(Choose(window_->ButtonInputFileJoin, Path("g.bin")));  // refused: no first part
  QCOMPARE(dialogInitialDir_, Path("sets/"));
}

void TestPages::startWithVanishedOutputDirFails() {
  QVERIFY(QDir(dir_->path()).mkpath("out"));
  const QString source = Path("src.bin");
  QVERIFY(WriteFile(source, Pattern(5000, 93)));
  QVERIFY(WriteFile(Path("s.bin.001"), Pattern(300, 94)));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  ChooseDirectory(window_->ButtonOutputfileSplit, Path("out"));
  window_->MenuJoin->trigger();
  QVERIFY(Choose(window_->ButtonInputFileJoin, Path("s.bin.001")));
  ChooseDirectory(window_->ButtonOutputFileJoin, Path("out"));
  // Removed after both pages have picked it, so that neither choice could notice and the check at
  // Start is what has to.
  QVERIFY(QDir(Path("out")).removeRecursively());

  for (QAction* page : {window_->MenuSplit, window_->MenuJoin}) {
    page->trigger();
    // Emptied in place. The address registered in init stays the same, so the window goes on
    // reporting to it, and the second page is judged by its own messages.
    observer_ = TUiObserver{};
    QVERIFY(ClickStart());
    QCOMPARE(observer_.Beeps, QList<int>{kBeepSimple});
    QCOMPARE(observer_.Messages,
             QList<QString>{"The output directory " + Path("out/") + " does not exist"});
    QCOMPARE(window_->RunningTask, tkNone);
    QCOMPARE(Status(), QStringLiteral("Ready"));
  }
  // A Start with a missing directory must not quietly make it anew.
  QVERIFY(!QFile::exists(Path("out")));
}

void TestPages::checksumCanBeCopied() {
  QVERIFY(WriteFile(Path("digits.txt"), "123456789"));
  window_->MenuChecksum->trigger();
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, Path("digits.txt")));
  QVERIFY(ClickStart());
  TEdit* box = window_->EditChecksum;
  QCOMPARE(box->text(), QStringLiteral("8D9A31C3"));
  // Read-only but enabled: a disabled box could not be given the focus and its text could not be
  // selected or copied.
  QVERIFY(box->isEnabled() && box->isReadOnly());
  // Other tests leave numbers on the clipboard; emptied, it can hold the value later only through
  // this copy.
  QApplication::clipboard()->clear();
  box->setFocus();
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("8D9A31C3"));
  QTest::keyClicks(box, "00");  // read-only: typing changes nothing
  QCOMPARE(box->text(), QStringLiteral("8D9A31C3"));
  // The menu is made for the caller, who has to delete it, hence the unique_ptr.
  const std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
  bool copy = false;
  // The caption holds an ampersand for the shortcut letter and may have the key sequence after it,
  // so the first is removed and only the beginning compared. The text stays selected from Ctrl+A,
  // without which Copy would be disabled.
  for (const QAction* action : menu->actions())
    copy = copy || (action->text().remove('&').startsWith("Copy") && action->isEnabled());
  QVERIFY(copy);
}

void TestPages::enterInSizeBoxStarts() {
  const QString source = Path("src.bin");
  QVERIFY(WriteFile(source, Pattern(3000, 95)));
  window_->MenuSplit->trigger();
  // Gives the timer time to disable Start for the page, which has no file yet.
  QTest::qWait(150);  // Start disabled: Enter does nothing
  QTest::keyClick(window_->EditOutputFileSplitSize, Qt::Key_Return);
  // Enter must not go round the disabled button; a start without a file would have left a beep, a
  // message or an error.
  QVERIFY(observer_.Beeps.isEmpty() && observer_.Messages.isEmpty() && observer_.Errors.isEmpty());
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  QVERIFY(WaitForState(true, false));
  TypeSize("\b\b\b\b2");
  // The run takes place inside this key press, as it does inside a click on Start, so the parts
  // can be measured on the next line.
  QTest::keyClick(window_->EditOutputFileSplitSize, Qt::Key_Return);
  // 3000 bytes in parts of 2 KB: 2048 and the remaining 952.
  QCOMPARE(SizeOf(source + ".001"), 2048);
  QCOMPARE(SizeOf(source + ".002"), 952);
  QCOMPARE(window_->EditOutputFileSplitSize->text(), QStringLiteral("2"));
}

// A name whose bytes are not UTF-8 is chosen, dropped, shown and split under its own bytes.
void TestPages::nameThatIsNotUtf8() {
  // The byte e9 would need continuation bytes after it, where a blank follows, and ff does not
  // occur in UTF-8 at all. An ordinary conversion to QString and back would lose both.
  const std::string name = FromQt(dir_->path()) + "/caf\xe9 \xff.bin";
  const QByteArray bytes = Pattern(1500, 96);
  // Made with the system's own call, so the name on disk has exactly these bytes and no conversion
  // of Qt's has a part in it.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  QVERIFY(fd >= 0);
  QCOMPARE(::write(fd, bytes.constData(), 1500), ssize_t{1500});
  ::close(fd);
  const QString shown = ToQt(name);
  // The round trip has to give the same bytes, or the page could show the name but not open the
  // file.
  QCOMPARE(FromQt(shown), name);

  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, shown));
  QCOMPARE(window_->EditInputFileSplit->text(), shown);
  TypeSize("\b\b\b\b1");
  QVERIFY(ClickStart());
  struct stat info {};
  // Looked up with stat by the raw bytes: a part written under a converted name would not be
  // found. The 1500 bytes give 1024 and 476.
  QCOMPARE(::stat((name + ".001").c_str(), &info), 0);
  QCOMPARE(info.st_size, 1024);
  QCOMPARE(::stat((name + ".002").c_str(), &info), 0);
  QCOMPARE(info.st_size, 476);

  // Dropped from a file manager: the URL carries the bytes percent-encoded.
  QUrl url = QUrl::fromEncoded(
      "file://" +
      QByteArray(name.data(), static_cast<qsizetype>(name.size())).toPercentEncoding("/"));
  window_->MenuChecksum->trigger();
  QVERIFY(DropOn(window_.get(), window_->TabChecksum, window_->TabChecksum->rect().center(), url));
  // Compared as bytes, since two names that look alike on the screen may still differ on disk.
  QCOMPARE(FromQt(window_->EditInputFileChecksum->text()), name);
  QCOMPARE(window_->EditAmountOfChecksumFiles->text(), QStringLiteral("1"));
  QVERIFY(ClickStart());
  QCOMPARE(window_->EditChecksum->text().size(), 8);
  QVERIFY(observer_.Errors.isEmpty() && observer_.Messages.isEmpty());
}

void TestPages::gapReportedAtAnalysis_data() {
  QTest::addColumn<bool>("join");
  QTest::newRow("join") << true;
  QTest::newRow("checksum") << false;
}

// Part 3 of 4 is missing: the page says so when the set is chosen, not after Start.
void TestPages::gapReportedAtAnalysis() {
  QFETCH(bool, join);
  const QString base = Path("gap.bin");
  // Part 4 has to be there. Without it the set would simply look like a complete one of two parts,
  // and there would be no gap to report.
  for (const char* ext : {".001", ".002", ".004"})
    QVERIFY(WriteFile(base + ext, Pattern(2048, 97)));
  (join ? window_->MenuJoin : window_->MenuChecksum)->trigger();
  QVERIFY(
      Choose(join ? window_->ButtonInputFileJoin : window_->ButtonOpenFileChecksum, base + ".001"));
  // The two engines have different types, so one is cast to the base they share, and the same
  // checks then serve both pages.
  const TErrorState& engine =
      join ? static_cast<const TErrorState&>(*window_->Joiner) : *window_->Checksum;
  QVERIFY(engine.HasError);
  const QString message = ToQt(engine.ErrorMessage);
  // Names the missing part and not the chosen one. The rest of the wording is left to the engine
  // and compared below with what the page shows.
  QVERIFY2(message.contains(base + ".003"), qPrintable(message));
  QCOMPARE(observer_.Beeps, QList<int>{kBeepSimple});
  QCOMPARE(observer_.Messages, QList<QString>{message});
  QCOMPARE((join ? window_->LabelProgressJoin : window_->LabelProgressChecksum)->text(), message);
  // The gap is told by the message and the page's line; the status panel keeps the word that
  // follows a choice, and no run is begun.
  QCOMPARE(Status(), QStringLiteral("OK"));
  QCOMPARE(window_->RunningTask, tkNone);

  // A whole set chosen next clears the word.
  QVERIFY(WriteFile(base + ".003", Pattern(2048, 98)));
  QVERIFY(
      Choose(join ? window_->ButtonInputFileJoin : window_->ButtonOpenFileChecksum, base + ".001"));
  QVERIFY((join ? window_->LabelProgressJoin : window_->LabelProgressChecksum)->text().isEmpty());
  // Still the one message from the first choice: the completed set added none.
  QCOMPARE(observer_.Messages.size(), 1);
}

#include "test_pages.moc"
