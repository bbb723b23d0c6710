// A task's life on any page, from the file taken to the end of its run: the analysis, Start
// refused, one task at a time, the progress while a run is held, a close request during it,
// the end state, files dropped and places remembered.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "PageHarness.h"
#include "ProgressText.h"

using namespace fendro;
using namespace fendro::test;

class TestRunLifecycle : public TPageTest {
  Q_OBJECT

 private slots:
  void gapReportedAtAnalysis_data();
  void gapReportedAtAnalysis();
  void startWithVanishedOutputDirFails();
  void secondStartDuringRunRefused();
  void choosersRefusedDuringAnyRun_data();
  void choosersRefusedDuringAnyRun();
  void progressDuringRunAndClosingFromMain_data();
  void progressDuringRunAndClosingFromMain();
  void endStateAfterRun_data();
  void endStateAfterRun();
  void dropOnPageAndOnMain_data();
  void dropOnPageAndOnMain();
  void placesRememberedAcrossSessions();
};

void TestRunLifecycle::gapReportedAtAnalysis_data() {
  QTest::addColumn<bool>("join");
  QTest::newRow("join") << true;
  QTest::newRow("checksum") << false;
}

// Part 3 of 4 is missing: the page says so when the set is chosen, not after Start.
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
  QCOMPARE(Status(), QStringLiteral("OK"));
  QCOMPARE(window_->RunningTask, tkNone);

  // A whole set chosen next clears the word.
  QVERIFY(WriteFile(base + ".003", Pattern(2048, 98)));
  QVERIFY(
      Choose(join ? window_->ButtonInputFileJoin : window_->ButtonOpenFileChecksum, base + ".001"));
  QVERIFY((join ? window_->LabelProgressJoin : window_->LabelProgressChecksum)->text().isEmpty());
  QCOMPARE(observer_.Messages.size(), 1);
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

void TestRunLifecycle::secondStartDuringRunRefused() {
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
  THoldRun second(
      [&] { return PastFirstPart(window_->Splitter->Progress); },
      [&] {
        // The split holds still while the user goes to the Checksum page.
        window_->MenuChecksum->trigger();
        if (!QTest::qWaitFor([&] { return window_->ButtonStart->isEnabled(); }, kFailsafeMs))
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

void TestRunLifecycle::choosersRefusedDuringAnyRun_data() {
  QTest::addColumn<int>("task");
  QTest::newRow("split") << int(tkSplit);
  QTest::newRow("join") << int(tkJoin);
  QTest::newRow("checksum") << int(tkChecksum);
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
  const TProgressInfo& progress = task == tkSplit  ? window_->Splitter->Progress
                                  : task == tkJoin ? window_->Joiner->Progress
                                                   : window_->Checksum->Progress;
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
  QVERIFY(line->text().endsWith(" of 32 MiB"));
  QVERIFY(bar->value() < 100);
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
  // The split names its directory, the join its file.
  QCOMPARE(line->text(), summary.arg(task == tkJoin ? base : Dir()));
  QVERIFY(!window_->PanelRunning->isVisible());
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
  // A folder is no file to take, on any page.
  QVERIFY(!DropOn(window_.get(), target, at, QUrl::fromLocalFile(dir_->path())));
  QVERIFY(DropOn(window_.get(), target, at, QUrl::fromLocalFile(Path(file))));

  const QString path = Path(file);
  if (landsOn.isEmpty()) {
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
  window_.reset();  // the session ends

  QVERIFY(QDir(Path("in/deep")).removeRecursively());
  QVERIFY(QDir(Path("sets/old")).removeRecursively());
  window_ = std::make_unique<TFormMain>();
  QCOMPARE(window_->EditOutputFileSplitSize->text(), QStringLiteral("2000"));
  QCOMPARE(window_->Splitter->OutputDir, FromQt(Path("in/")));
  QVERIFY(WriteFile(Path("g.bin"), Pattern(10, 92)));
  window_->MenuSplit->trigger();
  QVERIFY(Choose(window_->ButtonInputFileSplit, Path("g.bin")));
  QCOMPARE(dialogInitialDir_, Path("in/"));
  QCOMPARE(window_->EditOutputFileSplit->text(), Path("in/g.bin.001"));  // still picked
  window_->MenuJoin->trigger();
  QVERIFY(Choose(window_->ButtonInputFileJoin, Path("g.bin")));  // refused: no first part
  QCOMPARE(dialogInitialDir_, Path("sets/"));
}

QTEST_MAIN(TestRunLifecycle)
#include "test_run_lifecycle.moc"
