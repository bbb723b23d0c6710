// The Split, Join and Checksum pages, driven as a user drives them: files chosen through
// the open-file dialog's seam, directories through the real directory dialog, Start and
// Abort clicked, the size typed; the results read from the boxes, the status panel and disk.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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
#include "SystemCalls.h"
#include "Toolkit.h"

using namespace fendro;

namespace {

// Reproducible bytes that differ from block to block and part to part.
QByteArray Pattern(qsizetype size, quint32 seed) {
  QByteArray bytes(size, Qt::Uninitialized);
  quint32 x = seed;
  for (char& c : bytes) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A long file for the runs that are stopped or interrupted: the head, then a hole, so it
// is made at once.
bool WriteSparse(const QString& path, qint64 size, const QByteArray& head = {}) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(head) == head.size() && file.resize(size);
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A run's progress box names a part after the first: the engine is well under way.
bool PastFirstPart(const QLineEdit* box) {
  const QString text = box->text();
  return !text.isEmpty() && !text.endsWith(".001");
}

qint64 SizeOf(const QString& path) {
  return QFileInfo(path).size();
}

// Runs an action once, from inside the event processing, as soon as a condition holds:
// during a run that is inside the engine's message processing after a block.
class TWhen {
 public:
  TWhen(std::function<bool()> condition, std::function<void()> action)
      : condition_(std::move(condition)), action_(std::move(action)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (!condition_())
        return;
      timer_.stop();
      done_ = true;
      action_();
    });
    timer_.start(1);
  }
  bool Done() const { return done_; }

 private:
  QTimer timer_;
  std::function<bool()> condition_;
  std::function<void()> action_;
  bool done_ = false;
};

// A read of one file fails with EIO; everything else goes to the real calls.
class TFailingReads : public SystemCalls {
 public:
  explicit TFailingReads(std::string path) : path_(std::move(path)) {}
  int Open(const char* path, int flags, mode_t mode) override {
    const int fd = SystemCalls::Open(path, flags, mode);
    if (path_ == path)
      failing_ = fd;
    return fd;
  }
  ssize_t Read(int fd, void* buffer, std::size_t count) override {
    if (fd >= 0 && fd == failing_) {
      errno = EIO;
      return -1;
    }
    return SystemCalls::Read(fd, buffer, count);
  }
  int Close(int fd) override {
    if (fd == failing_)
      failing_ = -1;
    return SystemCalls::Close(fd);
  }

 private:
  std::string path_;
  int failing_ = -1;
};

}  // namespace

class TestPages : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void splitChoiceShowsFileAndKeepsOutputDir();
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

  void secondStartDuringRunRefused();

 private:
  QString Path(const QString& name) const { return dir_->filePath(name); }
  bool Choose(QPushButton* button, const QString& path);
  bool ClickStart();
  void ClickAbort() { QTest::mouseClick(window_->ButtonAbort, Qt::LeftButton); }
  QString Status() const { return window_->StatusPanel->text(); }
  bool WaitForState(bool startEnabled, bool abortEnabled);
  // Runs the directory dialog from the button, opens the subdirectory in it and confirms;
  // yields the directory the dialog opened on.
  QString ChooseDirectory(QPushButton* button, const QString& subdirectory);
  void TypeSize(const QString& keys) { QTest::keyClicks(window_->EditOutputFileSplitSize, keys); }

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TFormMain> window_;
  TUiObserver observer_;
  // The fields of the last open-file dialog run, as the page set them.
  QString dialogFilter_;
  QString dialogDefaultExt_;
  QString dialogInitialDir_;
};

void TestPages::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  observer_ = TUiObserver{};
  SetUiObserver(&observer_);
  window_ = std::make_unique<TFormMain>();
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TestPages::cleanup() {
  TOpenDialog::SetChooser({});
  window_.reset();
  SetUiObserver(nullptr);
  dir_.reset();
}

