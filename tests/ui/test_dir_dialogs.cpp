// The directory selection dialog and the create-directory dialog, really open and driven
// as a user drives them: clicks, double-clicks and keys into the controls; beeps, message
// boxes and error boxes read from the observer.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DialogCreateDir.h"
#include "DirBox.h"
#include "DirControls.h"
#include "Exceptions.h"
#include "Gui.h"
#include "MUtil.h"
#include "PageHarness.h"
#include "Path.h"
#include "Toolkit.h"

using namespace fendro;
using fendro::test::TOnModal;
using fendro::test::TypeText;

namespace {

// Opens the directory selection dialog and the create-directory dialog for real and works them
// from inside their modal loops. Since the call that opens a dialog blocks, a test first sets up a
// TOnModal whose function gets the open dialog, then makes the call, and afterwards checks the
// result, the directory handed back and that the function ran. The fixture gives each test a fresh
// temporary directory, a clean observer, a fixed volume list and a sentinel exception hook.
// Expected paths are built in the system's own syntax, so most tests run unchanged on Windows and
// POSIX.
std::vector<std::string> EntryPaths(const TDirectoryListBox* list) {
  std::vector<std::string> paths;
  for (int i = 0; i < list->count(); ++i)
    paths.push_back(TDirectoryListBox::EntryPath(list->item(i)));
  return paths;
}

// A user's double-click: press, release, then the second press that the system reports as
// the double-click, and its release.
void DoubleClick(TDirectoryListBox* list, QListWidgetItem* item) {
  // The point is worked out once, before the first press. Opening an entry can refill the list, so
  // the item is not touched again after this.
  const QPoint at = list->visualItemRect(item).center();
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

// The fixture: init and cleanup run around each test and each data row, and the members below are
// the state that the tests share with the functions they pass to the dialogs.
class TestDirDialogs : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void mountedVolumesLeavePseudoFileSystemsOut();
  void okHandsBackWithSeparator_data();
  void okHandsBackWithSeparator();
  void emptyStartOpensInProgramDirectory();
  void closingRestoresHookAndGivesResult_data();
  void closingRestoresHookAndGivesResult();
  void unreadableStartRaisesAndKeepsDirectory_data();
  void unreadableStartRaisesAndKeepsDirectory();
  void vanishedStartOpensOnNearestParent();
  void singleClickSelectsDoubleClickOrEnterOpens_data();
  void singleClickSelectsDoubleClickOrEnterOpens();
  void driveNotReadyIsNamedAndBoxBackOnRoot_data();
  void driveNotReadyIsNamedAndBoxBackOnRoot();
  void createDirButtonMovesToNewDirectory();

  void createKeyFilter_data();
  void createKeyFilter();
  void createDirectory_data();
  void createDirectory();
  void createFailureReportsAndCancels_data();
  void createFailureReportsAndCancels();

 private:
  // In the system's syntax, as the dialogs show it.
  std::string Path(const QString& relative) const {
    // An empty argument gives the temporary directory with a trailing separator, which
    // createKeyFilter uses as a parent.
    return FromQt(QDir::toNativeSeparators(dir_->path() + QLatin1Char('/') + relative));
  }
  QString Dir() const { return QDir::toNativeSeparators(dir_->path()); }
  // The root of the volume the test's directories are on, and of the working directory.
  static std::string Root() { return RootOf(FromQt(QDir::currentPath())); }
  void UseVolumes(std::vector<std::string> extra) {
    // The list is captured by value because the lister is called long after this function has
    // returned.
    SetVolumeLister([extra] { return extra; });
  }

  // The working directory at the start, put back by cleanupTestCase.
  QString startDir_;
  // Held by pointer so that init can make a new directory for each test and cleanup can delete it
  // at a set moment.
  std::unique_ptr<QTemporaryDir> dir_;
  TUiObserver observer_;
  // Set when an exception reaches the application-wide hook that init installs. While the
  // selection dialog is shown it must stay false, and after closing it must be settable again.
  bool sentinelCalled_ = false;
};

void TestDirDialogs::initTestCase() {
  // On the volume of the temporary directories (Windows: C:, not the drive the tests are
  // started from), which is the fallback volume then; never in a directory a test deletes.
  startDir_ = QDir::currentPath();
  QVERIFY(QDir::setCurrent(QDir::tempPath()));
}

void TestDirDialogs::cleanupTestCase() {
  QDir::setCurrent(startDir_);
}

void TestDirDialogs::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  // Most tests start in this subdirectory x, and createFailureReportsAndCancels uses it as the
  // name that is already taken.
  QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("x")));
  // A new observer drops the beeps, messages and errors of the test before, so tests can compare
  // whole lists.
  observer_ = TUiObserver();
  SetUiObserver(&observer_);
  UseVolumes({});  // only the fallback: the machine's own mounts must not shape the results
  sentinelCalled_ = false;
  TApplication::Instance().OnException = [this](QObject*, Exception&) { sentinelCalled_ = true; };
}

