// The Join page driven as a user drives it: the set chosen through the open-file dialog's
// seam, the output directory through the real directory dialog, Start and Abort clicked; the
// results read from the boxes, the status panel and disk.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>

#include "MProgressText.h"
#include "PageHarness.h"

using namespace fendro;
using namespace fendro::test;

// Puts sets of numbered parts on disk, written directly or cut by the Split page, and checks what
// the Join page makes of them at two moments: when a part is chosen and when Start runs. Choosing
// analyses the set and fills in the output name, sizes, part count and labels. Tests that remove
// or add a part after that leave the change for the run itself to meet. Pages, folder and the
// recorded beeps and messages come from the base class, and bytes read back from disk settle
// whether a join was right.
class TestJoinPage : public TPageTest {
  Q_OBJECT

 private slots:
  // Qt Test pairs a slot with the one of the same name ending in _data: that one fills the table,
  // then the test body runs once for each row.
  void joinAnalysesAndJoins_data();
  void joinAnalysesAndJoins();
  void joinOutputDirFromDirectoryDialog();
  void joinBeepsForOtherThanFirstPart();
  void joinAbortDeletesOutput();
  void joinShowsErrorState();
  void joinStopsAtDamagedPart();
  void joinNamesAPartLeftOut();
  void joinRebuildsFromSpareParts();
  void joinInPlaceDeletesTheParts();
};

void TestJoinPage::joinAnalysesAndJoins_data() {
  QTest::addColumn<QList<int>>("sizes");
  QTest::addColumn<bool>("nameTaken");
  QTest::addColumn<QString>("firstKb");
  QTest::addColumn<QString>("totalKb");
  // Sizes are shown in whole units of 1024 bytes, rounded down: 1500000 / 1024 = 1464.8 gives
  // 1464. The total is rounded from the byte sum, 3000000 / 1024 = 2929.7, so it is 2929 and not
  // 1464 + 1464 = 2928.
  QTest::newRow("two parts") << QList<int>{1500000, 1500000} << false << "1464"
                             << "2929";
  // 1000 + 23 = 1023 bytes, one short of a full unit, so the total still reads 0.
  QTest::newRow("small, name taken") << QList<int>{1000, 23} << true << "0"
                                     << "0";
  QTest::newRow("lone first part") << QList<int>{4096} << false << "4"
                                   << "4";
}

