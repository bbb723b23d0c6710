// The Split page driven as a user drives it: the file chosen through the open-file dialog's
// seam, the output directory through the real directory dialog, the size typed, Start and
// Abort clicked; the results read from the boxes, the status panel and disk.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>

#include "MPartSize.h"
#include "MProgressText.h"
#include "PageHarness.h"
#include "QtText.h"
#ifndef _WIN32
#include "PosixFaults.h"
#endif

using namespace fendro;
using namespace fendro::test;

class TestSplitPage : public TPageTest {
  Q_OBJECT

 private slots:
  void splitOutputFollowsFileUntilPicked();
  void splitOutputDirFromDirectoryDialog();
  void splitSizeKeyFilter_data();
  void splitSizeKeyFilter();
  void splitWritesParts();
  void splitReportsAFullDiskOnce();
  void splitRefusesPartSize_data();
  void splitRefusesPartSize();
  void splitSizeWithUnitReadAlike();
  void splitAbortDeletesPartsWritten();
  void splitChecksumFileSwitch();
  void splitSpareParts();
  void enterInSizeBoxStarts();
  void nameThatIsNotUtf8();
  void nameOutsideAscii();
};

void TestSplitPage::splitOutputFollowsFileUntilPicked() {
  QVERIFY(QDir(dir_->path()).mkpath("video") && QDir(dir_->path()).mkpath("other/parts"));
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

  // A file elsewhere takes the output directory along; the dialog opens where the last
  // file came from.
  QVERIFY(Choose(window_->ButtonInputFileSplit, second));
  QCOMPARE(dialogInitialDir_, Path("video/"));
  QCOMPARE(window_->EditInputFileSplitSize->text(), QStringLiteral("0"));
  QCOMPARE(window_->EditOutputFileSplit->text(), Path("other/x.bin.001"));

  // Once picked, the output directory stays.
  QCOMPARE(ChooseDirectory(window_->ButtonOutputfileSplit, Path("other/parts")), Path("other"));
  QVERIFY(Choose(window_->ButtonInputFileSplit, first));
  QCOMPARE(window_->EditOutputFileSplit->text(), Path("other/parts/holiday.avi.001"));
}

void TestSplitPage::splitOutputDirFromDirectoryDialog() {
  QVERIFY(QDir(dir_->path()).mkpath("parts"));
  const QString source = Path("src.bin");
  const QByteArray bytes = Pattern(5000, 3);
  QVERIFY(WriteFile(source, bytes));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));

  // The dialog opens on the splitter's directory.
  QCOMPARE(ChooseDirectory(window_->ButtonOutputfileSplit, Path("parts")), Dir());
  QCOMPARE(window_->EditOutputFileSplit->text(), Path("parts/src.bin.001"));

  TypeSize("\b\b\b\b3");
  QVERIFY(ClickStart());
  QCOMPARE(ReadFile(Path("parts/src.bin.001")) + ReadFile(Path("parts/src.bin.002")), bytes);
  QVERIFY(!QFile::exists(Path("src.bin.001")));
}

void TestSplitPage::splitSizeKeyFilter_data() {
  // Steps: "^X" is Ctrl+X, "end" the End key, anything else typed key by key.
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("clipboardAfter");
  QTest::newRow("backspace and digits") << "" << QStringList{"\b\b7"} << "147"
                                        << "";
  QTest::newRow("letters, blanks, signs") << "" << QStringList{"\b\b\b\b1a2B -3+4.5"} << "12345"
                                          << "";
  QTest::newRow("select all, then type") << "" << QStringList{"^A", "1000"} << "1000"
                                         << "";
  QTest::newRow("copy, paste") << "" << QStringList{"^A", "^C", "end", "^V"} << "14001400"
                               << "1400";
  QTest::newRow("cut") << "" << QStringList{"^A", "^X"} << ""
                       << "1400";
  QTest::newRow("paste of digits") << "77" << QStringList{"end", "^V"} << "140077"
                                   << "77";
  QTest::newRow("paste of other text refused") << "7a" << QStringList{"end", "^V"} << "1400"
                                               << "7a";
  QTest::newRow("undo") << "" << QStringList{"end", "5", "^Z"} << "1400"
                        << "";
  QTest::newRow("other control characters") << "" << QStringList{"^B", "^E", "5"} << "14005"
                                            << "";
}

