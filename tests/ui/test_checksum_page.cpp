// The Checksum page driven as a user drives it: a file or a set chosen through the open-file
// dialog's seam, Start and Abort clicked, failures made through the system-call seam; the
// results read from the boxes, the list of parts and the status panel.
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

#include "PageHarness.h"
#include "ProgressText.h"
#ifndef _WIN32
#include "PosixFaults.h"
#endif

using namespace fendro;
using namespace fendro::test;

// Drives the Checksum page with real clicks on the main window and reads back what the page shows.
// A typical test writes its files, picks one through Choose, runs with ClickStart and compares the
// value box, the file box and the status. Some tests first cut a set on the Split page; others
// swap the system calls or hold a run midway to see what a failed or aborted run leaves behind.
// The rule that runs through them is that the value box stays empty unless the whole input was
// read.
class TestChecksumPage : public TPageTest {
  Q_OBJECT

 private slots:
  void checksumOfFile_data();
  void checksumOfFile();
  void checksumOfSetEqualsSource();
  void checksumAbortLeavesBoxEmpty();
  void checksumShowsReadFailure();
  void checksumShowsNoValueWhenALaterPartCannotBeOpened();
  void checksumCanBeCopied();
  void checksumListsPartsAgainstChecksumFile();
  void checksumOffersRepair();
};

// Rows for checksumOfFile. The kb column is the size in whole KiB, rounded down: 9 bytes show 0,
// and 3000000 / 1024 = 2929.7 shows 2929.
void TestChecksumPage::checksumOfFile_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("kb");
  QTest::newRow("digits 1 to 9") << QByteArray("123456789") << "8D9A31C3"
                                 << "0";
  QTest::newRow("abc") << QByteArray("abc") << "7D759DD6"
                       << "0";
  QTest::newRow("empty") << QByteArray() << "00000000"
                         << "0";
  // Zero bytes leave the value at zero whatever their number, so this long row and the empty one
  // both expect 00000000. The size box is what tells them apart.
  QTest::newRow("zeros") << QByteArray(3000000, '\0') << "00000000"
                         << "2929";
}

void TestChecksumPage::checksumOfFile() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, value);
  QFETCH(QString, kb);
  const QString path = Path("file.txt");
  QVERIFY(WriteFile(path, bytes));
  window_->MenuChecksum->trigger();
  QVERIFY(WaitForState(false, false));
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, path));
  // The second filter lists first parts alone, since a set is chosen by its .001 file. The initial
  // directory is still empty here because nothing has been chosen yet.
  QCOMPARE(dialogFilter_, QStringLiteral("All files|*.*|Split files|*.001"));
  QCOMPARE(dialogDefaultExt_, QString());
  QCOMPARE(dialogInitialDir_, QString());
  QCOMPARE(window_->EditInputFileChecksum->text(), path);
  QCOMPARE(window_->EditFileChecksumFileSize->text(), kb);
  QCOMPARE(window_->EditAmountOfChecksumFiles->text(), QStringLiteral("1"));
  QCOMPARE(Status(), QStringLiteral("OK"));

  QVERIFY(ClickStart());
  QCOMPARE(window_->EditChecksum->text(), value);
  // The status is OK after a choice and Ready after a finished run, so the two comparisons tell
  // the page's states apart.
  QCOMPARE(Status(), QStringLiteral("Ready"));
  QCOMPARE(window_->EditInputFileChecksum->text(), path);
  QVERIFY(WaitForState(true, false));

  // A new choice empties the result and opens where the last one was.
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, path));
  QCOMPARE(dialogInitialDir_, Folder());
  QCOMPARE(window_->EditChecksum->text(), QString());
}

void TestChecksumPage::checksumOfSetEqualsSource() {
  // Cut with the default part size through the Split page.
  const QString source = Path("cut.bin");
  // The size is 2967200 bytes: two parts of 1433600 and a rest of 100000. That gives the three
  // parts counted below, and 2967200 / 1024 rounds down to the 2897 in the size box.
  QVERIFY(WriteFile(source, Pattern(2 * 1400 * 1024 + 100000, 40)));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  QVERIFY(ClickStart());
  QVERIFY(QFile::exists(source + ".003"));

  window_->MenuChecksum->trigger();
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, source));
  QVERIFY(ClickStart());
  // The value of the uncut file is the reference. The set must give the same eight digits, which
  // holds only if the parts are read in order as one stream, with nothing restarted at a part's
  // edge.
  const QString whole = window_->EditChecksum->text();
  QCOMPARE(whole.size(), 8);

  QVERIFY(Choose(window_->ButtonOpenFileChecksum, source + ".001"));
  QCOMPARE(window_->EditFileChecksumFileSize->text(), QStringLiteral("2897"));
  QCOMPARE(window_->EditAmountOfChecksumFiles->text(), QStringLiteral("3"));
  QVERIFY(ClickStart());
  QCOMPARE(window_->EditChecksum->text(), whole);
  // The file box follows the part being read, so after a run over a set it names the last part and
  // not the chosen .001.
  QCOMPARE(window_->EditInputFileChecksum->text(), source + ".003");
  QCOMPARE(Status(), QStringLiteral("Ready"));
}