// Takes one set through choosing, joining and choosing again, since the output name and the
// "replaces" label depend on whether the page has just written that output itself.
void TestJoinPage::joinAnalysesAndJoins() {
  QFETCH(QList<int>, sizes);
  QFETCH(bool, nameTaken);
  QFETCH(QString, firstKb);
  QFETCH(QString, totalKb);
  const QString base = Path("movie.avi");
  QByteArray whole;
  for (int i = 0; i < sizes.size(); ++i) {
    // The second argument changes with the part (10, 11), so parts of equal size are not asked for
    // with equal arguments; whole collects them in part order as the expected output.
    const QByteArray part = Pattern(sizes[i], static_cast<quint32>(10 + i));
    QVERIFY(WriteFile(PartPath(base, i + 1), part));
    whole += part;
  }
  // Must exist before the part is chosen, because the output name is settled at that point: with
  // movie.avi taken, the page proposes movie.avi.joined.
  if (nameTaken)
    QVERIFY(WriteFile(base, "taken"));
  const QString output = nameTaken ? base + ".joined" : base;

  window_->MenuJoin->trigger();
  QVERIFY(WaitForState(false, false));
  QVERIFY(Choose(window_->ButtonInputFileJoin, base + ".001"));
  QCOMPARE(dialogFilter_, QStringLiteral("split files|*.001"));
  QCOMPARE(dialogDefaultExt_, QStringLiteral("*.001"));
  // Empty because nothing has been chosen yet; after the join the same field holds the folder.
  QCOMPARE(dialogInitialDir_, QString());
  QCOMPARE(window_->EditInputFileJoin->text(), base + ".001");
  QCOMPARE(window_->EditOutputFileJoin->text(), output);
  QCOMPARE(window_->EditInputFileJoinSize->text(), firstKb);
  QCOMPARE(window_->EditOutputFileJoinSize->text(), totalKb);
  QCOMPARE(window_->EditInputFilesCount->text(), QString::number(sizes.size()));
  QCOMPARE(Status(), QStringLiteral("OK"));
  QVERIFY(window_->ButtonOutputFileJoin->isEnabled());

  // Empty even in the row where the plain name is taken: the .joined name avoids that file, so
  // nothing is replaced.
  QCOMPARE(window_->LabelReplacesJoin->text(), QString());
  QVERIFY(ClickStart());
  QCOMPARE(ReadFile(output), whole);
  // The boxes show again what the next Start joins; that Start replaces this output.
  QCOMPARE(window_->EditInputFileJoin->text(), base + ".001");
  QCOMPARE(window_->EditOutputFileJoin->text(), output);
  QCOMPARE(window_->LabelReplacesJoin->text(),
           "replaces " + QFileInfo(output).fileName() + " from the last join");
  QCOMPARE(Status(), QStringLiteral("Ready"));
  QVERIFY(observer_.Messages.isEmpty() && observer_.Beeps.isEmpty());
  QVERIFY(WaitForState(true, false));

  // The next dialog starts where the join wrote; the set chosen again is joined under a
  // name of its own, which replaces nothing.
  QVERIFY(Choose(window_->ButtonInputFileJoin, base + ".001"));
  QCOMPARE(dialogInitialDir_, Folder());
  QCOMPARE(window_->LabelReplacesJoin->text(), QString());
}

// The output name is worked out again for the folder picked: "taken" blocks clip.mov in sets,
// giving clip.mov.joined there, while sets/out has no such file and gets the plain name.
void TestJoinPage::joinOutputDirFromDirectoryDialog() {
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
  // The file that held the plain name in the set's own folder keeps its content.
  QCOMPARE(ReadFile(base), QByteArray("taken"));
}