void TestSplitPage::splitSizeKeyFilter() {
  QFETCH(QString, clipboard);
  QFETCH(QStringList, steps);
  QFETCH(QString, text);
  QFETCH(QString, clipboardAfter);
  QApplication::clipboard()->setText(clipboard);
  window_->MenuSplit->trigger();
  TEdit* box = window_->EditOutputFileSplitSize;
  QCOMPARE(box->text(), QStringLiteral("1400"));
  box->setFocus();
  for (const QString& step : steps) {
    if (step == "end") {
      QTest::keyClick(box, Qt::Key_End);
    } else if (step.startsWith('^')) {
      QTest::keyClick(box, static_cast<Qt::Key>(step.at(1).unicode()), Qt::ControlModifier);
    } else {
      TypeSize(step);
    }
  }
  QCOMPARE(box->text(), text);
  QCOMPARE(QApplication::clipboard()->text(), clipboardAfter);
}

void TestSplitPage::splitWritesParts() {
  const QString source = Path("data.bin");
  const QByteArray bytes = Pattern(3000000, 4);
  QVERIFY(WriteFile(source, bytes));
  // An older, longer set of the same name goes first.
  for (const char* old : {".001", ".002", ".003", ".004"})
    QVERIFY(WriteFile(source + old, "old"));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  // Said before Start, and not the parts it writes: what it deletes.
  QVERIFY2(window_->LabelPlanSplit->text().endsWith("; replaces an older set of 4 parts"),
           qPrintable(window_->LabelPlanSplit->text()));
  QVERIFY(ClickStart());

  QCOMPARE(SizeOf(source + ".001"), 1433600);
  QCOMPARE(SizeOf(source + ".002"), 1433600);
  QCOMPARE(SizeOf(source + ".003"), 132800);
  QVERIFY(!QFile::exists(source + ".004"));
  QCOMPARE(ReadFile(source + ".001") + ReadFile(source + ".002") + ReadFile(source + ".003"),
           bytes);
  // The box shows again what the next Start writes first; that Start replaces this set.
  QCOMPARE(window_->EditOutputFileSplit->text(), source + ".001");
  QVERIFY2(window_->LabelPlanSplit->text().endsWith("; replaces an older set of 3 parts"),
           qPrintable(window_->LabelPlanSplit->text()));
  QCOMPARE(Status(), QStringLiteral("Ready"));
  QCOMPARE(window_->RunningTask, tkNone);
  QVERIFY(WaitForState(true, false));
  QVERIFY(observer_.Errors.isEmpty() && observer_.Messages.isEmpty());
}

// The engine only records a full disk: the page says it, once, with a beep and the box, and
// its line keeps it; the parts written are gone.
void TestSplitPage::splitReportsAFullDiskOnce() {
#ifdef _WIN32
  QSKIP("made through the POSIX system-call seam");
#else
  const QString source = Path("data.bin");
  QVERIFY(WriteFile(source, Pattern(5000, 4)));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  window_->EditOutputFileSplitSize->setText(QStringLiteral("1"));
  TFullDisk calls(FromQt(source + ".002"));
  SystemCalls* previous = InstallSystemCalls(&calls);
  const bool started = ClickStart();
  InstallSystemCalls(previous);
  QVERIFY(started);
  const QString message =
      "Error: out of disk space: " + source + ".002; the 2 parts written were deleted";
  QCOMPARE(observer_.Beeps, QList<int>{kBeepSimple});
  QCOMPARE(observer_.Messages, QList<QString>{message});
  QVERIFY(observer_.Errors.isEmpty());
  QCOMPARE(window_->LabelProgressSplit->text(),
           "Failed: out of disk space: " + source + ".002; the 2 parts written were deleted");
  QVERIFY(!QFile::exists(source + ".001"));
  QVERIFY(!QFile::exists(source + ".002"));
  QCOMPARE(Status(), QStringLiteral("Failed"));
#endif
}

void TestSplitPage::splitRefusesPartSize_data() {
  QTest::addColumn<QString>("size");
  QTest::addColumn<bool>("converts");
  QTest::newRow("empty") << "" << false;
  QTest::newRow("beyond 32 bits") << "2147483648" << false;
  QTest::newRow("zero") << "0" << true;
  QTest::newRow("zeros") << "000" << true;
}

