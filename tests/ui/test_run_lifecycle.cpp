// A task's life on any page, from the file taken to the end of its run: the analysis, Start
// refused, one task at a time, the progress while a run is held, a close request during it,
// the end state, files dropped and places remembered.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <optional>

#include "MProgressText.h"
#include "PageHarness.h"
#ifndef _WIN32
#include "PosixFaults.h"
#endif

using namespace fendro;
using namespace fendro::test;

class TestRunLifecycle : public TPageTest {
  Q_OBJECT

 private:
  // The task's page shown, with base chosen: the file to split, or the first of its three
  // parts of 1 MiB but the last. False when a file or the choice failed.
  bool TakeSetOf(int task, const QString& base, const QByteArray& bytes);
  QLabel* LineOf(int task) const {
    return task == tkSplit  ? window_->LabelProgressSplit
           : task == tkJoin ? window_->LabelProgressJoin
                            : window_->LabelProgressChecksum;
  }
  const TProgressInfo& ProgressOf(int task) const {
    return task == tkSplit  ? window_->Splitter->Progress
           : task == tkJoin ? window_->Joiner->Progress
                            : window_->Checksum->Progress;
  }
  // One row for each of the three runs.
  static void TaskRows() {
    QTest::addColumn<int>("task");
    QTest::newRow("split") << int(tkSplit);
    QTest::newRow("join") << int(tkJoin);
    QTest::newRow("checksum") << int(tkChecksum);
  }
  QProgressBar* BarOf(int task) const {
    return task == tkSplit  ? window_->ProgressBarSplit
           : task == tkJoin ? window_->ProgressBarJoin
                            : window_->ProgressBarChecksum;
  }

 private slots:
  void gapReportedAtAnalysis_data();
  void gapReportedAtAnalysis();
  void startWithVanishedOutputDirFails();
  void secondStartDuringRunRefused();
  void choosersRefusedDuringAnyRun_data();
  void choosersRefusedDuringAnyRun();
  void progressDuringRunAndClosingFromMain_data();
  void progressDuringRunAndClosingFromMain();
  void progressUpdatesLayOutNothing_data();
  void progressUpdatesLayOutNothing();
  void endStateAfterRun_data();
  void endStateAfterRun();
  void endStateAfterFailureOrAbort_data();
  void endStateAfterFailureOrAbort();
  void dropOnPageAndOnMain_data();
  void dropOnPageAndOnMain();
  void placesRememberedAcrossSessions();
  void dialogsOfferTheLastRunsOutput();
};

bool TestRunLifecycle::TakeSetOf(int task, const QString& base, const QByteArray& bytes) {
  if (task == tkSplit) {
    window_->MenuSplit->trigger();
    if (!WriteFile(base, bytes) || !Choose(window_->ButtonInputFileSplit, base))
      return false;
    TypeSize("\b\b\b\b1024");
    return true;
  }
  for (int part = 0; part < 3; ++part) {
    if (!WriteFile(base + QStringLiteral(".00%1").arg(part + 1), bytes.mid(part << 20, 1 << 20)))
      return false;
  }
  (task == tkJoin ? window_->MenuJoin : window_->MenuChecksum)->trigger();
  return Choose(task == tkJoin ? window_->ButtonInputFileJoin : window_->ButtonOpenFileChecksum,
                base + ".001");
}

void TestRunLifecycle::gapReportedAtAnalysis_data() {
  QTest::addColumn<bool>("join");
  QTest::newRow("join") << true;
  QTest::newRow("checksum") << false;
}