// Choosing .002 is refused with a single beep although .001 lies beside it: the page does not move
// to the first part by itself, and its boxes stay empty.
void TestJoinPage::joinBeepsForOtherThanFirstPart() {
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

void TestJoinPage::joinAbortDeletesOutput() {
  const QString base = Path("long.bin");
  // Four sparse parts of 64 MiB each, 256 MiB in all, keep the join busy long enough to be stopped
  // midway without the test writing that much data.
  for (const char* ext : {".001", ".002", ".003", ".004"}) {
    QVERIFY(WriteSparse(base + ext, 64 << 20));
  }
  window_->MenuJoin->trigger();
  QVERIFY(Choose(window_->ButtonInputFileJoin, base + ".001"));
  // The join writes a hidden temporary file, renamed only when it is complete.
  const auto temporaries = [&] {
    // The name starts with a dot, so entryList leaves it out unless QDir::Hidden is given. The
    // folder is read anew at each call, which lets the same lambda count during the run and after
    // it.
    return QDir(dir_->path())
        .entryList({".long.bin.fendro-partial-*"}, QDir::Files | QDir::Hidden)
        .size();
  };
  // Starts false, so the check below also fails if the action during the run never took place.
  bool outputThere = false;
  // Set up before Start, because the run is already over when ClickStart returns.
  THoldRun abort([&] { return PastFirstPart(window_->Joiner->Progress); },
                 [&] {
                   // Sampled before the abort is clicked, since aborting removes the temporary
                   // file. At this moment there is one temporary and nothing yet under the final
                   // name.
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

void TestJoinPage::joinShowsErrorState() {
  const QString base = Path("gone.bin");
  QVERIFY(WriteFile(base + ".001", Pattern(3000, 30)));
  window_->MenuJoin->trigger();
  QVERIFY(Choose(window_->ButtonInputFileJoin, base + ".001"));
  // Removed after the analysis accepted it, so the failure comes from the run and not from
  // choosing the file.
  QVERIFY(QFile::remove(base + ".001"));
  QVERIFY(ClickStart());
  QCOMPARE(observer_.Beeps, QList<int>{kBeepSimple});
  QCOMPARE(observer_.Messages, QList<QString>{"splitfilename does not exist: " + base + ".001"});
  QCOMPARE(Status(), QStringLiteral("Failed"));
  QVERIFY(!QFile::exists(base));
  QCOMPARE(window_->RunningTask, tkNone);
}

void TestJoinPage::joinStopsAtDamagedPart() {
  QVERIFY(QDir(dir_->path()).mkpath("set") && QDir(dir_->path()).mkpath("out"));
  const QString base = Path("set/j.bin");
  QVERIFY(WriteFile(base, Pattern(5000, 102)));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, base));
  window_->EditOutputFileSplitSize->setText(QStringLiteral("1"));
  QVERIFY(ClickStart());
  QVERIFY(WaitForState(true, false));
  // Frees the plain name for the join's output, and makes the later check that j.bin does not
  // exist meaningful.
  QVERIFY(QFile::remove(base));
  // The split at 1024 bytes gives four full parts and one of 5000 - 4096 = 904. Damaging the
  // fourth means three good parts are joined before the run stops.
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
  // Counting hidden files too shows that the stopped join left no temporary file behind, and that
  // it deleted none of the parts.
  QCOMPARE(QDir(Path("set")).entryList(QDir::Files | QDir::Hidden).size(), 6);  // 5 parts + list
  QVERIFY(!QFile::exists(base));

  // A set without a checksum file says so at analysis.
  QVERIFY(QFile::remove(base + ".sha256"));
  // Choosing the same part again repeats the analysis, which is what renews the label.
  QVERIFY(Choose(window_->ButtonInputFileJoin, base + ".001"));
  QCOMPARE(window_->LabelChecksumFileJoin->text(),
           QStringLiteral("No checksum file: the parts are joined unchecked"));
}

// A part that appears after the analysis is not joined, and the end-of-run line says so, as
// fendro-cli's note does; the run is no failure.
void TestJoinPage::joinNamesAPartLeftOut() {
  const QString base = Path("movie.avi");
  QVERIFY(WriteFile(PartPath(base, 1), Pattern(3000, 1)));
  QVERIFY(WriteFile(PartPath(base, 2), Pattern(100, 2)));
  window_->MenuJoin->trigger();
  QVERIFY(WaitForState(false, false));
  QVERIFY(Choose(window_->ButtonInputFileJoin, base + ".001"));
  // The count is fixed here at two; the third part is written only afterwards.
  QCOMPARE(window_->EditInputFilesCount->text(), QStringLiteral("2"));
  QVERIFY(WriteFile(PartPath(base, 3), "late"));

  QVERIFY(ClickStart());
  QCOMPARE(ReadFile(base), Pattern(3000, 1) + Pattern(100, 2));
  // The note comes last on the line, after "; ", so the text before it may vary without failing
  // the test.
  QVERIFY2(window_->LabelProgressJoin->text().endsWith("; " + PartPath(base, 3) +
                                                       " follows the set and was not joined"),
           qPrintable(window_->LabelProgressJoin->text()));
  QCOMPARE(Status(), QStringLiteral("Ready"));
  QVERIFY(observer_.Messages.isEmpty() && observer_.Beeps.isEmpty());
}

void TestJoinPage::joinRebuildsFromSpareParts() {
  const QString source = Path("cut.bin");
  const QByteArray bytes = Pattern(5000, 7);
  QVERIFY(WriteFile(source, bytes));
  QVERIFY(SplitOnPage(source, 1));
  // Kept before the part is deleted, to compare with the rebuilt one. The join must put the
  // missing part back on disk as well as use it for the output.
  const QByteArray third = ReadFile(source + ".003");
  QVERIFY(QFile::remove(source + ".003"));
  QVERIFY(QFile::remove(source));

  window_->MenuJoin->trigger();
  QVERIFY(Choose(window_->ButtonInputFileJoin, source + ".001"));
  QCOMPARE(window_->LabelSpareJoin->text(),
           QStringLiteral("cut.bin.003 is missing; it will be rebuilt from the spare parts"));
  QCOMPARE(Status(), QStringLiteral("OK"));  // no error: Start may be pressed
  QVERIFY(ClickStart());
  QCOMPARE(Status(), QStringLiteral("Ready"));
  QCOMPARE(ReadFile(source), bytes);
  QCOMPARE(ReadFile(source + ".003"), third);
}

void TestJoinPage::joinInPlaceDeletesTheParts() {
  QVERIFY(QDir(dir_->path()).mkpath("set/out"));
  const QString base = Path("set/p.bin");
  const QByteArray bytes = Pattern(5000, 103);
  QVERIFY(WriteFile(base, bytes));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, base));
  window_->EditOutputFileSplitSize->setText(QStringLiteral("2"));
  QVERIFY(ClickStart());
  QVERIFY(WaitForState(true, false));
  QVERIFY(QFile::remove(base));

  window_->MenuJoin->trigger();
  QVERIFY(Choose(window_->ButtonInputFileJoin, base + ".001"));
  // Offered, off by default, with what it saves; the output folder picked does not apply.
  QVERIFY(window_->CheckBoxInPlaceJoin->isEnabled());
  QVERIFY(!window_->CheckBoxInPlaceJoin->isChecked());
  // The saving is the whole set: 5000 / 1024 = 4.88, shown as 4.9.
  const QString saving =
      QStringLiteral("deletes each part once joined: saves 4.9 KiB of free space");
  QCOMPARE(window_->CheckBoxInPlaceJoin->toolTip(), saving);
  QCOMPARE(window_->LabelReplacesJoin->text(), QString());
  QCOMPARE(ChooseDirectory(window_->ButtonOutputFileJoin, Path("set/out")), Path("set"));
  QCOMPARE(window_->EditOutputFileJoin->text(), Path("set/out/p.bin"));
  // Ticked after the other folder was picked, to show that joining in place overrides that choice
  // and moves the output back beside the parts.
  window_->CheckBoxInPlaceJoin->setChecked(true);
  QCOMPARE(window_->EditOutputFileJoin->text(), base);
  QCOMPARE(window_->LabelReplacesJoin->text(), saving);
  QVERIFY(ClickStart());
  QCOMPARE(ReadFile(base), bytes);
  // The parts are gone, no hidden temporary is left, and the checksum file stays. The comparison
  // relies on entryList sorting by name.
  QCOMPARE(QDir(Path("set")).entryList(QDir::Files | QDir::Hidden),
           (QStringList{"p.bin", "p.bin.sha256"}));
  QVERIFY(QDir(Path("set/out")).isEmpty());
  QVERIFY(observer_.Messages.isEmpty());

  // Without a checksum file it is not offered.
  window_->MenuSplit->trigger();
  // A new base name leaves p.bin.sha256 without a matching set, so q.bin.001 is analysed as a set
  // with no checksum file.
  QVERIFY(QFile::rename(base, Path("set/q.bin")));
  QVERIFY(WriteFile(Path("set/q.bin.001"), bytes));
  window_->MenuJoin->trigger();
  QVERIFY(Choose(window_->ButtonInputFileJoin, Path("set/q.bin.001")));
  QVERIFY(!window_->CheckBoxInPlaceJoin->isEnabled());
  QCOMPARE(window_->CheckBoxInPlaceJoin->toolTip(),
           QStringLiteral("Needs a checksum file that matches the set"));
}

// Expands to a main that creates the application object and runs the slots. The moc file is
// included below because a Q_OBJECT class declared in a .cpp needs its generated code in the same
// translation unit.
QTEST_MAIN(TestJoinPage)
#include "test_join_page.moc"