void TestDirDialogs::cleanup() {
  // The hook captures this and the observer is a member, so both are taken out of the program's
  // global state here, also after a failed test.
  TApplication::Instance().OnException = nullptr;
  SetVolumeLister(nullptr);
  SetUiObserver(nullptr);
  dir_.reset();
}

void TestDirDialogs::mountedVolumesLeavePseudoFileSystemsOut() {
  // Takes out the fixed list from init, because this test is about the real volumes of the
  // machine.
  SetVolumeLister(nullptr);
  const std::vector<std::string> volumes = MountedVolumes();
  QVERIFY(!volumes.empty());
#ifdef _WIN32
  // The drives, each as its root, the fallback's among them.
  QVERIFY(std::find(volumes.begin(), volumes.end(), FallbackVolume()) != volumes.end());
  for (const std::string& volume : volumes) {
    QVERIFY2(volume.size() == 3 && volume[0] >= 'A' && volume[0] <= 'Z' && volume[1] == ':' &&
                 volume[2] == '\\',
             volume.c_str());
  }
  // A path belongs to the listed volume it lies under. A drive that is not in the list still gives
  // its own root, as E: shows.
  QCOMPARE(VolumeOf("D:\\data\\a", {"C:\\", "D:\\"}), std::string("D:\\"));
  QCOMPARE(VolumeOf("E:\\x", {"C:\\", "D:\\"}), std::string("E:\\"));
#else
  QCOMPARE(volumes.front(), std::string("/"));
  for (const std::string& volume : volumes) {
    for (const char* pseudo : {"/proc", "/sys", "/dev/pts", "/dev/mqueue", "/sys/fs/cgroup"})
      QVERIFY2(volume != pseudo, volume.c_str());
  }
  // The longest matching mount wins: /, /media and /media/usb all contain the path, and the last
  // is the answer.
  QCOMPARE(VolumeOf("/media/usb/a", {"/", "/media", "/media/usb"}), std::string("/media/usb"));
  // A match must end at a separator. As plain text /media/usb is the beginning of /media/usb2, but
  // it is another directory, so the root is the answer.
  QCOMPARE(VolumeOf("/media/usb2", {"/", "/media/usb"}), std::string("/"));
#endif
}

void TestDirDialogs::okHandsBackWithSeparator_data() {
  QTest::addColumn<QString>("start");
  // "@" stands for the temporary directory, "^" for its volume's root; "/" for the separator.
  QTest::addColumn<QString>("expected");
  QTest::newRow("directory") << "@/x"
                             << "@/x/";
  QTest::newRow("directory given with separator") << "@/x/"
                                                  << "@/x/";
  // A root already ends in a separator, and a second one must not be added.
  QTest::newRow("root stays as it is") << "^"
                                       << "^";
}

void TestDirDialogs::okHandsBackWithSeparator() {
  QFETCH(QString, start);
  QFETCH(QString, expected);
  // The temporary path goes in before the separators are converted, as Qt writes it with slashes.
  // The root goes in afterwards because Root() is already in the system's syntax.
  const auto fill = [this](QString text) {
    text.replace(QLatin1Char('@'), dir_->path());
    return QDir::toNativeSeparators(text).replace(QLatin1Char('^'), ToQt(Root()));
  };
  std::string directory = FromQt(fill(start));
  TOnModal<TFormDirBox> onOpen(
      [](TFormDirBox* dialog) { QTest::mouseClick(dialog->ButtonOK, Qt::LeftButton); });
  // Blocks until the dialog closes. The click on OK comes from the function set up above, so that
  // has to exist before this call.
  QCOMPARE(ExecuteDirBox(directory, true), mrOk);
  QVERIFY(onOpen.Done());
  QCOMPARE(ToQt(directory), fill(expected));
}