bool TestPages::Choose(QPushButton* button, const QString& path) {
  bool asked = false;
  TOpenDialog::SetChooser([&](const TOpenDialog& dialog) -> std::optional<QString> {
    asked = true;
    dialogFilter_ = dialog.Filter;
    dialogDefaultExt_ = dialog.DefaultExt;
    dialogInitialDir_ = dialog.InitialDir;
    return path;
  });
  QTest::mouseClick(button, Qt::LeftButton);
  TOpenDialog::SetChooser({});
  return asked;
}

bool TestPages::ClickStart() {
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

QString TestPages::ChooseDirectory(QPushButton* button, const QString& subdirectory) {
  QString openedOn;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || !QTest::qWaitForWindowExposed(dialog))
      return;
    auto* list = dialog->findChild<TDirectoryListBox*>();
    QListWidgetItem* item = list ? list->FindEntry(FromQt(subdirectory)) : nullptr;
    if (item != nullptr) {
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

// Split page.

void TestPages::splitChoiceShowsFileAndKeepsOutputDir() {
  QVERIFY(QDir(dir_->path()).mkpath("video") && QDir(dir_->path()).mkpath("other"));
  const QString first = Path("video/holiday.avi");
  const QString second = Path("other/x.bin");
  QVERIFY(WriteFile(first, Pattern(1500000, 1)));
  QVERIFY(WriteFile(second, Pattern(1000, 2)));
  window_->MenuSplit->trigger();
  QVERIFY(!window_->ButtonOutputfileSplit->isEnabled());
  QVERIFY(WaitForState(false, false));

  QVERIFY(Choose(window_->ButtonInputFileSplit, first));
  QCOMPARE(dialogFilter_, QStringLiteral("All files|*.*"));
  QCOMPARE(dialogDefaultExt_, QString());
  QCOMPARE(dialogInitialDir_, QString());
  QCOMPARE(window_->EditInputFileSplit->text(), first);
  QCOMPARE(window_->EditInputFileSplitSize->text(), QStringLiteral("1464"));
  QCOMPARE(window_->EditOutputFileSplit->text(), first + ".001");
  QCOMPARE(Status(), QStringLiteral("OK"));
  QVERIFY(window_->ButtonOutputfileSplit->isEnabled());
  QVERIFY(WaitForState(true, false));

  // The directory of the first file stays the output directory.
  QVERIFY(Choose(window_->ButtonInputFileSplit, second));
  QCOMPARE(dialogInitialDir_, QString());
  QCOMPARE(window_->EditInputFileSplitSize->text(), QStringLiteral("0"));
  QCOMPARE(window_->EditOutputFileSplit->text(), Path("video/x.bin.001"));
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

  TypeSize("\b\b\b\b3");
  QVERIFY(ClickStart());
  QCOMPARE(ReadFile(Path("parts/src.bin.001")) + ReadFile(Path("parts/src.bin.002")), bytes);
  QVERIFY(!QFile::exists(Path("src.bin.001")));
}

void TestPages::splitSizeKeyFilter_data() {
  QTest::addColumn<bool>("selectAll");
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QString>("text");
  QTest::newRow("backspace and digits") << false << "\b\b7"
                                        << "147";
  QTest::newRow("letters, blanks, signs") << false << "\b\b\b\b1a2B -3+4.5"
                                          << "12345";
  // Ctrl+A would select the text, and the digit would replace it.
  QTest::newRow("control characters") << true << "5"
                                      << "14005";
}

void TestPages::splitSizeKeyFilter() {
  QFETCH(bool, selectAll);
  QFETCH(QString, keys);
  QFETCH(QString, text);
  window_->MenuSplit->trigger();
  QCOMPARE(window_->EditOutputFileSplitSize->text(), QStringLiteral("1400"));
  if (selectAll)
    QTest::keyClick(window_->EditOutputFileSplitSize, Qt::Key_A, Qt::ControlModifier);
  TypeSize(keys);
  QCOMPARE(window_->EditOutputFileSplitSize->text(), text);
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

  QCOMPARE(SizeOf(source + ".001"), 1433600);
  QCOMPARE(SizeOf(source + ".002"), 1433600);
  QCOMPARE(SizeOf(source + ".003"), 132800);
  QVERIFY(!QFile::exists(source + ".004"));
  QCOMPARE(ReadFile(source + ".001") + ReadFile(source + ".002") + ReadFile(source + ".003"),
           bytes);
  QCOMPARE(window_->EditOutputFileSplit->text(), source + ".003");
  QCOMPARE(Status(), QStringLiteral("Ready"));
  QCOMPARE(window_->RunningTask, tkNone);
  QVERIFY(WaitForState(true, false));
  QVERIFY(observer_.Errors.isEmpty() && observer_.Messages.isEmpty());
}

void TestPages::splitRefusesPartSize_data() {
  QTest::addColumn<QString>("size");
  QTest::addColumn<bool>("converts");
  QTest::newRow("empty") << "" << false;
  QTest::newRow("beyond 32 bits") << "2147483648" << false;
  QTest::newRow("zero") << "0" << true;
  QTest::newRow("zeros") << "000" << true;
}

void TestPages::splitRefusesPartSize() {
  QFETCH(QString, size);
  QFETCH(bool, converts);
  const QString source = Path("data.bin");
  QVERIFY(WriteFile(source, Pattern(4000, 5)));
  QVERIFY(WriteFile(source + ".001", "old"));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  TypeSize("\b\b\b\b" + size);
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
  QCOMPARE(Status(), QStringLiteral("OK"));
  QCOMPARE(window_->RunningTask, tkNone);
  QVERIFY(WaitForState(true, false));
}

void TestPages::splitAbortKeepsPartsWritten() {
  const QString source = Path("long.bin");
  const qint64 size = 256 << 20;
  QVERIFY(WriteSparse(source, size));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  TypeSize("\b\b\b\b1024");
  bool abortEnabled = false;
  TWhen abort([&] { return PastFirstPart(window_->EditOutputFileSplit); },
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
  while (QFile::exists(source + QStringLiteral(".%1").arg(parts + 1, 3, 10, QLatin1Char('0')))) {
    ++parts;
  }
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
  QTest::newRow("two parts") << QList<int>{1500000, 1500000} << false << "1464"
                             << "2929";
  QTest::newRow("small, name taken") << QList<int>{1000, 23} << true << "0"
                                     << "0";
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
    const QByteArray part = Pattern(sizes[i], static_cast<quint32>(10 + i));
    QVERIFY(WriteFile(base + QStringLiteral(".%1").arg(i + 1, 3, 10, QLatin1Char('0')), part));
    whole += part;
  }
  if (nameTaken)
    QVERIFY(WriteFile(base, "taken"));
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
  QCOMPARE(window_->EditInputFileJoin->text(), last);
  QCOMPARE(Status(), QStringLiteral("Ready"));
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
  QVERIFY(WriteFile(base + ".001", bytes.left(2048)));
  QVERIFY(WriteFile(base + ".002", bytes.mid(2048)));
  QVERIFY(WriteFile(base, "taken"));
  window_->MenuJoin->trigger();
  QVERIFY(Choose(window_->ButtonInputFileJoin, base + ".001"));
  QCOMPARE(window_->EditOutputFileJoin->text(), base + ".joined");

  // The dialog opens on the set's directory; in "out" the plain name is free.
  QCOMPARE(ChooseDirectory(window_->ButtonOutputFileJoin, Path("sets/out")), Path("sets"));
  QCOMPARE(window_->EditOutputFileJoin->text(), Path("sets/out/clip.mov"));
  QVERIFY(ClickStart());
  QCOMPARE(ReadFile(Path("sets/out/clip.mov")), bytes);
  QCOMPARE(ReadFile(base), QByteArray("taken"));
}

void TestPages::joinBeepsForOtherThanFirstPart() {
  const QString base = Path("set.bin");
  QVERIFY(WriteFile(base + ".001", Pattern(2000, 20)));
  QVERIFY(WriteFile(base + ".002", Pattern(2000, 21)));
  window_->MenuJoin->trigger();
  QVERIFY(Choose(window_->ButtonInputFileJoin, base + ".002"));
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
    return QDir(dir_->path())
        .entryList({".long.bin.fendro-partial-*"}, QDir::Files | QDir::Hidden)
        .size();
  };
  bool outputThere = false;
  TWhen abort([&] { return PastFirstPart(window_->EditInputFileJoin); },
              [&] {
                outputThere = temporaries() == 1 && !QFile::exists(base);
                ClickAbort();
              });
  QVERIFY(ClickStart());
  QVERIFY(abort.Done());
  QVERIFY(outputThere);
  QVERIFY(!QFile::exists(base));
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
  QVERIFY(QFile::remove(base + ".001"));
  QVERIFY(ClickStart());
  QCOMPARE(observer_.Beeps, QList<int>{kBeepSimple});
  QCOMPARE(observer_.Messages, QList<QString>{"splitfilename does not exist: " + base + ".001"});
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
  QTest::newRow("empty") << QByteArray() << "00000000"
                         << "0";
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
  QVERIFY(WriteFile(source, Pattern(2 * 1400 * 1024 + 100000, 40)));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  QVERIFY(ClickStart());
  QVERIFY(QFile::exists(source + ".003"));

  window_->MenuChecksum->trigger();
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, source));
  QVERIFY(ClickStart());
  const QString whole = window_->EditChecksum->text();
  QCOMPARE(whole.size(), 8);

  QVERIFY(Choose(window_->ButtonOpenFileChecksum, source + ".001"));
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
    QVERIFY(WriteSparse(base + ext, 64 << 20, ext));
  }
  window_->MenuChecksum->trigger();
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, base + ".001"));
  bool chooserUsable = true;
  TWhen abort([&] { return PastFirstPart(window_->EditInputFileChecksum); },
              [&] {
                chooserUsable = window_->ButtonOpenFileChecksum->isEnabled();
                ClickAbort();
              });
  QVERIFY(ClickStart());
  QVERIFY(abort.Done());
  QVERIFY(!chooserUsable);  // the selection cannot change under a run
  QCOMPARE(Status(), QStringLiteral("Aborted"));
  QCOMPARE(window_->EditChecksum->text(), QString());
  QVERIFY(window_->ButtonOpenFileChecksum->isEnabled());

  // Each later Start computes from the beginning, over the whole set.
  QVERIFY(ClickStart());
  QCOMPARE(Status(), QStringLiteral("Ready"));
  QCOMPARE(window_->EditInputFileChecksum->text(), base + ".003");
  const QString first = window_->EditChecksum->text();
  QCOMPARE(first.size(), 8);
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
  SystemCalls* previous = InstallSystemCalls(&calls);
  const bool started = ClickStart();
  InstallSystemCalls(previous);
  QVERIFY(started);
  QCOMPARE(observer_.Beeps, QList<int>{kBeepSimple});
  QCOMPARE(observer_.Messages,
           QList<QString>{"I/O error 5 (Input/output error): " + base + ".002"});
  QCOMPARE(window_->EditChecksum->text(), QString());
  QCOMPARE(Status(), QStringLiteral("Ready"));
}

// One task at a time.

void TestPages::secondStartDuringRunRefused() {
  const QString digits = Path("digits.txt");
  QVERIFY(WriteFile(digits, "123456789"));
  window_->MenuChecksum->trigger();
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, digits));

  const QString source = Path("long.bin");
  QVERIFY(WriteSparse(source, 64 << 20));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  TypeSize("\b\b\b\b1024");
  bool clicked = false;
  TTaskKind during = tkNone;
  TWhen second([&] { return PastFirstPart(window_->EditOutputFileSplit); },
               [&] {
                 // The split holds still while the user goes to the Checksum page.
                 window_->MenuChecksum->trigger();
                 if (!QTest::qWaitFor([&] { return window_->ButtonStart->isEnabled(); }))
                   return;
                 QTest::mouseClick(window_->ButtonStart, Qt::LeftButton);
                 clicked = true;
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
  QCOMPARE(SizeOf(source + ".064"), 1 << 20);
  QVERIFY(!QFile::exists(source + ".065"));
  QCOMPARE(window_->EditChecksum->text(), QString());
  QCOMPARE(window_->RunningTask, tkNone);
}

QTEST_MAIN(TestPages)
#include "test_pages.moc"