void TestChecksumPage::checksumAbortLeavesBoxEmpty() {
  const QString base = Path("long.bin");
  for (const char* ext : {".001", ".002", ".003"}) {
    // Three parts of 64 MiB make the run long enough to be caught in the middle, and sparse files
    // keep the disk use low.
    QVERIFY(WriteSparse(base + ext, 64 << 20, ext));
  }
  window_->MenuChecksum->trigger();
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, base + ".001"));
  bool chooserUsable = true;
  // The first function says when to step in, the second what to do then. Waiting until the first
  // part is done means a partial value exists at the abort, so the empty box below proves that it
  // was dropped. The hold must be set up before ClickStart, which comes back when the run is over.
  THoldRun abort([&] { return PastFirstPart(window_->Checksum->Progress); },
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
  // If the aborted run left anything in the register, this value would carry it while the next
  // run's would not, and the two would differ.
  const QString first = window_->EditChecksum->text();
  QCOMPARE(first.size(), 8);
  QVERIFY(ClickStart());
  QCOMPARE(window_->EditChecksum->text(), first);
}

void TestChecksumPage::checksumShowsReadFailure() {
#ifdef _WIN32
  QSKIP("made through the POSIX system-call seam");
#else
  const QString base = Path("bad.bin");
  // Different pattern numbers give the parts different contents while their sizes stay equal.
  QVERIFY(WriteFile(base + ".001", Pattern(5000, 50)));
  QVERIFY(WriteFile(base + ".002", Pattern(5000, 51)));
  QVERIFY(WriteFile(base + ".003", Pattern(5000, 52)));
  window_->MenuChecksum->trigger();
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, base + ".001"));
  // The middle part fails; the engine's own state tells only of the last part.
  TFailingReads calls(FromQt(base + ".002"));
  // The result of ClickStart is kept and checked after the old calls are back. A failing QVERIFY
  // returns at once, and returning earlier would leave the program pointing at a local object that
  // is gone.
  SystemCalls* previous = InstallSystemCalls(&calls);
  const bool started = ClickStart();
  InstallSystemCalls(previous);
  QVERIFY(started);
  // Comparing whole lists also shows that the failure is reported once, with a single beep and a
  // single message naming the part that failed.
  QCOMPARE(observer_.Beeps, QList<int>{kBeepSimple});
  QCOMPARE(observer_.Messages,
           QList<QString>{"I/O error 5 (Input/output error): " + base + ".002"});
  QCOMPARE(window_->EditChecksum->text(), QString());
  QCOMPARE(Status(), QStringLiteral("Ready"));
#endif
}

void TestChecksumPage::checksumShowsNoValueWhenALaterPartCannotBeOpened() {
#ifdef _WIN32
  QSKIP("made through the POSIX system-call seam");
#else
  const QString base = Path("locked.bin");
  QVERIFY(WriteFile(base + ".001", Pattern(5000, 60)));
  QVERIFY(WriteFile(base + ".002", Pattern(5000, 61)));
  window_->MenuChecksum->trigger();
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, base + ".001"));
  TRefusedOpen calls(FromQt(base + ".002"));
  // The swap comes after Choose, so the set is found with the normal calls and the refusal is met
  // during the run.
  SystemCalls* previous = InstallSystemCalls(&calls);
  ClickStart();
  InstallSystemCalls(previous);
  // A refused open arrives as an error box, unlike the failed read above, which arrives as a
  // message.
  QCOMPARE(observer_.Errors, QList<QString>{"File access denied: " + base + ".002"});
  // The first part alone was read: its register is no checksum of the set.
  QCOMPARE(window_->EditChecksum->text(), QString());
  QCOMPARE(window_->RunningTask, tkNone);
#endif
}

void TestChecksumPage::checksumCanBeCopied() {
  QVERIFY(WriteFile(Path("digits.txt"), "123456789"));
  window_->MenuChecksum->trigger();
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, Path("digits.txt")));
  QVERIFY(ClickStart());
  TEdit* box = window_->EditChecksum;
  QCOMPARE(box->text(), QStringLiteral("8D9A31C3"));
  QVERIFY(box->isEnabled() && box->isReadOnly());
  // Emptied first, so that text left by an earlier copy cannot pass for the result of this one.
  QApplication::clipboard()->clear();
  box->setFocus();
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("8D9A31C3"));
  QTest::keyClicks(box, "00");  // read-only: typing changes nothing
  QCOMPARE(box->text(), QStringLiteral("8D9A31C3"));
  // The caller owns the menu that createStandardContextMenu returns, hence the unique_ptr.
  const std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
  bool copy = false;
  for (const QAction* action : menu->actions())
    copy = copy || (action->text().remove('&').startsWith("Copy") && action->isEnabled());
  QVERIFY(copy);
}