void TestDirDialogs::emptyStartOpensInProgramDirectory() {
  std::string directory;
  std::string shown;
  TOnModal<TFormDirBox> onOpen([&](TFormDirBox* dialog) {
    // Read while the dialog is open, since this is the list's own directory. It has no trailing
    // separator, while the directory handed back has one.
    shown = dialog->DirList->Directory();
    QTest::mouseClick(dialog->ButtonOK, Qt::LeftButton);
  });
  QCOMPARE(ExecuteDirBox(directory, false), mrOk);
  const QString programDir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
  QCOMPARE(ToQt(shown), programDir);
  QCOMPARE(ToQt(directory), programDir + QDir::separator());
}

void TestDirDialogs::closingRestoresHookAndGivesResult_data() {
  QTest::addColumn<QString>("closeBy");
  QTest::addColumn<bool>("allowCreate");
  QTest::addColumn<int>("result");
  QTest::addColumn<QString>("handedBack");
  // OK hands back the directory with a separator added. The three ways of cancelling must leave
  // the caller's string exactly as it was given, without one.
  QTest::newRow("OK") << "ok" << true << mrOk << "/x/";
  QTest::newRow("Cancel") << "cancel" << false << mrCancel << "/x";
  QTest::newRow("Escape") << "escape" << true << mrCancel << "/x";
  QTest::newRow("close box") << "close" << false << mrCancel << "/x";
}

void TestDirDialogs::closingRestoresHookAndGivesResult() {
  QFETCH(QString, closeBy);
  QFETCH(bool, allowCreate);
  QFETCH(int, result);
  QFETCH(QString, handedBack);
  std::string directory = Path("x");
  TOnModal<TFormDirBox> onOpen([&](TFormDirBox* dialog) {
    QCOMPARE(dialog->size(), QSize(389, 215));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Directory selection"));
    QCOMPARE(dialog->LabelTitle3->text(), QStringLiteral("Double-click a directory to select it"));
    QCOMPARE(dialog->ButtonCreateDir->isEnabled(), allowCreate);
    // While shown, run-time errors reach the dialog's hook, not the one installed before.
    Guarded(dialog, [] { throw EInOutError(kErrorNotReady, "I/O error"); });
    Guarded(dialog, [] { throw Exception("Something else"); });
    QCOMPARE(
        observer_.Errors,
        QList<QString>({ToQt("Drive:  " + DriveName(Root()) + ": not ready."), "Something else"}));
    QVERIFY(!sentinelCalled_);
    if (closeBy == "ok")
      QTest::mouseClick(dialog->ButtonOK, Qt::LeftButton);
    if (closeBy == "cancel")
      QTest::mouseClick(dialog->ButtonCancel, Qt::LeftButton);
    if (closeBy == "escape")
      QTest::keyClick(dialog->DirList, Qt::Key_Escape);
    if (closeBy == "close")
      dialog->close();
    QVERIFY(!dialog->isVisible());
  });
  QCOMPARE(ExecuteDirBox(directory, allowCreate), result);
  QVERIFY(onOpen.Done());
  QCOMPARE(ToQt(directory), QDir::toNativeSeparators(dir_->path() + handedBack));
  // Thrown once the dialog is gone, this must reach the sentinel again. The error count staying at
  // 2 shows that the dialog's hook no longer takes part.
  Guarded(nullptr, [] { throw Exception("after"); });
  QVERIFY(sentinelCalled_);
  QCOMPARE(observer_.Errors.size(), 2);
}

void TestDirDialogs::unreadableStartRaisesAndKeepsDirectory_data() {
  QTest::addColumn<QString>("start");
  QTest::addColumn<int>("errorCode");
  QTest::newRow("volume not ready") << "/usb/data" << kErrorNotReady;
}