// Part 3 of 4 is missing: the page says so when the set is chosen, not after Start, and
// shows no counts of the parts before the gap as if they were the set's.
void TestRunLifecycle::gapReportedAtAnalysis() {
  QFETCH(bool, join);
  const QString base = Path("gap.bin");
  for (const char* ext : {".001", ".002", ".004"})
    QVERIFY(WriteFile(base + ext, Pattern(2048, 97)));
  (join ? window_->MenuJoin : window_->MenuChecksum)->trigger();
  QVERIFY(
      Choose(join ? window_->ButtonInputFileJoin : window_->ButtonOpenFileChecksum, base + ".001"));
  const TErrorState& engine =
      join ? static_cast<const TErrorState&>(*window_->Joiner) : *window_->Checksum;
  QVERIFY(engine.HasError);
  const QString message = ToQt(engine.ErrorMessage);
  QVERIFY2(message.contains(base + ".003"), qPrintable(message));
  QCOMPARE(observer_.Beeps, QList<int>{kBeepSimple});
  QCOMPARE(observer_.Messages, QList<QString>{message});
  QCOMPARE((join ? window_->LabelProgressJoin : window_->LabelProgressChecksum)->text(), message);
  QCOMPARE(Status(), QStringLiteral("Incomplete"));
  QCOMPARE(window_->StatusPanel->palette().color(QPalette::Window), QColor(210, 0, 0));
  QCOMPARE(window_->RunningTask, tkNone);
  QVERIFY(WaitForState(false, false));  // Start stays disabled
  for (const TEdit* count :
       join ? QList<TEdit*>{window_->EditInputFilesCount, window_->EditOutputFileJoinSize}
            : QList<TEdit*>{window_->EditAmountOfChecksumFiles, window_->EditFileChecksumFileSize})
    QCOMPARE(count->text(), QString());
  // The page says it again when it is shown again.
  window_->MenuAbout->trigger();
  (join ? window_->MenuJoin : window_->MenuChecksum)->trigger();
  QCOMPARE(Status(), QStringLiteral("Incomplete"));

  // A whole set chosen next clears the word.
  QVERIFY(WriteFile(base + ".003", Pattern(2048, 98)));
  QVERIFY(
      Choose(join ? window_->ButtonInputFileJoin : window_->ButtonOpenFileChecksum, base + ".001"));
  QVERIFY((join ? window_->LabelProgressJoin : window_->LabelProgressChecksum)->text().isEmpty());
  QCOMPARE(observer_.Messages.size(), 1);
  QCOMPARE(Status(), QStringLiteral("OK"));
  QCOMPARE(window_->StatusPanel->palette().color(QPalette::Window), QColor(0, 255, 255));
  QVERIFY(WaitForState(true, false));
}

void TestRunLifecycle::startWithVanishedOutputDirFails() {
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
  QVERIFY(QDir(Path("out")).removeRecursively());

  for (QAction* page : {window_->MenuSplit, window_->MenuJoin}) {
    page->trigger();
    observer_ = TUiObserver{};
    QVERIFY(ClickStart());
    QCOMPARE(observer_.Beeps, QList<int>{kBeepSimple});
    QCOMPARE(observer_.Messages,
             QList<QString>{"The output directory " + Path("out/") + " does not exist"});
    QCOMPARE(window_->RunningTask, tkNone);
    QCOMPARE(Status(), QStringLiteral("Ready"));
  }
  QVERIFY(!QFile::exists(Path("out")));
}

// One task at a time: during a split, Start on the Checksum page is disabled and says what
// it waits for, and a click on it starts nothing.
void TestRunLifecycle::secondStartDuringRunRefused() {
  const QString digits = Path("digits.txt");
  QVERIFY(WriteFile(digits, "123456789"));
  window_->MenuChecksum->trigger();
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, digits));
  QVERIFY(WaitForState(true, false));

  const QString source = Path("long.bin");
  QVERIFY(WriteSparse(source, 64 << 20));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  TypeSize("\b\b\b\b1024");
  bool waited = false;
  QString tip;
  THoldRun second([&] { return PastFirstPart(window_->Splitter->Progress); },
                  [&] {
                    // The split holds still while the user goes to the Checksum page.
                    window_->MenuChecksum->trigger();
                    waited = WaitForState(false, false);
                    tip = window_->ButtonStart->toolTip();
                    QTest::mouseClick(window_->ButtonStart, Qt::LeftButton);
                    window_->MenuSplit->trigger();
                  });
  QVERIFY(ClickStart());
  QVERIFY(second.Done());
  QVERIFY(waited);
  QCOMPARE(tip, QStringLiteral("Wait until the split has finished"));
  // The split ran to its end undisturbed; the checksum never ran.
  QCOMPARE(Status(), QStringLiteral("Ready"));
  QCOMPARE(SizeOf(source + ".064"), 1 << 20);
  QVERIFY(!QFile::exists(source + ".065"));
  QCOMPARE(window_->EditChecksum->text(), QString());
  QCOMPARE(window_->RunningTask, tkNone);
  // Once it has, the Checksum page's Start is there again.
  window_->MenuChecksum->trigger();
  QVERIFY(WaitForState(true, false));
  QCOMPARE(window_->ButtonStart->toolTip(), QString());
}