void TestChecksumPage::checksumListsPartsAgainstChecksumFile() {
  const QString source = Path("cut.bin");
  QVERIFY(WriteFile(source, Pattern(3000, 101)));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  // With a part size of 1 the 3000 bytes come out as three parts, enough to have a bad one between
  // two good ones.
  window_->EditOutputFileSplitSize->setText(QStringLiteral("1"));
  QVERIFY(ClickStart());
  QVERIFY(WaitForState(true, false));
  // Changing one byte keeps the part's length, so the damage shows in its hash and not in its
  // size.
  QVERIFY(FlipByte(source + ".002", 17));

  window_->MenuChecksum->trigger();
  // Both ways of choosing must give the same list. The second round starts with the first round's
  // list on show, so the check after Choose proves that a new choice hides it.
  for (const QString& chosen : {source + ".001", source + ".sha256"}) {
    QVERIFY(Choose(window_->ButtonOpenFileChecksum, chosen));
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
    // The 234 bytes fit three lines of 78: 64 hex digits, two separating characters, the 11 of a
    // name such as cut.bin.001 and a line end. The set itself is 3000 / 1024 = 2.9 KiB.
    QCOMPARE(window_->LabelProgressChecksum->text(), read + ". 1 bad part of 3 parts");
    QCOMPARE(window_->EditChecksum->text().size(), 8);  // the 32-bit value as ever
  }
  // A file that is no part of a set shows no list.
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, source));
  QVERIFY(ClickStart());
  QVERIFY(WaitForState(true, false));
  QVERIFY(!window_->ListVerifyChecksum->isVisible());
}

void TestChecksumPage::checksumOffersRepair() {
  // Two spare parts, no checksum file: the spare parts alone tell the parts' states.
  const QString source = Path("cut.bin");
  QVERIFY(WriteFile(source, Pattern(5000, 9)));
  QVERIFY(SplitOnPage(source, 2, false));
  // Kept before the part is deleted, to compare the rebuilt file byte for byte at the end.
  const QByteArray third = ReadFile(source + ".003");
  QVERIFY(QFile::remove(source + ".003"));

  window_->MenuChecksum->trigger();
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, source + ".001"));
  QVERIFY(ClickStart());
  QVERIFY(WaitForState(true, false));
  QListWidget* list = window_->ListVerifyChecksum;
  QVERIFY(list->isVisible());
  // A lower bound, because just the first two lines are fixed here; any that follow are left open.
  QVERIFY(list->count() >= 2);
  QCOMPARE(list->item(0)->text(),
           QString::fromUtf8("\u2717 can be repaired: 1 bad part, 2 spare parts"));
  QCOMPARE(list->item(1)->text(),
           QString::fromUtf8("\u2717 cut.bin.003 is missing; it will be rebuilt from the spare "
                             "parts"));
  QPushButton* repair = window_->ButtonRepairChecksum;
  QVERIFY(repair->isVisible());
  // The checksum itself cannot be had with a part missing, and said so.
  QVERIFY(!observer_.Messages.isEmpty());
  // Cleared so that the later check for an empty list speaks of the repair alone.
  observer_.Messages.clear();

  // Held between its waits: the file choosers and Start refused, then aborted.
  bool chooserUsable = true;
  bool startUsable = true;
  // Stepping in after the first bytes are done makes this an abort of work under way, not of a
  // repair that had yet to begin.
  THoldRun abort([&] { return window_->Repairer->Progress.BytesDone > 0; },
                 [&] {
                   chooserUsable = window_->ButtonOpenFileChecksum->isEnabled();
                   startUsable = window_->ButtonStart->isEnabled();
                   ClickAbort();
                 },
                 THoldRun::TWaits::Workers);
  QTest::mouseClick(repair, Qt::LeftButton);
  QVERIFY(abort.Done());
  QVERIFY(!chooserUsable);
  QVERIFY(!startUsable);
  QCOMPARE(Status(), QStringLiteral("Aborted"));
  // An aborted repair must leave no partial .003, which could otherwise be taken for a good part.
  QVERIFY(!QFile::exists(source + ".003"));
  QVERIFY2(observer_.Messages.isEmpty(), qPrintable(observer_.Messages.join(";")));  // no failure

  // The same button works again straight after the abort, without a new choice or a new check of
  // the set.
  QTest::mouseClick(repair, Qt::LeftButton);
  QCOMPARE(Status(), QStringLiteral("Ready"));
  QCOMPARE(ReadFile(source + ".003"), third);
  QVERIFY(!repair->isVisible());
  QCOMPARE(list->item(0)->text(),
           QString::fromUtf8("\u2713 cut.bin.003: rebuilt from the spare parts"));
}

// QTEST_MAIN supplies main with a QApplication. The moc file has to be included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestChecksumPage)
#include "test_checksum_page.moc"