void TestDirDialogs::unreadableStartRaisesAndKeepsDirectory() {
  QFETCH(QString, start);
  QFETCH(int, errorCode);
  // Contrast with vanishedStartOpensOnNearestParent: there a directory is missing on a readable
  // volume and a parent serves instead, while here the volume's own root cannot be read, so there
  // is nothing to fall back to and the call throws.
  UseVolumes({Path("usb")});  // its root does not exist, so it cannot be read
  const std::string given = FromQt(QDir::toNativeSeparators(dir_->path() + start));
  std::string directory = given;
  // Does nothing by design. It is there so that Done can show afterwards that no dialog was
  // opened.
  TOnModal<TFormDirBox> onOpen([](TFormDirBox*) {});
  // Zero stands for nothing thrown, so a call that returns normally fails the comparison below.
  int code = 0;
  try {
    ExecuteDirBox(directory, true);
  } catch (const EInOutError& e) {
    code = e.ErrorCode;
  }
  QCOMPARE(code, errorCode);
  QCOMPARE(directory, given);
  QVERIFY(!onOpen.Done());
  const QWidgetList windows = QApplication::topLevelWidgets();
  // Looks through the remaining top-level windows to show that the half-opened dialog was
  // destroyed when the exception passed.
  QVERIFY(std::none_of(windows.begin(), windows.end(),
                       [](QWidget* w) { return qobject_cast<TFormDirBox*>(w) != nullptr; }));
  // The sentinel still answers, so the failed call left the application's hook as it found it.
  Guarded(nullptr, [] { throw Exception("hook untouched"); });
  QVERIFY(sentinelCalled_);
}

void TestDirDialogs::vanishedStartOpensOnNearestParent() {
  QVERIFY(QDir(dir_->path()).mkpath("kept"));
  // Both gone and deeper are missing, so the search climbs two levels to kept, which does exist.
  std::string directory = Path("kept/gone/deeper/");
  std::string openedOn;
  TOnModal<TFormDirBox> onOpen([&](TFormDirBox* dialog) {
    openedOn = dialog->DirList->Directory();
    QTest::mouseClick(dialog->ButtonOK, Qt::LeftButton);
  });
  QCOMPARE(ExecuteDirBox(directory, true), mrOk);
  QVERIFY(onOpen.Done());
  QCOMPARE(openedOn, Path("kept"));
  QCOMPARE(directory, Path("kept/"));
}

void TestDirDialogs::singleClickSelectsDoubleClickOrEnterOpens_data() {
  QTest::addColumn<bool>("useEnter");
  QTest::newRow("double-click") << false;
  QTest::newRow("Enter") << true;
}

void TestDirDialogs::singleClickSelectsDoubleClickOrEnterOpens() {
  QFETCH(bool, useEnter);
  // Made out of order so that the order in the list must come from sorting. By plain character
  // codes C would stand before a and .hidden before them all; the expected order a, b, C, .hidden
  // ignores case and puts hidden names last.
  for (const char* name : {"b", "a", "C", ".hidden"})
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("x/") + name));
  std::string directory = Path("x");
  TOnModal<TFormDirBox> onOpen([&](TFormDirBox* dialog) {
    TDirectoryListBox* list = dialog->DirList;
    // The tree path down to x, then its subdirectories sorted, hidden ones last.
    std::vector<std::string> expected{Root()};
    std::string path = Root();
    for (const QString& part :
         dir_->path().mid(static_cast<qsizetype>(Root().size())).split(QLatin1Char('/'))) {
      // For a temporary directory /tmp/abc this adds /tmp and then /tmp/abc after the root. The
      // separator is appended after the push, so entries carry none at the end.
      path += FromQt(part);
      expected.push_back(path);
      path += kPathDelim;
    }
    for (const char* name : {"x", "x/a", "x/b", "x/C", "x/.hidden"})
      expected.push_back(Path(name));
    QCOMPARE(EntryPaths(list), expected);
    QCOMPARE(TDirectoryListBox::EntryPath(list->currentItem()), Path("x"));

    QListWidgetItem* b = list->FindEntry(Path("x/b"));
    QVERIFY(b != nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(b).center());
    // A single click moves the selection alone; the list and the dialog both stay in x.
    QCOMPARE(list->currentItem(), b);
    QCOMPARE(dialog->Directory, Path("x"));
    QCOMPARE(list->Directory(), Path("x"));

    // Enter acts on the current entry, which is b from the click above.
    if (useEnter) {
      QTest::keyClick(list, Qt::Key_Return);
    } else {
      DoubleClick(list, b);
    }
    // From here on entries are looked up by path and not through b, because opening a directory
    // fills the list anew.
    QCOMPARE(list->Directory(), Path("x/b"));
    QCOMPARE(dialog->Directory, Path("x/b"));
    QCOMPARE(TDirectoryListBox::EntryPath(list->currentItem()), Path("x/b"));
    QVERIFY(dialog->isVisible());

    // Up again through the root entry.
    DoubleClick(list, list->item(0));
    // The first entry is the root, so one double-click goes up all the levels at once.
    QCOMPARE(dialog->Directory, Root());
    QTest::mouseClick(dialog->ButtonOK, Qt::LeftButton);
  });
  QCOMPARE(ExecuteDirBox(directory, true), mrOk);
  QVERIFY(onOpen.Done());
  QCOMPARE(directory, Root());
}