void TestRunLifecycle::choosersRefusedDuringAnyRun_data() {
  TaskRows();
}

// While any run goes on, no page takes another file or directory: a run keeps the selection
// it started with, and a page's boxes keep telling what its engine holds. Afterwards every
// page takes files again.
void TestRunLifecycle::choosersRefusedDuringAnyRun() {
  QFETCH(int, task);
  QVERIFY(QDir(dir_->path()).mkpath("out"));
  const QString source = Path("a.bin");
  const QString set = Path("s.bin");
  QVERIFY(WriteSparse(source, 4 << 20));
  for (int part = 1; part <= 4; ++part)
    QVERIFY(WriteSparse(PartPath(set, part), 1 << 20));
  QVERIFY(WriteFile(Path("other.bin"), "other"));
  QVERIFY(WriteFile(Path("other.bin.001"), "other"));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, source));
  TypeSize("\b\b\b\b1024");
  window_->MenuJoin->trigger();
  QVERIFY(Choose(window_->ButtonInputFileJoin, set + ".001"));
  window_->MenuChecksum->trigger();
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, set + ".001"));
  const std::string splitFile = window_->Splitter->FileName;
  const std::string splitOutput = window_->Splitter->OutputDir;
  const std::string joinSet = window_->Joiner->SplitFileName;
  const std::string joinOutput = window_->Joiner->OutputDir;
  const std::string checksumFile = window_->Checksum->FileName;
  const TProgressInfo& progress = ProgressOf(task);
  (task == tkSplit  ? window_->MenuSplit
   : task == tkJoin ? window_->MenuJoin
                    : window_->MenuChecksum)
      ->trigger();

  const struct {
    QAction* page;
    QPushButton* file;
    QPushButton* directory;  // none on the Checksum page
  } pages[] = {{window_->MenuSplit, window_->ButtonInputFileSplit, window_->ButtonOutputfileSplit},
               {window_->MenuJoin, window_->ButtonInputFileJoin, window_->ButtonOutputFileJoin},
               {window_->MenuChecksum, window_->ButtonOpenFileChecksum, nullptr}};
  QStringList taken;  // what a page took, or would have
  THoldRun hold(
      [&] { return PastFirstPart(progress); },
      [&] {
        for (const auto& [page, file, directory] : pages) {
          page->trigger();
          if (file->isEnabled() || Choose(file, Path("other.bin.001")))
            taken << file->objectName();
          if (directory != nullptr) {
            const qsizetype beeps = observer_.Beeps.size();
            bool opened = false;
            QTimer::singleShot(0, [&opened] {
              if (QWidget* dialog = QApplication::activeModalWidget()) {
                opened = true;
                dialog->close();
              }
            });
            QTest::mouseClick(directory, Qt::LeftButton);
            QApplication::processEvents();
            if (opened || observer_.Beeps.size() != beeps + 1)
              taken << directory->objectName();
          }
          if (DropOn(window_.get(), window_->PageControl->currentWidget(), Path("other.bin.001")))
            taken << "drop on " + window_->PageControl->currentWidget()->objectName();
        }
        // A file given to the window some other way is refused by the page itself.
        const qsizetype beeps = observer_.Beeps.size();
        window_->OpenFile(FromQt(Path("other.bin")));
        window_->OpenFile(FromQt(Path("other.bin.001")));
        if (observer_.Beeps.size() != beeps + 2)
          taken << "OpenFile";
      });
  QVERIFY(ClickStart());
  QVERIFY(hold.Done());
  QVERIFY2(taken.isEmpty(), qPrintable(taken.join(", ")));
  QCOMPARE(window_->Splitter->FileName, splitFile);
  QCOMPARE(window_->Splitter->OutputDir, splitOutput);
  QCOMPARE(window_->Joiner->SplitFileName, joinSet);
  QCOMPARE(window_->Joiner->OutputDir, joinOutput);
  QCOMPARE(window_->Checksum->FileName, checksumFile);
  QCOMPARE(window_->EditInputFileSplit->text(), source);
  QCOMPARE(window_->EditInputFilesCount->text(), QStringLiteral("4"));
  QCOMPARE(window_->EditAmountOfChecksumFiles->text(), QStringLiteral("4"));

  // The run over, each page takes a file again.
  QCOMPARE(window_->RunningTask, tkNone);
  for (const auto& [page, file, directory] : pages) {
    page->trigger();
    QVERIFY(file->isEnabled());
    QVERIFY(Choose(file, Path("other.bin.001")));
  }
  QCOMPARE(window_->EditInputFileJoin->text(), Path("other.bin.001"));
  QCOMPARE(ChooseDirectory(window_->ButtonOutputfileSplit, Path("out")), Dir());
  QCOMPARE(window_->EditOutputFileSplit->text(), Path("out/other.bin.001.001"));
}