void TestSplitPage::splitRefusesPartSize() {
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

// A size with a unit, as fendro-cli takes one, put in the box past its key filter (as a text
// dropped on it): the plan line and Start read the box alike, so Start refuses it as the
// plan line does, and touches nothing.
void TestSplitPage::splitSizeWithUnitReadAlike() {
  const QString source = Path("data.bin");
  QVERIFY(WriteFile(source, Pattern(4000, 5)));
  QVERIFY(WriteFile(source + ".001", "old"));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  window_->EditOutputFileSplitSize->setText(QStringLiteral("10M"));
  const QString refusal =
      QStringLiteral("invalid part size '10M': the box takes kilobytes in digits");
  QCOMPARE(window_->LabelPlanSplit->text(), refusal);
  QVERIFY(ClickStart());

  QCOMPARE(observer_.Beeps, QList<int>{kBeepSimple});
  QCOMPARE(observer_.Messages, QList<QString>{refusal});
  QVERIFY(observer_.Errors.isEmpty());
  QCOMPARE(ReadFile(source + ".001"), QByteArray("old"));
  QVERIFY(!QFile::exists(source + ".002"));
  QCOMPARE(window_->RunningTask, tkNone);
  QVERIFY(WaitForState(true, false));
}

void TestSplitPage::splitAbortDeletesPartsWritten() {
  const QString source = Path("long.bin");
  const qint64 size = 256 << 20;
  QVERIFY(WriteSparse(source, size));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  TypeSize("\b\b\b\b1024");
  bool abortEnabled = false;
  THoldRun abort([&] { return PastFirstPart(window_->Splitter->Progress); },
                 [&] {
                   abortEnabled = window_->ButtonAbort->isEnabled();
                   ClickAbort();
                 });
  QVERIFY(ClickStart());

  QVERIFY(abort.Done());
  QVERIFY(abortEnabled);
  QCOMPARE(Status(), QStringLiteral("Aborted"));
  QCOMPARE(window_->RunningTask, tkNone);
  // The parts written so far are gone: they would join as a whole set. The line counts them.
  QVERIFY(!QFile::exists(source + ".001"));
  QVERIFY(!QFile::exists(source + ".002"));
  QVERIFY2(window_->LabelProgressSplit->text().endsWith("; the 2 parts written were deleted"),
           qPrintable(window_->LabelProgressSplit->text()));
  QCOMPARE(window_->EditOutputFileSplit->text(), source + ".001");
  QVERIFY(WaitForState(true, false));
}

void TestSplitPage::splitChecksumFileSwitch() {
  const QString source = Path("s.bin");
  QVERIFY(WriteFile(source, Pattern(3000, 100)));
  window_->MenuSplit->trigger();
  QVERIFY(window_->CheckBoxChecksumFile->isChecked());  // on by default
  QVERIFY(window_->CheckBoxChecksumFile->isVisible());
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  window_->EditOutputFileSplitSize->setText(QStringLiteral("1"));
  QVERIFY(ClickStart());
  QVERIFY(WaitForState(true, false));
  QCOMPARE(ReadFile(source + ".sha256").count('\n'), 3);
  // Turned off: the older set's file goes with it, no new one comes.
  QTest::mouseClick(window_->CheckBoxChecksumFile, Qt::LeftButton, {},
                    QPoint(8, window_->CheckBoxChecksumFile->height() / 2));
  QVERIFY(!window_->CheckBoxChecksumFile->isChecked());
  QVERIFY(ClickStart());
  QVERIFY(WaitForState(true, false));
  QVERIFY(QFile::exists(source + ".003"));
  QVERIFY(!QFile::exists(source + ".sha256"));
  // Remembered for the next session.
  window_.reset();
  window_ = std::make_unique<TFormMain>();
  QVERIFY(!window_->CheckBoxChecksumFile->isChecked());
}

void TestSplitPage::splitSpareParts() {
  const QString source = Path("s.bin");
  QVERIFY(WriteFile(source, Pattern(3000, 100)));
  window_->MenuSplit->trigger();
  QCOMPARE(window_->SpinEditSpareSplit->value(), 0);  // none by default
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  window_->EditOutputFileSplitSize->setText(QStringLiteral("1"));
  const QString plain = window_->LabelPlanSplit->text();
  window_->SpinEditSpareSplit->setValue(2);
  const QString planned = window_->LabelPlanSplit->text();
  QVERIFY(ClickStart());
  QVERIFY(WaitForState(true, false));
  // The set line tells the size the spare parts' files have.
  qint64 spareBytes = 0;
  for (const char* name : {".par2", ".vol0+1.par2", ".vol1+1.par2"}) {
    QVERIFY2(QFile::exists(source + name), name);
    spareBytes += SizeOf(source + name);
  }
  QCOMPARE(planned, plain + " + 2 spare parts (" + ToQt(FormatHumanSize(spareBytes)) + ")");
  // The end says so, and counts the set's bytes as written.
  QVERIFY2(window_->LabelProgressSplit->text().startsWith(
               QStringLiteral("3 parts + 2 spare parts, 2.9 KiB written to ")),
           qPrintable(window_->LabelProgressSplit->text()));
  // What PAR2 cannot protect is said before Start: 40 MB in parts of 1 KiB.
  const QString big = Path("big.bin");
  QVERIFY(WriteSparse(big, 40 * 1000 * 1000));
  QVERIFY(Choose(window_->ButtonInputFileSplit, big));
  window_->EditOutputFileSplitSize->setText(QStringLiteral("1"));
  QVERIFY2(window_->LabelWarningsSplit->text().contains(QStringLiteral("32768")),
           qPrintable(window_->LabelWarningsSplit->text()));
  // Remembered for the next session.
  window_.reset();
  window_ = std::make_unique<TFormMain>();
  QCOMPARE(window_->SpinEditSpareSplit->value(), 2);
}

void TestSplitPage::enterInSizeBoxStarts() {
  const QString source = Path("src.bin");
  QVERIFY(WriteFile(source, Pattern(3000, 95)));
  window_->MenuSplit->trigger();
  QVERIFY(WaitTicks(window_->Timer1, 1));  // Start set by the timer: disabled, Enter does nothing
  QTest::keyClick(window_->EditOutputFileSplitSize, Qt::Key_Return);
  QVERIFY(observer_.Beeps.isEmpty() && observer_.Messages.isEmpty() && observer_.Errors.isEmpty());
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  QVERIFY(WaitForState(true, false));
  TypeSize("\b\b\b\b2");
  QTest::keyClick(window_->EditOutputFileSplitSize, Qt::Key_Return);
  QCOMPARE(SizeOf(source + ".001"), 2048);
  QCOMPARE(SizeOf(source + ".002"), 952);
  QCOMPARE(window_->EditOutputFileSplitSize->text(), QStringLiteral("2"));
}

// A name whose bytes are not UTF-8 is chosen, dropped, shown and split under its own bytes.
void TestSplitPage::nameThatIsNotUtf8() {
#ifdef _WIN32
  QSKIP("Windows names are UTF-16, never bytes outside an encoding");
#else
  const std::string name = FromQt(dir_->path()) + "/caf\xe9 \xff.bin";
  const QByteArray bytes = Pattern(1500, 96);
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  QVERIFY(fd >= 0);
  QCOMPARE(::write(fd, bytes.constData(), 1500), ssize_t{1500});
  ::close(fd);
  const QString shown = ToQt(name);
  QCOMPARE(FromQt(shown), name);

  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, shown));
  QCOMPARE(window_->EditInputFileSplit->text(), shown);
  TypeSize("\b\b\b\b1");
  QVERIFY(ClickStart());
  struct stat info {};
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
  QCOMPARE(FromQt(window_->EditInputFileChecksum->text()), name);
  QCOMPARE(window_->EditAmountOfChecksumFiles->text(), QStringLiteral("1"));
  QVERIFY(ClickStart());
  QCOMPARE(window_->EditChecksum->text().size(), 8);
  QVERIFY(observer_.Errors.isEmpty() && observer_.Messages.isEmpty());