void TestDirDialogs::driveNotReadyIsNamedAndBoxBackOnRoot_data() {
  QTest::addColumn<QString>("start");
  // Else it moves to where the list was on the fallback volume: the program's directory, or the
  // root when the program is elsewhere (Windows: started from another drive).
  QTest::addColumn<bool>("listStays");
  QTest::newRow("list on the root volume") << "x" << true;
  QTest::newRow("list on another volume") << "vol/sub" << false;
}

void TestDirDialogs::driveNotReadyIsNamedAndBoxBackOnRoot() {
  QFETCH(QString, start);
  QFETCH(bool, listStays);
  QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("vol/sub")));
  const std::string usb = Path("usb");  // no such directory: its root cannot be read
  // An ordinary directory serves as the second volume and a missing one as the drive that is not
  // ready, so no real drive is needed.
  UseVolumes({Path("vol"), usb});
  std::string directory = Path(start);
  const std::string programDir =
      FromQt(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
  // Three outcomes: the list keeps its directory if it was on the fallback volume already;
  // otherwise it goes to the program's directory if that lies on the same volume, and to the root
  // if not.
  const std::string expectedList = listStays                      ? directory
                                   : RootOf(programDir) == Root() ? programDir
                                                                  : Root();
  TOnModal<TFormDirBox> onOpen([&](TFormDirBox* dialog) {
    TDriveComboBox* combo = dialog->DriveCombo;
    QCOMPARE(combo->Drive(), VolumeOf(directory, MountedVolumes()));
    QCOMPARE(dialog->DirList->Directory(), directory);
    // The user picks the unreadable volume with the arrow keys.
    combo->setFocus();
    // The signed distance in the combo box: its size is the number of key presses and its sign
    // picks Down or Up, so the test does not depend on how the volumes are ordered.
    const int steps = combo->findText(ToQt(usb)) - combo->currentIndex();
    // With a distance of zero no key would be sent and the unreadable volume would never be tried.
    QVERIFY(steps != 0);
    for (int i = 0; i < std::abs(steps); ++i)
      QTest::keyClick(combo, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(observer_.Errors,
             QList<QString>({ToQt("Drive:  " + DriveName(usb) + ": not ready.")}));
    // After the error the combo box must not stay on the unreadable volume, or it would disagree
    // with the list.
    QCOMPARE(combo->Drive(), Root());
    QCOMPARE(dialog->DirList->Directory(), expectedList);
    QCOMPARE(dialog->Directory, expectedList);
    QVERIFY(dialog->isVisible());
    QVERIFY(!sentinelCalled_);
    QTest::mouseClick(dialog->ButtonOK, Qt::LeftButton);
  });
  QCOMPARE(ExecuteDirBox(directory, true), mrOk);
  QVERIFY(onOpen.Done());
  QCOMPARE(directory, IncludeBackslash(expectedList));
}

void TestDirDialogs::createDirButtonMovesToNewDirectory() {
  std::string directory = Path("x");
  TOnModal<TFormDirBox> onOpen([&](TFormDirBox* dialog) {
    QString caption;
    // A second modal dialog inside the first. Its handler is set up before the click, because the
    // click returns when the inner dialog has closed.
    TOnModal<TFormCreateDirectory> onCreate([&](TFormCreateDirectory* create) {
      caption = create->windowTitle();
      TypeText(create->EditDirectory, QStringLiteral("made"));
      QTest::keyClick(create->EditDirectory, Qt::Key_Return);
    });
    QTest::mouseClick(dialog->ButtonCreateDir, Qt::LeftButton);
    QVERIFY(onCreate.Done());
    QCOMPARE(caption, ToQt(Path("x")));
    QVERIFY(QFileInfo(ToQt(Path("x/made"))).isDir());
    // The dialog and its list both move into the new directory, so OK can follow without another
    // selection.
    QCOMPARE(dialog->Directory, Path("x/made"));
    QCOMPARE(dialog->DirList->Directory(), Path("x/made"));
    QCOMPARE(TDirectoryListBox::EntryPath(dialog->DirList->currentItem()), Path("x/made"));
    QTest::mouseClick(dialog->ButtonOK, Qt::LeftButton);
  });
  QCOMPARE(ExecuteDirBox(directory, true), mrOk);
  QVERIFY(onOpen.Done());
  QCOMPARE(directory, Path("x/made/"));
}

void TestDirDialogs::createKeyFilter_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QChar>("ctrlLetter");  // typed with Ctrl after the text; null for none
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("beeps");
  QTest::newRow("accepted set") << "Az09 -._~@" << QChar() << "Az09 -._~@" << 0;
  // Backspace is typed as a character and has to pass the filter, or typing errors could not be
  // corrected.
  QTest::newRow("backspace") << "abc\b" << QChar() << "ab" << 0;
  QTest::newRow("backslash") << "a\\b" << QChar() << "ab" << 1;
  QTest::newRow("slash") << "a/b" << QChar() << "ab" << 1;
  QTest::newRow("drive colon") << "c:" << QChar() << "c" << 1;
  QTest::newRow("other punctuation") << "a!b#c*d?e\"f" << QChar() << "abcdef" << 5;
  // These seven stand next to accepted characters in the ASCII table: the comma before the hyphen,
  // the slash after the dot, ? before @, [ after Z, the backquote before a, { after z and } before
  // ~. A range one too wide at such an end would let one through.
  QTest::newRow("just outside the ranges") << ",/?[`{}" << QChar() << "" << 7;
  QTest::newRow("accented letters") << QStringLiteral("\u00e9t\u00fc") << QChar() << "t" << 2;
  // Letters typed with Ctrl are refused too: one beep, and the text stays as it was.
  QTest::newRow("Ctrl+A") << "ab" << QChar('A') << "ab" << 1;
}