// A run held inside its message processing, so that the window's timer shows it: its page's
// bar and line, then the Main page, a close request there, and Abort from there.
void TestRunLifecycle::progressDuringRunAndClosingFromMain_data() {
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

void TestRunLifecycle::progressDuringRunAndClosingFromMain() {
  QFETCH(int, task);
  QFETCH(QString, doing);
  QFETCH(QString, what);
  const QString source = Path("long.bin");
  const qint64 total = 32 << 20;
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
    for (int part = 1; part <= 32; ++part)
      QVERIFY(WriteSparse(PartPath(source, part), 1 << 20));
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
  TProgressInfo seen;
  QString lineSeen;
  QString boxSeen;
  int barSeen = -1;
  bool dropTaken = true;
  bool mainShown = false;
  QString running;
  QString closing;
  bool ticked = false;
  THoldRun pause(
      [&] { return progress->BytesDone >= (2 << 20); },
      [&] {
        // The engine waits here; the timer goes on showing it. Seven ticks are more than half a
        // second of the run, after which the line gives the speed.
        ticked = WaitTicks(window_->Timer1, 7);
        seen = *progress;
        lineSeen = line->text();
        boxSeen = box->text();
        barSeen = bar->value();
        dropTaken = DropOn(window_.get(), window_->PageControl->currentWidget(), Path("long.bin"));
        window_->MenuMain->trigger();
        ticked = WaitTicks(window_->Timer1, 1) && ticked;
        mainShown = window_->PanelRunning->isVisible();
        running = window_->LabelRunning->text();
        window_->close();
        closing = window_->LabelClosing->isVisible() ? window_->LabelClosing->text() : QString();
        QTest::mouseClick(window_->ButtonAbortRunning, Qt::LeftButton);
      });
  QVERIFY(ClickStart());
  QVERIFY(pause.Done());
  QVERIFY(ticked);
  TApplication::Instance().Terminated = false;

  QCOMPARE(seen.BytesTotal, total);
  QVERIFY(seen.BytesDone > 0 && seen.BytesDone < total);
  QCOMPARE(barSeen, PercentDone(seen));
  const QString done = ToQt(SizeText(seen.BytesDone) + " of 32 MiB");
  QVERIFY2(lineSeen.startsWith(done + QStringLiteral(" \u00b7 ")), qPrintable(lineSeen));
  QVERIFY2(lineSeen.contains(QStringLiteral("/s \u00b7 ")) && lineSeen.contains(" left"),
           qPrintable(lineSeen));
  if (task == tkChecksum) {
    QVERIFY2(!lineSeen.contains("part"), qPrintable(lineSeen));  // one file: no parts
  } else {
    QVERIFY2(lineSeen.endsWith(QStringLiteral(" \u00b7 part %1 of 32").arg(seen.Part)),
             qPrintable(lineSeen));
  }
  // However fast the parts go by, the box catches up with the run while it waits.
  QCOMPARE(boxSeen, task == tkChecksum ? source : PartPath(source, seen.Part));
  QVERIFY(!dropTaken);  // nothing is taken during a run
  QVERIFY(mainShown);
  QVERIFY2(running.startsWith(doing + "\n" + done), qPrintable(running));
  QCOMPARE(closing, QStringLiteral("Fendro will close when the %1 has finished").arg(what));
  // Abort on the Main page ended the run; the window is still there, and says how it ended.
  QCOMPARE(window_->RunningTask, tkNone);
  QVERIFY(window_->isVisible());
  QVERIFY(!window_->PanelRunning->isVisible());
  QVERIFY2(line->text().startsWith("Aborted after "), qPrintable(line->text()));
  // The split's parts written are deleted, and the line says so.
  QVERIFY2(line->text().endsWith(task == tkSplit ? " parts written were deleted" : " of 32 MiB"),
           qPrintable(line->text()));
  QVERIFY(bar->value() < 100);
}

void TestRunLifecycle::progressUpdatesLayOutNothing_data() {
  TaskRows();
}

// The timer's update of the bar, the line and the path box lays out nothing and paints the
// line once per new text: a new text of a label in a layout had every level of the window
// lay itself out again, one level per pass of the event loop, and a selectable line was
// painted a second time a moment later.
void TestRunLifecycle::progressUpdatesLayOutNothing() {
  QFETCH(int, task);
  QVERIFY(TakeSetOf(task, Path("set.bin"), Pattern(2200000, 72)));
  const TProgressInfo& progress = ProgressOf(task);
  struct TCounter : QObject {
    const QLabel* Line = nullptr;
    int Layouts = 0;
    QStringList Painted;  // the line's text at each of its paints
    bool eventFilter(QObject* object, QEvent* event) override {
      const auto* widget = qobject_cast<const QWidget*>(object);
      if (event->type() == QEvent::LayoutRequest && widget != nullptr && widget->layout())
        ++Layouts;
      if (event->type() == QEvent::Paint && object == Line)
        Painted.append(Line->text());
      return false;
    }
  } counter;
  counter.Line = LineOf(task);
  bool ticked = false;
  THoldRun hold([&] { return progress.BytesDone >= (1 << 20); },
                [&] {
                  // What the start changed (the status word) is laid out first.
                  ticked = WaitTicks(window_->Timer1, 2);
                  qApp->installEventFilter(&counter);
                  // Past the time after which the line gives the speed, which then falls
                  // while the run is held: new texts.
                  ticked = WaitTicks(window_->Timer1, 8) && ticked;
                  qApp->removeEventFilter(&counter);
                  ClickAbort();
                });
  QVERIFY(ClickStart());
  QVERIFY(hold.Done());
  QVERIFY(ticked);
  QCOMPARE(counter.Layouts, 0);
  QVERIFY(!counter.Painted.isEmpty());
  for (qsizetype i = 1; i < counter.Painted.size(); ++i)
    QVERIFY2(counter.Painted[i] != counter.Painted[i - 1], qPrintable(counter.Painted[i]));
}

void TestRunLifecycle::endStateAfterRun_data() {
  QTest::addColumn<int>("task");
  QTest::addColumn<QString>("summary");
  QTest::newRow("split") << int(tkSplit) << "3 parts, 2.1 MiB written to %1";
  QTest::newRow("join") << int(tkJoin) << "3 parts, 2.1 MiB joined into %1";
  QTest::newRow("checksum") << int(tkChecksum) << "2.1 MiB read from 3 files";
}

void TestRunLifecycle::endStateAfterRun() {
  QFETCH(int, task);
  QFETCH(QString, summary);
  const QByteArray bytes = Pattern(2200000, 70);  // 2.1 MiB: 1024 + 1024 + 100 KiB
  const QString base = Path("set.bin");
  QVERIFY(TakeSetOf(task, base, bytes));
  QLabel* line = LineOf(task);
  QVERIFY(ClickStart());
  QCOMPARE(BarOf(task)->value(), 100);
  // The split names its directory, the join its file.
  QCOMPARE(line->text(), summary.arg(task == tkJoin ? base : Dir()));
  QVERIFY(!window_->PanelRunning->isVisible());
}

void TestRunLifecycle::endStateAfterFailureOrAbort_data() {
  QTest::addColumn<int>("task");
  QTest::addColumn<bool>("abort");
  QTest::addColumn<QString>("line");  // %1: the directory
  // Where the run stopped: 1 MiB of 2 200 000 bytes is 47%; the split that fails counts the
  // 64 KiB block its output had taken when the disk was found full (50%).
  QTest::addColumn<int>("bar");
  QTest::newRow("split failed")
      << int(tkSplit) << false
      << "Failed: out of disk space: %1/set.bin.002; the 2 parts written were deleted" << 50;
  QTest::newRow("split aborted")
      << int(tkSplit) << true << "Aborted after 1.0 MiB of 2.1 MiB; the 1 part written was deleted"
      << 47;
  QTest::newRow("join failed") << int(tkJoin) << false
                               << "Failed: File access denied: %1/set.bin.002" << 47;
  QTest::newRow("join aborted") << int(tkJoin) << true << "Aborted after 1.0 MiB of 2.1 MiB" << 47;
  QTest::newRow("checksum failed")
      << int(tkChecksum) << false << "Failed: I/O error 5 (Input/output error): %1/set.bin.002"
      << 47;
  QTest::newRow("checksum aborted")
      << int(tkChecksum) << true << "Aborted after 1.0 MiB of 2.1 MiB" << 47;
}

// A failed run says "Failed" on red, the line says why with the word once; an aborted one
// says "Aborted". Neither leaves anything of its own: the split's parts are deleted, the
// join's output too. Each run is held at its second part (the abort) or fails there.
void TestRunLifecycle::endStateAfterFailureOrAbort() {
#ifdef _WIN32
  QSKIP("the failures are made through the POSIX system-call seam");
#else
  QFETCH(int, task);
  QFETCH(bool, abort);
  QFETCH(QString, line);
  QFETCH(int, bar);
  const QByteArray bytes = Pattern(2200000, 71);
  const QString base = Path("set.bin");
  QVERIFY(QDir(dir_->path()).mkpath("out"));
  QVERIFY(TakeSetOf(task, base, bytes));
  if (task == tkJoin)
    ChooseDirectory(window_->ButtonOutputFileJoin, Path("out"));
  QLabel* label = LineOf(task);
  const TProgressInfo& progress = ProgressOf(task);
  const std::string second = FromQt(base + ".002");
  TFullDisk fullDisk(second);
  TRefusedOpen refused(second);
  TFailingReads failing(second);
  SystemCalls* calls = task == tkSplit  ? static_cast<SystemCalls*>(&fullDisk)
                       : task == tkJoin ? static_cast<SystemCalls*>(&refused)
                                        : static_cast<SystemCalls*>(&failing);
  std::optional<THoldRun> hold;
  if (abort)
    hold.emplace([&] { return progress.BytesDone >= (1 << 20); }, [&] { ClickAbort(); });
  SystemCalls* previous = abort ? nullptr : InstallSystemCalls(calls);
  const bool started = ClickStart();
  if (!abort)
    InstallSystemCalls(previous);
  QVERIFY(started);
  if (abort)
    QVERIFY(hold->Done());
  QCOMPARE(label->text(), line.arg(dir_->path()));
  QCOMPARE(BarOf(task)->value(), bar);  // not the timer's last look, which came before
  QCOMPARE(Status(), abort ? QStringLiteral("Aborted") : QStringLiteral("Failed"));
  QCOMPARE(window_->StatusPanel->palette().color(QPalette::Window),
           abort ? QColor(0, 255, 255) : QColor(210, 0, 0));
  QCOMPARE(window_->RunningTask, tkNone);
  if (task == tkSplit) {
    QVERIFY(!QFile::exists(base + ".001"));
    QVERIFY(!QFile::exists(base + ".002"));
    QVERIFY(!QFile::exists(base + ".sha256"));
  }
  if (task == tkJoin)
    QVERIFY(QDir(Path("out")).isEmpty());
  // The word stays until the page is left; back on it, the idle word.
  window_->MenuAbout->trigger();
  (task == tkSplit  ? window_->MenuSplit
   : task == tkJoin ? window_->MenuJoin
                    : window_->MenuChecksum)
      ->trigger();
  QCOMPARE(Status(), QStringLiteral("Ready"));
#endif
}

void TestRunLifecycle::dropOnPageAndOnMain_data() {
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

void TestRunLifecycle::dropOnPageAndOnMain() {
  QFETCH(QString, page);
  QFETCH(QString, where);
  QFETCH(QString, file);
  QFETCH(QString, landsOn);
  QVERIFY(WriteFile(Path("a.bin"), Pattern(3000, 80)));
  QVERIFY(WriteFile(Path("s.bin.001"), Pattern(2048, 81)));
  QVERIFY(WriteFile(Path("s.bin.002"), Pattern(100, 82)));
  auto* shown = window_->findChild<QWidget*>(page);
  window_->PageControl->setCurrentWidget(shown);
  QWidget* target = shown;
  QPoint at = shown->rect().center();
  if (page == "TabMain") {
    target = window_->ListViewMain->viewport();
    at = target->rect().bottomRight() - QPoint(4, 4);  // away from the icons
    for (int i = 0; i < window_->ListViewMain->count(); ++i) {
      QListWidgetItem* item = window_->ListViewMain->item(i);
      if (item->text() == where)
        at = window_->ListViewMain->visualItemRect(item).center();
    }
  }
  // A folder is no file to take, on any page; a file the place does not take is refused
  // during the drag, so that the source does not report it taken.
  QVERIFY(!DropOn(window_.get(), target, at, QUrl::fromLocalFile(dir_->path())));
  QCOMPARE(DropOn(window_.get(), target, at, QUrl::fromLocalFile(Path(file))), !landsOn.isEmpty());

  const QString path = Path(file);
  if (landsOn.isEmpty()) {
    QVERIFY(observer_.Beeps.isEmpty());
    QCOMPARE(window_->PageControl->currentWidget()->objectName(), page);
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
    QCOMPARE(window_->EditInputFilesCount->text(), QStringLiteral("2"));
  } else {
    QCOMPARE(window_->EditInputFileChecksum->text(), path);
  }
  QVERIFY(observer_.Beeps.isEmpty());
}

// What one session chose, the next one finds; a folder deleted in between gives way to its
// nearest parent that is still there.
void TestRunLifecycle::placesRememberedAcrossSessions() {
  QVERIFY(QDir(dir_->path()).mkpath("in/deep") && QDir(dir_->path()).mkpath("out/deep") &&
          QDir(dir_->path()).mkpath("sets/old"));
  QVERIFY(WriteFile(Path("in/deep/f.bin"), Pattern(3000, 90)));
  QVERIFY(WriteFile(Path("sets/old/s.bin.001"), Pattern(300, 91)));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, Path("in/deep/f.bin")));
  ChooseDirectory(window_->ButtonOutputfileSplit, Path("in/deep"));
  QCOMPARE(window_->EditOutputFileSplit->text(), Path("in/deep/f.bin.001"));
  window_->MenuJoin->trigger();
  QVERIFY(Choose(window_->ButtonInputFileJoin, Path("sets/old/s.bin.001")));
  window_->EditOutputFileSplitSize->setText(QStringLiteral("2000"));
  window_->resize(700, 500);
  QTRY_COMPARE(window_->size(), QSize(700, 500));
  window_.reset();  // the session ends

  QVERIFY(QDir(Path("in/deep")).removeRecursively());
  QVERIFY(QDir(Path("sets/old")).removeRecursively());
  window_ = std::make_unique<TFormMain>();
  QCOMPARE(window_->size(), QSize(700, 500));
  QCOMPARE(window_->EditOutputFileSplitSize->text(), QStringLiteral("2000"));
  QCOMPARE(window_->Splitter->OutputDir, FromQt(Path("in/")));
  QVERIFY(WriteFile(Path("g.bin"), Pattern(10, 92)));
  window_->MenuSplit->trigger();
  // The dialogs share one folder: where the last file was chosen, on any page.
  QVERIFY(Choose(window_->ButtonInputFileSplit, Path("g.bin")));
  QCOMPARE(dialogInitialDir_, Path("sets/"));
  QCOMPARE(window_->EditOutputFileSplit->text(), Path("in/g.bin.001"));  // still picked
  window_->MenuJoin->trigger();
  QVERIFY(Choose(window_->ButtonInputFileJoin, Path("g.bin")));  // refused: no first part
  QCOMPARE(dialogInitialDir_, Folder());
}

// After a split into a folder of its own, the Join and Checksum dialogs open there, until a
// file is chosen: then every dialog opens where that file was.
void TestRunLifecycle::dialogsOfferTheLastRunsOutput() {
  QVERIFY(QDir(dir_->path()).mkpath("in/out"));
  QVERIFY(WriteFile(Path("in/f.bin"), Pattern(3000, 95)));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, Path("in/f.bin")));
  ChooseDirectory(window_->ButtonOutputfileSplit, Path("in/out"));
  TypeSize("\b\b\b\b1");
  QVERIFY(ClickStart());
  QVERIFY(QFile::exists(Path("in/out/f.bin.003")));

  window_->MenuChecksum->trigger();
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, Path("in/f.bin")));
  QCOMPARE(dialogInitialDir_, Path("in/out/"));
  window_->MenuJoin->trigger();
  QVERIFY(Choose(window_->ButtonInputFileJoin, Path("in/out/f.bin.001")));
  QCOMPARE(dialogInitialDir_, Path("in/"));  // where the last file was chosen
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, Path("in/f.bin")));
  QCOMPARE(dialogInitialDir_, Path("in/out/"));
}

QTEST_MAIN(TestRunLifecycle)
#include "test_run_lifecycle.moc"