#endif
}

void TestSplitPage::nameOutsideAscii() {
  // Latin, the euro sign, CJK, and a character beyond the BMP (a surrogate pair in UTF-16).
  const QString name = Path(QStringLiteral("caf\u00e9 \u20ac \u65e5\u672c %1.bin")
                                .arg(QString::fromUcs4(U"\U0001F600", 1)));
  QVERIFY(WriteFile(name, Pattern(1500, 97)));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, name));
  QCOMPARE(window_->EditInputFileSplit->text(), name);
  TypeSize("\b\b\b\b1");
  QVERIFY(ClickStart());
  QCOMPARE(SizeOf(name + ".001"), 1024);
  QCOMPARE(SizeOf(name + ".002"), 476);
  QCOMPARE(ReadFile(name + ".001") + ReadFile(name + ".002"), Pattern(1500, 97));

  // Dropped from a file manager (Explorer: file:///C:/...).
  window_->MenuChecksum->trigger();
  QVERIFY(DropOn(window_.get(), window_->TabChecksum, window_->TabChecksum->rect().center(),
                 QUrl::fromLocalFile(name + ".001")));
  QCOMPARE(window_->EditInputFileChecksum->text(), name + ".001");
  QCOMPARE(window_->EditAmountOfChecksumFiles->text(), QStringLiteral("2"));
  QVERIFY(ClickStart());
  QCOMPARE(window_->EditChecksum->text().size(), 8);
  QVERIFY(observer_.Errors.isEmpty() && observer_.Messages.isEmpty());
}

QTEST_MAIN(TestSplitPage)
#include "test_split_page.moc"