void TestDirDialogs::createKeyFilter() {
  QFETCH(QString, typed);
  QFETCH(QChar, ctrlLetter);
  QFETCH(QString, text);
  QFETCH(int, beeps);
  TFormCreateDirectory form;
  form.Directory = Path("");
  TOnModal<TFormCreateDirectory> onOpen([&](TFormCreateDirectory* dialog) {
    TypeText(dialog->EditDirectory, typed);
    if (!ctrlLetter.isNull())
      QTest::keyClick(dialog->EditDirectory, static_cast<Qt::Key>(ctrlLetter.unicode()),
                      Qt::ControlModifier);
    QCOMPARE(dialog->EditDirectory->text(), text);
    // Builds a list of that many equal beeps, so the number is checked along with the kind. A
    // count of 0 gives an empty list.
    QCOMPARE(observer_.Beeps, QList<int>(beeps, kBeepAsterisk));
    QVERIFY(dialog->isVisible());
  });
  form.exec();
  QVERIFY(onOpen.Done());
}

void TestDirDialogs::createDirectory_data() {
  QTest::addColumn<bool>("parentWithSeparator");
  QTest::addColumn<QString>("submit");
  QTest::addColumn<int>("result");
  QTest::newRow("OK, parent without separator") << false << "ok" << mrOk;
  QTest::newRow("OK, parent with separator") << true << "ok" << mrOk;
  QTest::newRow("Enter") << false << "enter" << mrOk;
  QTest::newRow("Escape") << true << "escape" << mrCancel;
  QTest::newRow("Cancel") << false << "cancel" << mrCancel;
}

