// The main window's shell: control states, navigation, close, layout, exception display.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <stdexcept>

#include "FMain.h"
#include "Gui.h"
#include "Toolkit.h"
#include "WindowArgs.h"

using namespace fendro;

// Runs the program's real main window through Qt Test and checks what a user would see: pages,
// control states, geometry, messages and beeps. init() builds a fresh TFormMain before each test
// or data row and cleanup() destroys it, while the application object and the observer are shared
// and have to be reset in between. Beeps, messages and errors land in the observer, which tests
// read instead of facing dialogs. A *_data() function supplies the rows for the test it is named
// after, its columns read back by name with QFETCH. Tests of a single timer tick stop Timer1 and
// call the handler themselves; tests of layout, focus or mouse input first show the window, since
// these depend on real geometry.
class TestMainWindow : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TFormMain> form;
  // Holds the settings files for the length of the run; being a member, it is removed only when
  // the test object goes.
  QTemporaryDir settingsDir;
  // Registered by address in initTestCase(), so it must stay in place until cleanupTestCase()
  // withdraws it.
  TUiObserver observer;

  // Finds a page by its object name, the name the data rows carry. A misspelt name gives a null
  // pointer, not a failure here.
  QWidget* Page(const QString& name) const { return form->findChild<QWidget*>(name); }
  QString CurrentPage() const { return form->PageControl->currentWidget()->objectName(); }
  // Geometry, focus and mouse tests need an exposed window. A failing QVERIFY in here returns from
  // this helper alone: the failure is recorded, but the calling test goes on.
  void ShowForm() {
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }

 private slots:
  void initTestCase() {
    QVERIFY(settingsDir.isValid());
    // Redirects user-scope INI settings before the first form is built, so that forms neither read
    // nor overwrite the settings of whoever runs the tests.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    TApplication::Instance().InstallPlatformHooks();
    SetUiObserver(&observer);
  }
  // The observer is a member of this object, so its address is withdrawn before the object can be
  // destroyed.
  void cleanupTestCase() { SetUiObserver(nullptr); }

  void init() {
    // Assigning a new value empties the recorded lists and keeps the address registered with
    // SetUiObserver().
    observer = TUiObserver{};
    // The application object outlives each form, and the close tests leave this flag set; without
    // the reset a later closeRequest row would start out as terminated.
    TApplication::Instance().Terminated = false;
    // exceptionHookReplacesTheDisplay() installs a lambda that refers to its own local variables.
    // It has to be gone before another test can raise an exception.
    TApplication::Instance().OnException = nullptr;
    // Built last, so whatever the constructor reports goes into the emptied observer.
    form = std::make_unique<TFormMain>();
  }
  void cleanup() { form.reset(); }

  // No events are processed before the QTRY_VERIFY, so the first checks see the form as
  // constructed, before a tick. The form is never shown here: isHidden() reads a control's own
  // flag, where isVisible() would be false for each of them.
  void startsOnMainPageAndFirstTickHidesTaskControls() {
    QCOMPARE(form->windowTitle(), QStringLiteral("Fendro PRO   (version 0.3 BETA)"));
    QCOMPARE(CurrentPage(), QStringLiteral("TabMain"));
    QCOMPARE(form->RunningTask, tkNone);
    QVERIFY(form->Splitter && form->Joiner && form->Checksum);
    QVERIFY(!form->ButtonStart->isEnabled());
    QVERIFY(!form->ButtonAbort->isEnabled());
    QVERIFY(!form->ButtonOutputfileSplit->isEnabled());
    QVERIFY(!form->ButtonOutputFileJoin->isEnabled());
    QCOMPARE(form->EditOutputFileSplitSize->text(), QStringLiteral("1400"));
    QVERIFY(form->EditOutputFileSplitSize->isEnabled());
    QCOMPARE(form->StatusPanel->text(), QStringLiteral("Ready"));
    QTRY_VERIFY(form->StatusPanel->isHidden());  // the running timer, not a direct call
    // Checked without waiting: once the panel is hidden, the same tick must have hidden both
    // buttons too.
    QVERIFY(form->ButtonStart->isHidden());
    QVERIFY(form->ButtonAbort->isHidden());
  }

  // Inputs are the page, the running task and what each page has ready; the last three columns are
  // the expected state after one tick. The enabled state of a page's output button stands for
  // "ready": for the Split page that a file is chosen, for the Join page that a set is analysed.
  // Values must follow the order of the columns.
  void timerControlStates_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("running");
    QTest::addColumn<bool>("splitReady");
    QTest::addColumn<bool>("joinReady");
    QTest::addColumn<QString>("checksumPath");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("start");
    QTest::addColumn<bool>("abort");
    const QString none;
    // On Main and About the enabled states stay as they were; both start out enabled here.
    QTest::newRow("main idle") << "TabMain" << int(tkNone) << true << true << none << false << true
                               << true;
    QTest::newRow("about, split runs")
        << "TabAbout" << int(tkSplit) << false << false << none << false << true << true;
    // The other pages' inputs are set to ready on purpose: Start has to look at the current page's
    // condition alone.
    QTest::newRow("split, no file")
        << "TabSplit" << int(tkNone) << false << true << "x" << true << false << false;
    QTest::newRow("split, file chosen")
        << "TabSplit" << int(tkNone) << true << false << none << true << true << false;
    // The page's own task runs, so the two buttons swap: Start off, Abort on. In the next rows a
    // different page's task runs, and both are off.
    QTest::newRow("split, splitting")
        << "TabSplit" << int(tkSplit) << true << false << none << true << false << true;
    // One task at a time: Start on any page waits for the run.
    QTest::newRow("split, join runs")
        << "TabSplit" << int(tkJoin) << true << false << none << true << false << false;
    QTest::newRow("split, no file, checksum runs")
        << "TabSplit" << int(tkChecksum) << false << false << none << true << false << false;
    QTest::newRow("join, nothing analysed")
        << "TabJoin" << int(tkNone) << true << false << "x" << true << false << false;
    QTest::newRow("join, analysed")
        << "TabJoin" << int(tkNone) << false << true << none << true << true << false;
    QTest::newRow("join, joining")
        << "TabJoin" << int(tkJoin) << false << true << none << true << false << true;
    QTest::newRow("join, split runs")
        << "TabJoin" << int(tkSplit) << true << true << none << true << false << false;
    QTest::newRow("checksum, empty")
        << "TabChecksum" << int(tkNone) << true << true << none << true << false << false;
    // Blanks, tabs and control characters count as no path, while the padded " /a " in the next
    // row does count as one.
    QTest::newRow("checksum, blanks and controls")
        << "TabChecksum" << int(tkNone) << true << true << " \t\x01 " << true << false << false;
    QTest::newRow("checksum, padded path")
        << "TabChecksum" << int(tkNone) << false << false << " /a " << true << true << false;
    QTest::newRow("checksum, calculating")
        << "TabChecksum" << int(tkChecksum) << false << false << "/a" << true << false << true;
    QTest::newRow("checksum, join runs")
        << "TabChecksum" << int(tkJoin) << false << false << "/a" << true << false << false;
  }
  void timerControlStates() {
    QFETCH(QString, page);
    QFETCH(int, running);
    QFETCH(bool, splitReady);
    QFETCH(bool, joinReady);
    QFETCH(QString, checksumPath);
    QFETCH(bool, shown);
    QFETCH(bool, start);
    QFETCH(bool, abort);
    // Leaves the direct call below as the one tick that can change the controls.
    form->Timer1->stop();
    form->PageControl->setCurrentWidget(Page(page));
    // The task kind travels through the data table as an int and is cast back here.
    form->RunningTask = static_cast<TTaskKind>(running);
    form->ButtonOutputfileSplit->setEnabled(splitReady);
    form->ButtonOutputFileJoin->setEnabled(joinReady);
    form->EditInputFileChecksum->setText(checksumPath);
    // The three controls start with the opposite of the expected visibility, so a tick that did
    // nothing would fail.
    form->StatusPanel->setVisible(!shown);
    form->ButtonStart->setVisible(!shown);
    form->ButtonAbort->setVisible(!shown);
    form->ButtonStart->setEnabled(true);
    form->ButtonAbort->setEnabled(true);

    form->Timer1Timer(form->Timer1);

    QCOMPARE(!form->StatusPanel->isHidden(), shown);
    QCOMPARE(!form->ButtonStart->isHidden(), shown);
    QCOMPARE(!form->ButtonAbort->isHidden(), shown);
    QCOMPARE(form->ButtonStart->isEnabled(), start);
    QCOMPARE(form->ButtonAbort->isEnabled(), abort);
    // Start says what it waits for while another page's task runs.
    const bool waits = shown && running != int(tkNone) && !abort;
    // Waiting means that a task runs but is not this page's own, which shows as Abort being off.
    // "split, join runs" has tkJoin and abort false, so it waits; "split, splitting" has abort
    // true, so it does not.
    if (waits) {
      // Indexed by the task's numeric value, so this order must match tkSplit, tkJoin and
      // tkChecksum as 0, 1 and 2. tkNone never gets here, because waits excludes it.
      const char* names[] = {"split", "join", "checksum"};
      QCOMPARE(form->ButtonStart->toolTip(),
               QStringLiteral("Wait until the %1 has finished").arg(names[running]));
    } else if (shown) {
      // A hint from an earlier wait must not linger when Start is usable or the page's own task
      // runs. On Main and About the buttons are hidden and the tooltip is not checked.
      QCOMPARE(form->ButtonStart->toolTip(), QString());
    }
  }

  // The ready column tells whether the action resets the status text. The three function pages do,
  // even when the page is already open ("split again"); About and Main leave the text alone.
  void menuNavigation_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("ready");
    QTest::newRow("split") << "MenuSplit"
                           << "TabMain"
                           << "TabSplit" << true;
    QTest::newRow("join") << "MenuJoin"
                          << "TabSplit"
                          << "TabJoin" << true;
    QTest::newRow("checksum") << "MenuChecksum"
                              << "TabAbout"
                              << "TabChecksum" << true;
    QTest::newRow("split again") << "MenuSplit"
                                 << "TabSplit"
                                 << "TabSplit" << true;
    QTest::newRow("about") << "MenuAbout"
                           << "TabJoin"
                           << "TabAbout" << false;
    QTest::newRow("main") << "MenuMain"
                          << "TabChecksum"
                          << "TabMain" << false;
  }
  void menuNavigation() {
    QFETCH(QString, action);
    QFETCH(QString, from);
    QFETCH(QString, page);
    QFETCH(bool, ready);
    form->PageControl->setCurrentWidget(Page(from));
    // A text other than "Ready", so that a reset can be told from no change.
    form->StatusPanel->setText(QStringLiteral("Splitting"));
    form->RunningTask = tkSplit;  // the menu works whatever runs
    auto* menuAction = form->findChild<QAction*>(action);
    // A renamed action ends the test here with a clear failure instead of a null dereference on
    // the next line.
    QVERIFY(menuAction != nullptr);
    menuAction->trigger();
    QCOMPARE(CurrentPage(), page);
    QCOMPARE(form->StatusPanel->text(),
             ready ? QStringLiteral("Ready") : QStringLiteral("Splitting"));
    QCOMPARE(form->RunningTask, tkSplit);
  }

  // The row says which icon is clicked, the caption what it is renamed to first. Mixing them shows
  // that the text picks the page and the position does not: row 3, About by default, captioned
  // "sPLIT" opens TabSplit. Case is ignored, but a trailing blank is not.
  void iconNavigation_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("ready");
    QTest::newRow("Split") << 0 << "Split"
                           << "TabSplit" << true;
    QTest::newRow("Join") << 1 << "Join"
                          << "TabJoin" << true;
    QTest::newRow("Checksum") << 2 << "Checksum"
                              << "TabChecksum" << true;
    QTest::newRow("About") << 3 << "About"
                           << "TabAbout" << false;
    QTest::newRow("sPLIT") << 3 << "sPLIT"
                           << "TabSplit" << true;
    QTest::newRow("cHECKSUM") << 0 << "cHECKSUM"
                              << "TabChecksum" << true;
    QTest::newRow("trailing blank") << 0 << "Split "
                                    << "TabMain" << false;
    // A caption outside the four known ones changes nothing, even though a page called TabMain
    // exists: the status stays "OK" rather than becoming "Ready".
    QTest::newRow("no such page") << 1 << "Main"
                                  << "TabMain" << false;
  }
  void iconNavigation() {
    QFETCH(int, row);
    QFETCH(QString, caption);
    QFETCH(QString, page);
    QFETCH(bool, ready);
    // Item rectangles are read below, and they are reliable only after the list has been laid out
    // on screen.
    ShowForm();
    form->StatusPanel->setText(QStringLiteral("OK"));
    QListWidgetItem* item = form->ListViewMain->item(row);
    item->setText(caption);
    const QRect rect = form->ListViewMain->visualItemRect(item);
    // An empty rectangle would send the click to a meaningless point and could let the rows that
    // expect no navigation pass for the wrong reason.
    QVERIFY(!rect.isEmpty());
    QTest::mouseClick(form->ListViewMain->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(CurrentPage(), page);
    QCOMPARE(form->StatusPanel->text(), ready ? QStringLiteral("Ready") : QStringLiteral("OK"));
    // A click on an icon is silent even when its caption leads nowhere; the beep is for a click
    // that hits no icon.
    QVERIFY(observer.Beeps.isEmpty());
  }

  // The keyboard reaches what the mouse does: Enter and Space on a selected icon open its
  // page; plain letters and modified keys do not.
  void iconKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("page");
    QTest::newRow("Return") << int(Qt::Key_Return) << 0 << "TabJoin";
    // Qt marks keys of the number pad with KeypadModifier, so this one modifier must not make the
    // key count as modified; Ctrl in the row after next must.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "TabJoin";
    QTest::newRow("Space") << int(Qt::Key_Space) << 0 << "TabJoin";
    QTest::newRow("Ctrl+Space") << int(Qt::Key_Space) << int(Qt::ControlModifier) << "TabMain";
    QTest::newRow("a letter") << int(Qt::Key_X) << 0 << "TabMain";
  }
  void iconKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, page);
    ShowForm();
    // Selecting the row must not open the page by itself: the rows expecting TabMain would fail if
    // it did.
    form->ListViewMain->setCurrentRow(1);  // Join
    form->ListViewMain->setFocus();
    QTest::keyClick(form->ListViewMain, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(CurrentPage(), page);
  }

  // Tab goes from Start (past Abort when it is disabled) to Close: the page's own work
  // before leaving it.
  void tabOrderStartBeforeClose() {
    ShowForm();
    // Declared before the file is opened in the form, so the directory stays on disk while the
    // window refers to it.
    QTemporaryDir dir;
    QFile file(dir.filePath("a.bin"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
    file.close();
    // A plain name such as a.bin leads to the Split page; a name ending in .001 would lead to
    // Join, as commandLine() checks.
    form->OpenFile(FromQt(file.fileName()));
    QCOMPARE(CurrentPage(), QStringLiteral("TabSplit"));
    // Start is enabled by the window's timer, not by OpenFile() directly as far as this test
    // relies on it, and a disabled button could not take the focus set next.
    QTRY_VERIFY(form->ButtonStart->isEnabled());
    form->ButtonStart->setFocus();
    QTest::keyClick(form->ButtonStart, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->ButtonClose);
    // Shift+Tab arrives as Key_Backtab and has to retrace the same step, again passing over the
    // disabled Abort.
    QTest::keyClick(form->ButtonClose, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), form->ButtonStart);
  }

  // What the desktop and the user are told of each control: the window's icon and desktop
  // name; a tooltip on every "..." and the preset list; path boxes that can be selected and
  // copied but not typed in.
  void controlsSayWhatTheyAre() {
    // init() has already built the form, which does not matter here: the two checks below read
    // application-wide values, not properties of the window.
    SetUpDesktopIdentity();  // as the program does before its window
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.fendro.Fendro"));
    QVERIFY(!QGuiApplication::windowIcon().pixmap(32).isNull());
    for (QPushButton* button : form->findChildren<QPushButton*>()) {
      // Buttons are found by their text, so one added later with "..." is held to the same rule
      // without a change here.
      if (button->text() == QStringLiteral("..."))
        QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->objectName()));
    }
    QVERIFY(!form->ComboBoxPresetSplit->toolTip().isEmpty());
    for (QLineEdit* box : {static_cast<QLineEdit*>(form->EditInputFileSplit),
                           static_cast<QLineEdit*>(form->EditOutputFileSplit),
                           static_cast<QLineEdit*>(form->EditInputFileJoin),
                           static_cast<QLineEdit*>(form->EditOutputFileJoin),
                           static_cast<QLineEdit*>(form->EditInputFileChecksum)}) {
      // Read-only rather than disabled: a disabled box could not be selected with the mouse or
      // keyboard.
      QVERIFY2(box->isEnabled() && box->isReadOnly(), qPrintable(box->objectName()));
      box->setText(QStringLiteral("/a/b.bin"));
      box->selectAll();
      // Emptied for each box, as the same text left from the previous one would hide a copy that
      // did nothing.
      QGuiApplication::clipboard()->clear();
      box->copy();
      QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/a/b.bin"));
    }
  }

  // An icon under a drag that its page would take is highlighted; the selection comes back
  // when the drag leaves. A plain file over the Join icon is refused and lights nothing.
  void dragHighlightsIcon() {
    ShowForm();
    QTemporaryDir dir;
    // Both files hold one byte and differ in name: the .001 ending is what makes the second
    // acceptable to the Join icon.
    for (const char* name : {"a.bin", "a.bin.001"}) {
      QFile file(dir.filePath(QLatin1String(name)));
      QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
    }
    form->ListViewMain->setCurrentRow(3);  // About, selected before the drag
    QListWidgetItem* join = form->ListViewMain->item(1);
    // The drag events go to the form, so the icon's centre is converted from the list viewport's
    // coordinates to the form's.
    const QPoint at = form->ListViewMain->viewport()->mapTo(
        form.get(), form->ListViewMain->visualItemRect(join).center());
    // Sends a drag of one file to the form and reports whether it was accepted. The event keeps
    // just a pointer to the mime data, so both live in this scope until sendEvent() has returned.
    const auto enter = [&](const QString& name) {
      QMimeData mime;
      mime.setUrls({QUrl::fromLocalFile(dir.filePath(name))});
      QDragEnterEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(form.get(), &event);
      return event.isAccepted();
    };
    QVERIFY(!enter(QStringLiteral("a.bin")));
    // A refused drag leaves the earlier selection untouched.
    QCOMPARE(form->ListViewMain->currentRow(), 3);
    QVERIFY(enter(QStringLiteral("a.bin.001")));
    // Comparing the whole list checks two things at once: Join is lit, and About, selected before,
    // is not.
    QCOMPARE(form->ListViewMain->selectedItems(), QList<QListWidgetItem*>{join});
    QDragLeaveEvent leave;
    QApplication::sendEvent(form.get(), &leave);
    // Current row and selection are separate in a QListWidget, so both are checked for the return
    // to About.
    QCOMPARE(form->ListViewMain->currentRow(), 3);
    QVERIFY(form->ListViewMain->item(3)->isSelected());
  }

  // The image number is not the row number: Checksum in row 2 uses image 3, and About in row 3
  // uses image 2. The number is kept in each item's UserRole data.
  void imageIndices() {
    const QList<std::pair<QString, int>> expected = {
        {"Split", 0}, {"Join", 1}, {"Checksum", 3}, {"About", 2}};
    // Guards the indexing of expected in the loop below.
    QCOMPARE(form->ListViewMain->count(), int(expected.size()));
    for (int i = 0; i < form->ListViewMain->count(); ++i) {
      QListWidgetItem* item = form->ListViewMain->item(i);
      QCOMPARE(item->text(), expected[i].first);
      QCOMPARE(item->data(Qt::UserRole).toInt(), expected[i].second);
      // QIcon has no equality operator, so both icons are rendered at 32 by 32 and compared as
      // images.
      const QImage shown = item->icon().pixmap(32, 32).toImage();
      const QImage listed = form->ImageList1->Images[expected[i].second].pixmap(32, 32).toImage();
      QVERIFY(!shown.isNull());
      QCOMPARE(shown, listed);
    }
  }

  // The About page shows how its system's users join a set by hand, and the command does it:
  // typed into that shell in a folder of three parts, with NAME as their name.
  void aboutShowsHowToJoinByHand() {
#ifdef _WIN32
    // With /b the files are joined as binary; in text mode, copy would stop reading a part at a
    // Ctrl+Z byte.
    const QString command = QStringLiteral("copy /b NAME.001 + NAME.002 + NAME.003 NAME");
    const QString otherSystems = QStringLiteral("cat $(");
#else
    // ls -v sorts by number, so .1000 comes after .999, where plain alphabetical order would put
    // it before .101. The [0-9] keeps NAME itself, the output file, out of the list.
    const QString command = QStringLiteral("cat $(ls -v NAME.[0-9]*) > NAME");
    const QString otherSystems = QStringLiteral("copy /b");
#endif
    const QString text = form->MemoAbout->toPlainText();
    // The command has to stand on a line of its own, indented by four blanks, with nothing before
    // or after it to copy by mistake.
    QVERIFY2(text.contains(QStringLiteral("\n    ") + command + QStringLiteral("\n")),
             qPrintable(text));
    QVERIFY2(!text.contains(otherSystems), qPrintable(text));

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The parts differ in text and length, so a wrong order or a missing part shows in the result.
    const QList<QByteArray> parts = {"first part, ", "second, ", "third"};
    for (int i = 0; i < parts.size(); ++i) {
      // Pads the number to three digits with zeros: i = 0 gives set.001.
      QFile part(folder.filePath(QStringLiteral("set.%1").arg(i + 1, 3, 10, QLatin1Char('0'))));
      QVERIFY(part.open(QIODevice::WriteOnly));
      QCOMPARE(part.write(parts[i]), parts[i].size());
    }
    QString typed = command;
    typed.replace(QStringLiteral("NAME"), QStringLiteral("set"));
    QProcess shell;
    shell.setWorkingDirectory(folder.path());
#ifdef _WIN32
    shell.setProgram(QStringLiteral("cmd.exe"));
    // Native arguments reach cmd.exe as written; setArguments() would add quotes around the
    // command because of its blanks.
    shell.setNativeArguments(QStringLiteral("/c ") + typed);
#else
    shell.setProgram(QStringLiteral("/bin/sh"));
    shell.setArguments({QStringLiteral("-c"), typed});
#endif
    shell.start();
    QVERIFY(shell.waitForFinished(120000));  // a failsafe against a hang
    QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
    // The exit code is checked before the output, so a command that failed is reported as such and
    // not as a difference in content.
    QCOMPARE(shell.exitCode(), 0);
    QFile joined(folder.filePath(QStringLiteral("set")));
    QVERIFY(joined.open(QIODevice::ReadOnly));
    QCOMPARE(joined.readAll(), parts[0] + parts[1] + parts[2]);
  }

  // An icon selected earlier must not be opened by a click beside it: the beep is the answer to
  // the empty selection, and the page stays.
  void clickWithoutSelectionBeeps() {
    ShowForm();
    // An icon chosen before stays selected until a click in the empty space clears it.
    form->ListViewMain->item(1)->setSelected(true);
    QWidget* viewport = form->ListViewMain->viewport();
    const QPoint empty(viewport->width() - 5, viewport->height() - 5);
    // Makes sure that the point, 5 pixels in from the bottom right corner, is really free of
    // icons; otherwise the click would test something else.
    QVERIFY(form->ListViewMain->itemAt(empty) == nullptr);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, empty);
    QCOMPARE(observer.Beeps, QList<int>{kBeepSimple});
    QCOMPARE(CurrentPage(), QStringLiteral("TabMain"));
    QVERIFY(observer.Messages.isEmpty());
    QVERIFY(observer.Errors.isEmpty());
  }

  // Closing ends the program only from the Main page; from another page it leads back to Main. The
  // via column covers the Close button, the Exit menu entry and the window's own close box, which
  // must agree.
  void closeRequest_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("via");
    QTest::addColumn<int>("running");
    QTest::addColumn<bool>("ends");
    QTest::newRow("main, button") << "TabMain"
                                  << "button" << int(tkNone) << true;
    QTest::newRow("main, exit") << "TabMain"
                                << "exit" << int(tkNone) << true;
    QTest::newRow("main, close box") << "TabMain"
                                     << "window" << int(tkNone) << true;
    // From Main, a running task does not refuse the request: Terminated is set at once, but the
    // window remains until the task ends.
    QTest::newRow("main, task runs") << "TabMain"
                                     << "button" << int(tkJoin) << true;
    QTest::newRow("split, button") << "TabSplit"
                                   << "button" << int(tkNone) << false;
    QTest::newRow("join, exit") << "TabJoin"
                                << "exit" << int(tkNone) << false;
    QTest::newRow("checksum, close box") << "TabChecksum"
                                         << "window" << int(tkNone) << false;
    QTest::newRow("about, button") << "TabAbout"
                                   << "button" << int(tkNone) << false;
    QTest::newRow("split, task runs") << "TabSplit"
                                      << "window" << int(tkSplit) << false;
  }
  void closeRequest() {
    QFETCH(QString, page);
    QFETCH(QString, via);
    QFETCH(int, running);
    QFETCH(bool, ends);
    ShowForm();
    form->PageControl->setCurrentWidget(Page(page));
    form->RunningTask = static_cast<TTaskKind>(running);
    if (via == QLatin1String("button")) {
      QTest::mouseClick(form->ButtonClose, Qt::LeftButton);
    } else if (via == QLatin1String("exit")) {
      form->MenuExit->trigger();
    } else {
      form->close();
    }
    QCOMPARE(TApplication::Instance().Terminated, ends);
    QCOMPARE(CurrentPage(), QStringLiteral("TabMain"));
    // A running task keeps its window on screen until it ends.
    QCOMPARE(form->isVisible(), !ends || running != int(tkNone));
    // Closing does not clear the task mark; that is left to the task itself.
    QCOMPARE(form->RunningTask, static_cast<TTaskKind>(running));
  }

  // Follows a close request made during a task to its end: the window must outlast the task, and
  // the event loop must then return by itself.
  void closeDuringTaskEndsLoopAfterTask() {
    ShowForm();
    bool taskFinished = false;
    // A zero timer fires once Run() has entered its loop, so the lambda works from inside the loop
    // as a button handler does. It refers to local variables, which live until Run() returns
    // below.
    QTimer::singleShot(0, form.get(), [&] {
      // A task's Start: the close request arrives in its message processing.
      form->RunningTask = tkChecksum;
      form->close();
      // Gives pending events the chance to hide the window too early; the next check would notice.
      QApplication::processEvents();
      QVERIFY(form->isVisible());
      // From here on nothing holds the window, and the loop has to end without a second close
      // request.
      form->RunningTask = tkNone;
      taskFinished = true;
    });
    QTimer failsafe;  // ends a loop that would not end, so the check below fails, not hangs
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    failsafe.start(20000);
    // 0 means a normal end; the failsafe leaves with 1, so it cannot be mistaken for success.
    QCOMPARE(TApplication::Instance().Run(), 0);
    QVERIFY(taskFinished);
    QVERIFY(TApplication::Instance().Terminated);
  }

  void closeButtonKeepsItsPlace_data() {
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("width");
    QTest::newRow("wider") << 800 << 800;
    // 544 is the smallest width, so the request for 420 ends at 544.
    QTest::newRow("narrower than the design size") << 420 << 544;
    QTest::newRow("initial") << 544 << 544;
  }
  void closeButtonKeepsItsPlace() {
    QFETCH(int, asked);
    QFETCH(int, width);
    ShowForm();
    // The height of 300 is below the minimum as well and ends at 387, as checked below.
    form->resize(asked, 300);
    // Resizing may take effect through the event loop, so the size is waited for before exact
    // positions are compared.
    QTRY_COMPARE(form->width(), width);
    QCOMPARE(form->height(), 387);
    QTRY_COMPARE(form->PanelBottom->width(), width);
    QCOMPARE(form->ButtonClose->x() + form->ButtonClose->width(), width - 7);
    // The button keeps 7 pixels to the right edge: at a width of 800 it starts at 718 and ends at
    // 793. The other three controls keep fixed positions on the left, whatever the width.
    QCOMPARE(form->ButtonClose->geometry(), QRect(width - 82, 8, 75, 25));
    QCOMPARE(form->ButtonStart->geometry(), QRect(8, 8, 75, 25));
    QCOMPARE(form->ButtonAbort->geometry(), QRect(88, 8, 75, 25));
    QCOMPARE(form->StatusPanel->geometry(), QRect(297, 8, 169, 41));
  }

  // At the smallest size nothing on a page runs past its edges; wider, the path boxes and
  // the progress widen and their "..." buttons stay at their right end.
  void pagesLayOut_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("design size") << 544 << 387;
    QTest::newRow("larger") << 900 << 600;
  }
  void pagesLayOut() {
    QFETCH(int, width);
    QFETCH(int, height);
    ShowForm();
    form->resize(width, height);
    QTRY_COMPARE(form->size(), QSize(width, height));
    // The growth over the design width: 0 in the first row, 356 in the second. There a path box of
    // 377 becomes 733 wide and its button moves from 480 to 836.
    const int extra = width - 544;
    form->ListVerifyChecksum->setVisible(true);  // as after a run against a checksum file
    for (QWidget* page : {form->TabSplit, form->TabJoin, form->TabChecksum}) {
      form->PageControl->setCurrentWidget(page);
      // A page is laid out when it becomes the current one, so its width is waited for before its
      // children are measured.
      QTRY_COMPARE(page->width(), form->PageControl->contentsRect().width());
      // Direct children only: geometry() is relative to the parent, so that of a deeper widget
      // could not be compared with the page's rectangle.
      for (const QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QVERIFY2(page->rect().contains(child->geometry()), qPrintable(child->objectName()));
      }
    }
    QCOMPARE(form->EditInputFileSplit->width(), 377 + extra);
    QCOMPARE(form->ButtonInputFileSplit->x(), 480 + extra);
    QCOMPARE(form->EditOutputFileJoin->width(), 377 + extra);
    QCOMPARE(form->ButtonOutputFileJoin->x(), 480 + extra);
    // The button's right edge lies 23 pixels beyond that of the box, whatever the width of the
    // window.
    QCOMPARE(form->ButtonOpenFileChecksum->geometry().right(),
             form->EditInputFileChecksum->geometry().right() + 23);
    QCOMPARE(form->ProgressBarSplit->geometry().right(),
             form->ButtonOutputfileSplit->geometry().right());
    QCOMPARE(form->EditOutputFileSplitSize->width(), 73);  // only the path boxes widen
    // The preset list keeps its width; the Checksum page's list of parts takes the height.
    QVERIFY(form->ComboBoxPresetSplit->width() <= 260);
    // Compares two yes-or-no answers: the list is taller than 150 exactly when the window is
    // taller than 500. At 387 both are false, at 600 both are true.
    QTRY_COMPARE(form->ListVerifyChecksum->height() > 150, height > 500);
  }

  // The longest lines the pages write, in full at the smallest size: a wrapped line has
  // the height for its text, any other line and caption the width.
  void longestLinesFit() {
#ifdef _WIN32
    // Under Wine the offscreen platform lays out with substitute fonts, wider than Windows'
    // own: the fit is measured with the fonts the Linux build uses.
    QSKIP("laid out with substitute fonts under Wine");
#endif
    ShowForm();
    // The smallest size is the hardest case; in a wider window the lines have more room.
    form->resize(form->minimumSize());
    const QString path = QStringLiteral("/media/usb/holiday-video.mkv");
    form->LabelPlanSplit->setText(
        QString::fromUtf8("29 parts: 28 \u00d7 7168 KB and 1 \u00d7 4096 KB (200 MiB in all); "
                          "replaces an older set of "
                          "129 parts"));
    form->LabelWarningsSplit->setText(QStringLiteral(
        "The output directory's file system (FAT32: files below 4 GiB) cannot hold parts of "
        "this size; it has 150 MiB free, less than the set needs (200 MiB)"));
    form->LabelChecksumFileJoin->setText(QStringLiteral(
        "Checksum file holiday-video-summer.mkv.sha256 found: every part is checked while "
        "joining"));
    form->LabelReplacesJoin->setText(
        QStringLiteral("replaces holiday-video-summer.mkv.joined.12 from the last join"));
    for (QLabel* line :
         {form->LabelProgressSplit, form->LabelProgressJoin, form->LabelProgressChecksum})
      line->setText("Part " + path + ".003 is missing (" + path + ".004 to " + path +
                    ".006 follow)");
    for (QWidget* page : {form->TabSplit, form->TabJoin, form->TabChecksum}) {
      form->PageControl->setCurrentWidget(page);
      QTRY_COMPARE(page->width(), form->PageControl->contentsRect().width());
      for (const QLabel* label : page->findChildren<QLabel*>()) {
        // isVisibleTo() asks whether the label would show if its page did, so it does not depend
        // on the window being on screen. Labels hidden on their own, or empty, have nothing to
        // fit.
        if (label->text().isEmpty() || !label->isVisibleTo(page))
          continue;
        const int room = label->contentsRect().width();
        if (label->wordWrap()) {
          // For a wrapped line the width is given and the height is the question: the text, broken
          // at this width, must not need more lines than the label has room for.
          QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                   qPrintable(label->objectName()));
        } else {
          // A line that does not wrap is cut off at the right, so its full text width has to fit.
          QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= room,
                   qPrintable(label->objectName()));
        }
      }
    }
  }

  // %1 stands for the temporary directory, which does not exist yet when the rows are built; the
  // test puts it in. Exit code 2 marks a wrong command line, 1 a file that cannot be opened as
  // asked.
  void commandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("nothing") << QStringList{} << int(TWindowArgs::waRun) << "" << 0;
    QTest::newRow("a first part") << QStringList{"%1/s.bin.001"} << int(TWindowArgs::waRun) << ""
                                  << 0;
    // The value after -platform must be skipped together with its option, or "offscreen" would
    // count as a file and the part as a second one.
    QTest::newRow("Qt's options left to Qt")
        << QStringList{"-platform", "offscreen", "-reverse", "%1/s.bin.001"}
        << int(TWindowArgs::waRun) << "" << 0;
    // After -- the argument is a file name, so the complaint is about a missing file with exit
    // code 1, not about an unknown option with 2.
    QTest::newRow("after --, a name like an option")
        << QStringList{"--", "-x"} << int(TWindowArgs::waError) << "fendro: -x: no such file" << 1;
    // The request for help is honoured even though two files alone would be an error.
    QTest::newRow("help wins") << QStringList{"a", "b", "--help"} << int(TWindowArgs::waHelp) << ""
                               << 0;
    QTest::newRow("version") << QStringList{"-V"} << int(TWindowArgs::waVersion) << "" << 0;
    QTest::newRow("two files") << QStringList{"%1/s.bin.001", "%1/s.bin.002"}
                               << int(TWindowArgs::waError)
                               << "fendro: one file at a time: '%1/s.bin.001' and "
                                  "'%1/s.bin.002' (try 'fendro --help')"
                               << 2;
    QTest::newRow("unknown option")
        << QStringList{"--frobnicate"} << int(TWindowArgs::waError)
        << "fendro: unknown option '--frobnicate' (try 'fendro --help')" << 2;
    QTest::newRow("missing file") << QStringList{"%1/gone"} << int(TWindowArgs::waError)
                                  << "fendro: %1/gone: no such file" << 1;
    QTest::newRow("a directory") << QStringList{"%1"} << int(TWindowArgs::waError)
                                 << "fendro: %1: is a directory, not a file" << 1;
  }
  // `fendro FILE`: what the command line asks for, and the file opened as a drop on the
  // Main page opens it.
  void commandLine() {
    QFETCH(QStringList, args);
    QFETCH(int, action);
    QFETCH(QString, message);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    QFile part(dir.filePath("s.bin.001"));
    QVERIFY(part.open(QIODevice::WriteOnly) && part.write("12345") == 5);
    // Closed so that its five bytes are on disk before the parser and the form look at the file.
    part.close();
    std::vector<std::string> given;
    for (const QString& arg : args)
      given.push_back(FromQt(QString(arg).replace("%1", dir.path())));
    const TWindowArgs parsed = ParseWindowArgs(given);
    QCOMPARE(int(parsed.Action), action);
    // Names in the system's syntax, whatever separator they were given with.
    QCOMPARE(ToQt(parsed.Message),
             QDir::toNativeSeparators(QString(message).replace("%1", dir.path())));
    QCOMPARE(parsed.ExitCode, exitCode);
    // Of the rows that run, the one without arguments has no file to open and ends here.
    if (parsed.Action == TWindowArgs::waRun && !parsed.File.empty()) {
      form->OpenFile(parsed.File);
      QCOMPARE(CurrentPage(), QStringLiteral("TabJoin"));
      QCOMPARE(form->EditInputFileJoin->text(),
               QDir::toNativeSeparators(dir.filePath("s.bin.001")));
      // One part lies in the directory, so the count of input files is 1.
      QCOMPARE(form->EditInputFilesCount->text(), QStringLiteral("1"));
    }
  }

  // An error of the command line reaches a launcher's user in a box, where one can be seen.
  void commandLineErrorBox_data() {
    // Whether a terminal is attached is passed as a value, so the rows give the same answer
    // wherever the tests run.
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<QString>("platformVariable");  // QT_QPA_PLATFORM; empty: unset
    QTest::addColumn<QString>("display");           // DISPLAY; empty: unset
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("box");
    QTest::newRow("terminal") << true << ""
                              << ":0" << QStringList{"/gone"} << false;
    QTest::newRow("launcher") << false << ""
                              << ":0" << QStringList{"/gone"} << true;
    // Windows has no display variable: a launcher always has a desktop to show a box on.
#ifdef _WIN32
    constexpr bool boxWithoutDisplay = true;
#else
    constexpr bool boxWithoutDisplay = false;
#endif
    QTest::newRow("launcher, no display") << false << ""
                                          << "" << QStringList{"/gone"} << boxWithoutDisplay;
    QTest::newRow("offscreen variable") << false << "offscreen"
                                        << ":0" << QStringList{"/gone"} << false;
    // The command line beats the variable: "xcb" alone would allow a box, but the option names
    // offscreen. Its parameters after the colon must not hide the name.
    QTest::newRow("offscreen option wins")
        << false << "xcb"
        << ":0" << QStringList{"-platform", "offscreen:size=9", "/gone"} << false;
    // A platform named explicitly is enough for a box, even with no display variable set.
    QTest::newRow("platform named, no display") << false << "wayland"
                                                << "" << QStringList{"/gone"} << true;
  }
  void commandLineErrorBox() {
    QFETCH(bool, terminal);
    QFETCH(QString, platformVariable);
    QFETCH(QString, display);
    QFETCH(QStringList, args);
    QFETCH(bool, box);
    // The environment belongs to the whole process, so the three variables are kept and put back
    // for the tests that follow.
    const QByteArray savedPlatform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    const QByteArray savedWayland = qgetenv("WAYLAND_DISPLAY");
    // An empty value removes the variable instead of setting it to nothing. That suits both uses:
    // an empty column means unset, and qgetenv() returns an empty array for a variable that did
    // not exist.
    const auto set = [](const char* name, const QByteArray& value) {
      value.isEmpty() ? qunsetenv(name) : qputenv(name, value);
    };
    set("QT_QPA_PLATFORM", platformVariable.toUtf8());
    set("DISPLAY", display.toUtf8());
    // A Wayland session of the person running the tests would otherwise count as a display in the
    // rows that have none.
    qunsetenv("WAYLAND_DISPLAY");
    std::vector<std::string> given;
    for (const QString& arg : args)
      given.push_back(FromQt(arg));
    // The answer is kept and compared only after the environment is restored, because a failing
    // QCOMPARE returns at once.
    const bool wants = ErrorWantsBox(given, terminal);
    set("QT_QPA_PLATFORM", savedPlatform);
    set("DISPLAY", savedDisplay);
    set("WAYLAND_DISPLAY", savedWayland);
    QCOMPARE(wants, box);
  }

  // A box carries the icon of its kind and does not hold the caller: a run behind it goes
  // on showing its progress.
  void messageBoxesShowTheirKindAndReturn() {
    ShowForm();
    // Without an observer the boxes are really created, which is what this test needs.
    SetUiObserver(nullptr);
    ShowMessageBox(QStringLiteral("plain"));
    // Reaching this line at all shows that ShowMessageBox() did not wait for an answer. The active
    // modal widget is the box just opened.
    auto* plain = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    TApplication::Instance().ShowException(Exception("broken"));
    auto* error = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Put back before the first check, since a failing check leaves the test early and later tests
    // rely on the observer.
    SetUiObserver(&observer);
    QVERIFY(plain != nullptr && error != nullptr && plain != error);
    QCOMPARE(plain->icon(), QMessageBox::Warning);
    QCOMPARE(plain->text(), QStringLiteral("plain"));
    QCOMPARE(error->icon(), QMessageBox::Critical);
    QCOMPARE(error->text(), QStringLiteral("broken"));
    QCOMPARE(plain->parentWidget(), form.get());
    // Closed in reverse order, the newest modal box first.
    error->close();
    plain->close();
  }

  // One row for each way an exception can be typed: two of the program's own classes, a standard
  // one, and a plain int. The last carries no text, so a fixed message is expected.
  void uncaughtExceptionsReachTheDisplay_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("run-time error") << "fendro"
                                    << "File not found";
    QTest::newRow("conversion error") << "convert"
                                      << "'' is not a valid integer value";
    QTest::newRow("std::exception") << "std"
                                    << "vector too long";
    QTest::newRow("anything else") << "int"
                                   << "Unknown exception";
  }
  void uncaughtExceptionsReachTheDisplay() {
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    ShowForm();
    // The page owns the button, so it is destroyed together with the form.
    auto* button = new QPushButton(QStringLiteral("Throw"), form->TabMain);
    // OnEvent() is what stands between the handler and Qt: the exception must be caught and
    // displayed there, as it may not travel through Qt's event dispatch. The strings are captured
    // by value, because the connection outlives this statement.
    OnEvent(button, &QPushButton::clicked, form.get(), [kind, shown] {
      if (kind == QLatin1String("fendro"))
        throw EInOutError(2, FromQt(shown));
      if (kind == QLatin1String("convert"))
        throw EConvertError(FromQt(shown));
      if (kind == QLatin1String("std"))
        throw std::length_error(FromQt(shown));
      throw 42;
    });
    // click() runs the handler at once, so the error is already recorded on the next line.
    button->click();
    QCOMPARE(observer.Errors, QList<QString>{shown});
    // The program runs on: the window still answers.
    form->MenuSplit->trigger();
    QCOMPARE(CurrentPage(), QStringLiteral("TabSplit"));
    // A second throw is reported like the first: displaying an error must not switch the handling
    // off.
    button->click();
    QCOMPARE(observer.Errors.size(), 2);
  }

  void exceptionHookReplacesTheDisplay() {
    QObject* seenSender = nullptr;
    QString seenMessage;
    // With a hook installed, the exception goes to it and the normal display stays silent. The
    // sender is the object whose signal was being handled. init() removes the hook before the next
    // test.
    TApplication::Instance().OnException = [&](QObject* sender, Exception& e) {
      seenSender = sender;
      seenMessage = ToQt(e.Message());
    };
    OnEvent(form->MenuMain, &QAction::triggered, form.get(), [] { throw EIntOverflow(); });
    form->MenuMain->trigger();
    QCOMPARE(seenSender, form->MenuMain);
    QCOMPARE(seenMessage, QStringLiteral("Integer overflow"));
    QVERIFY(observer.Errors.isEmpty());
  }

  // The window is served both from the per-block pump, which rations its clock reads, and
  // while an engine waits for its digest workers, a call every few milliseconds.
  void messagePumpServesBlocksAndWaits() {
    bool served = false;
    // A zero timer fires only when events are processed, so the flag shows that a pump call really
    // did so.
    QTimer::singleShot(0, [&] { served = true; });
    QElapsedTimer clock;
    clock.start();
    // Called repeatedly because a single call may skip its turn; the limit of two seconds turns a
    // pump that never serves into a failure.
    while (!served && clock.elapsed() < 2000)
      ProcessMessages();
    QVERIFY(served);

    served = false;
    QTimer::singleShot(0, [&] { served = true; });
    // At most four calls, 10 milliseconds apart, so this variant has to serve within a few calls.
    // The rationing of the per-block pump, tuned to very frequent calls, would be too slow here.
    for (int wait = 0; wait < 4 && !served; ++wait) {
      QThread::msleep(10);
      ProcessMessagesWaiting();
    }
    QVERIFY(served);
  }

  // The handler has its own guard besides the disabled button, since the button is updated only by
  // the timer and can lag behind a task that has just begun.
  void startRefusedWhileAnotherTaskRuns() {
    form->Timer1->stop();
    // Each function page's Start, while a task of another page runs.
    const std::pair<QWidget*, TTaskKind> cases[] = {
        {form->TabSplit, tkJoin}, {form->TabJoin, tkChecksum}, {form->TabChecksum, tkSplit}};
    for (const auto& [page, running] : cases) {
      // Emptied for each case, so that exactly one beep per refusal is checked.
      observer.Beeps.clear();
      form->PageControl->setCurrentWidget(page);
      form->RunningTask = running;
      // Called directly, because a click on the button would do nothing while it is disabled.
      form->ButtonStartClick(form->ButtonStart);
      QCOMPARE(observer.Beeps, QList<int>{kBeepSimple});
      QCOMPARE(form->RunningTask, running);
      // The refused Start must leave no trace: neither the status text nor the running task
      // changes.
      QCOMPARE(form->StatusPanel->text(), QStringLiteral("Ready"));
    }
    form->RunningTask = tkNone;
  }

  void keyFilterSeesTypedCharacters_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seen");  // -1: the filter is not asked
    QTest::newRow("digit") << int(Qt::Key_7) << 0 << "7" << int('7');
    QTest::newRow("letter") << int(Qt::Key_A) << 0 << "a" << int('a');
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << "\b" << 8;
    QTest::newRow("enter") << int(Qt::Key_Return) << 0 << "\r" << 13;
    QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << "\x1b" << 27;
    QTest::newRow("ctrl+v") << int(Qt::Key_V) << int(Qt::ControlModifier) << "\x16" << 22;
    QTest::newRow("ctrl+a, no text") << int(Qt::Key_A) << int(Qt::ControlModifier) << "" << 1;
    QTest::newRow("e acute") << int(Qt::Key_Eacute) << 0 << "\u00e9" << 0xe9;
    QTest::newRow("euro sign") << int(Qt::Key_unknown) << 0 << "\u20ac" << 255;
    QTest::newRow("arrow") << int(Qt::Key_Left) << 0 << "" << -1;
    QTest::newRow("delete") << int(Qt::Key_Delete) << 0 << "\x7f" << -1;
  }
  void keyFilterSeesTypedCharacters() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(int, seen);
    TEdit edit;
    edit.setText(QStringLiteral("12"));
    QList<int> asked;
    edit.OnKeyPress = [&](QObject*, char& typed) {
      // char may be signed, and 0xe9 would then be recorded as -23.
      asked.append(static_cast<unsigned char>(typed));
      typed = 0;
    };
    // Built by hand rather than with QTest::keyClick(), so that key, modifiers and text are
    // exactly those of the row, even where they do not match.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    QApplication::sendEvent(&edit, &press);
    QCOMPARE(asked, seen < 0 ? QList<int>{} : QList<int>{seen});
    // Setting the character to 0 must discard it. Keys the filter is not asked about are left out,
    // as the box is free to act on them.
    if (seen >= 0)
      QCOMPARE(edit.text(), QStringLiteral("12"));  // discarded
  }

  // The filter may keep, drop or replace a character. Of "1x2y", 1 and 2 pass, x becomes 0 and is
  // dropped, and y is replaced by Y, giving "12Y".
  void keyFilterPassesWhatItKeeps() {
    TEdit edit;
    edit.OnKeyPress = [](QObject*, char& typed) {
      if (typed == 'x')
        typed = 0;
      if (typed == 'y')
        typed = 'Y';
    };
    QTest::keyClicks(&edit, QStringLiteral("1x2y"));
    QCOMPARE(edit.text(), QStringLiteral("12Y"));
    // Backspace reaches the filter as 8 and is left as it is, so it must still delete the Y.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QStringLiteral("12"));
  }
};

// Supplies main() with a QApplication and runs the private slots as tests. The class is declared
// in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