void TestDirDialogs::createDirectory() {
  QFETCH(bool, parentWithSeparator);
  QFETCH(QString, submit);
  QFETCH(int, result);
  const std::string parent = Path(parentWithSeparator ? "x/" : "x");
  TFormCreateDirectory form;
  QCOMPARE(form.Directory, std::string(1, kPathDelim));  // the current drive's root
  form.Directory = parent;
  TOnModal<TFormCreateDirectory> onOpen([&](TFormCreateDirectory* dialog) {
    QCOMPARE(dialog->size(), QSize(387, 88));
    QCOMPARE(dialog->windowTitle(), ToQt(parent));
    // Focus arrives with the window's activation, which a loaded machine may deliver late.
    QTRY_COMPARE(QApplication::focusWidget(), dialog->EditDirectory);
    TypeText(dialog->EditDirectory, QStringLiteral("new"));
    if (submit == "ok")
      QTest::mouseClick(dialog->ButtonOK, Qt::LeftButton);
    if (submit == "enter")
      QTest::keyClick(dialog->EditDirectory, Qt::Key_Return);
    if (submit == "escape")
      QTest::keyClick(dialog->EditDirectory, Qt::Key_Escape);
    if (submit == "cancel")
      QTest::mouseClick(dialog->ButtonCancel, Qt::LeftButton);
    // Checked inside the handler: each way of submitting must have closed the dialog by the time
    // the click or key press returns.
    QVERIFY(!dialog->isVisible());
  });
  QCOMPARE(form.exec(), result);
  QVERIFY(onOpen.Done());
  const bool created = result == mrOk;
  QCOMPARE(QFileInfo(ToQt(Path("x/new"))).isDir(), created);
  // On success Directory becomes the new path, with one separator between parent and name whether
  // or not the parent came with its own. On cancel it keeps the parent exactly as given.
  QCOMPARE(form.Directory, created ? Path("x/new") : parent);
  QVERIFY(observer_.Beeps.isEmpty());
  QVERIFY(observer_.Messages.isEmpty());
}

void TestDirDialogs::createFailureReportsAndCancels_data() {
  QTest::addColumn<bool>("parentMissing");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("shownPath");
  QTest::newRow("existing name") << false << "x"
                                 << "/x";
  // An empty name leaves the parent path and its separator, which is what the message then shows.
  QTest::newRow("empty name") << false << ""
                              << "/";
  QTest::newRow("parent missing") << true << "new"
                                  << "/new";
}

void TestDirDialogs::createFailureReportsAndCancels() {
  QFETCH(bool, parentMissing);
  QFETCH(QString, name);
  QFETCH(QString, shownPath);
  if (parentMissing)
    QVERIFY(QDir(dir_->path()).removeRecursively());
  TFormCreateDirectory form;
  // The parent is given without a trailing separator, so the slash in the expected paths is added
  // by the dialog.
  form.Directory = FromQt(Dir());
  TOnModal<TFormCreateDirectory> onOpen([&](TFormCreateDirectory* dialog) {
    TypeText(dialog->EditDirectory, name);
    QTest::mouseClick(dialog->ButtonOK, Qt::LeftButton);
  });
  // The OK button was clicked, yet the result is mrCancel: a directory that could not be made
  // counts as a cancel, so the caller does not move into it.
  QCOMPARE(form.exec(), mrCancel);
  QVERIFY(onOpen.Done());
  // One beep and one message, so the failure is reported once.
  QCOMPARE(observer_.Beeps, QList<int>({kBeepAsterisk}));
  QCOMPARE(
      observer_.Messages,
      QList<QString>({"Unable to create \r" + QDir::toNativeSeparators(dir_->path() + shownPath)}));
  // Directory still holds the parent and not the path that failed.
  QCOMPARE(form.Directory, FromQt(Dir()));
}

QTEST_MAIN(TestDirDialogs)
#include "test_dir_dialogs.moc"
