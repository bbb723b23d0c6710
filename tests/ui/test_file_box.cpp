// The open-file dialog of our own (POSIX), really opened from the pages' "..." buttons and
// driven by keys as a user drives it: a name that is not UTF-8 is listed and chosen byte for
// byte, folders are entered and left, typed names are taken, Escape changes nothing.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "DirControls.h"
#include "Directories.h"
#include "FileBox.h"
#include "FileTypes.h"
#include "PageHarness.h"
#include "QtText.h"

using namespace fendro;
using namespace fendro::test;

namespace {

// Not UTF-8: a Latin-1 "é" and a lone 0xFF, as an old archive or a Windows share leaves them.
const std::string kLatin1Name = "caf\xe9 \xff.bin";
const std::string kUtf8Name = "na\xc3\xafve.bin";

bool MakeFile(const std::string& path, qsizetype size) {
  const QByteArray bytes = Pattern(size, 7);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0)
    return false;
  const bool written = ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) ==
                       static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && written;
}

std::int64_t SizeOfBytes(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

std::vector<std::string> Listed(const TFileListBox* list) {
  std::vector<std::string> names;
  for (int i = 0; i < list->count(); ++i)
    names.push_back(TFileListBox::EntryName(list->item(i)));
  return names;
}

// The keys go where a user's would once the dialog is the active window: shortcuts, and the
// focus widget's claim on a key before them.
bool BecameActive(TFormFileBox* box) {
  return QTest::qWaitFor([box] { return box->isActiveWindow(); }, kFailsafeMs);
}

// Types into the name box and presses Enter, as a user does.
void TypeName(TFormFileBox* box, const QString& text) {
  box->EditFileName->setFocus();
  QTest::keyClick(box->EditFileName, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box->EditFileName, Qt::Key_Delete);
  TypeText(box->EditFileName, text);
  QTest::keyClick(box->EditFileName, Qt::Key_Return);
}

}  // namespace

class TestFileBox : public TPageTest {
  Q_OBJECT

 private slots:
  void listsEntersLeavesAndChoosesTheBytes();
  void typedNames_data();
  void typedNames();
  void escapeLeavesThePageAsItWas();
  void typeBoxFiltersTheList();
  void patterns_data();
  void patterns();

 private:
  std::string Bytes(const QString& name) const { return FromQt(Path(name)); }
  // The test's folder: the two files, a hidden one and a subfolder with a file of its own.
  void MakeFolder() {
    QVERIFY(MakeFile(Bytes({}) + "/" + kLatin1Name, 1500));
    QVERIFY(MakeFile(Bytes({}) + "/" + kUtf8Name, 10));
    QVERIFY(MakeFile(Bytes(QStringLiteral(".hidden")), 10));
    QVERIFY(QDir().mkdir(Path(QStringLiteral("sub"))));
    QVERIFY(MakeFile(Bytes(QStringLiteral("sub/inner.bin")), 10));
  }
};

void TestFileBox::listsEntersLeavesAndChoosesTheBytes() {
  MakeFolder();
  window_->MenuSplit->trigger();
  TOnModal<TFormFileBox> onOpen([&](TFormFileBox* box) {
    QVERIFY(BecameActive(box));
    // Nothing chosen yet: it opens on the working directory, the name box taking the keys. A
    // folder typed in is entered.
    QCOMPARE(box->DirList->Directory(), CleanDirectory(CurrentDirectory()));
    QCOMPARE(QApplication::focusWidget(), box->EditFileName);
    TypeName(box, Dir());
    QCOMPARE(box->DirList->Directory(), FromQt(Dir()));
    QCOMPARE(box->LabelDirectory->toolTip(), Dir());
    QCOMPARE(Listed(box->FileList), (std::vector<std::string>{kLatin1Name, kUtf8Name}));
    QVERIFY(box->DirList->FindEntry(Bytes(QStringLiteral("sub"))) != nullptr);
    QVERIFY(box->EditFileName->text().isEmpty());

    // Ctrl+H shows the hidden file, after the others, and hides it again.
    box->FileList->setFocus();
    QTest::keyClick(box->FileList, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(Listed(box->FileList), (std::vector<std::string>{kLatin1Name, kUtf8Name, ".hidden"}));
    QTest::keyClick(box->FileList, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(Listed(box->FileList).size(), std::size_t{2});

    // Into the subfolder from the directory list (found by typing its start, Enter), and back
    // with Backspace from the file list.
    box->DirList->setFocus();
    QTest::keyClicks(box->DirList, QStringLiteral("su"));
    QTest::keyClick(box->DirList, Qt::Key_Return);
    QCOMPARE(box->DirList->Directory(), Bytes(QStringLiteral("sub")));
    QCOMPARE(Listed(box->FileList), std::vector<std::string>{"inner.bin"});
    box->FileList->setFocus();
    QTest::keyClick(box->FileList, Qt::Key_Backspace);
    QCOMPARE(box->DirList->Directory(), FromQt(Dir()));

    // The list found by typing the name's start; Enter chooses it.
    QTest::keyClicks(box->FileList, QStringLiteral("caf"));
    QCOMPARE(TFileListBox::EntryName(box->FileList->currentItem()), kLatin1Name);
    QCOMPARE(FromQt(box->EditFileName->text()), kLatin1Name);
    QTest::keyClick(box->FileList, Qt::Key_Return);
  });
  QTest::mouseClick(window_->ButtonInputFileSplit, Qt::LeftButton);
  QVERIFY(onOpen.Done());
  if (QTest::currentTestFailed())
    return;

  // The page has the very bytes, as from a drop, and a split writes parts named with them.
  const std::string source = Bytes({}) + "/" + kLatin1Name;
  QCOMPARE(window_->Splitter->FileName, source);
  QCOMPARE(FromQt(window_->EditInputFileSplit->text()), source);
  QCOMPARE(window_->EditInputFileSplitSize->text(), QStringLiteral("1"));
  QCOMPARE(Status(), QStringLiteral("OK"));
  TypeSize("\b\b\b\b1");
  QVERIFY(ClickStart());
  QVERIFY(WaitForState(true, false));
  QCOMPARE(SizeOfBytes(source + ".001"), 1024);
  QCOMPARE(SizeOfBytes(source + ".002"), 476);

  // The Join page's dialog opens where the split's file was chosen and lists the set's
  // first part alone (split files, *.001); a double-click on it takes the set.
  window_->MenuJoin->trigger();
  TOnModal<TFormFileBox> onJoin([&](TFormFileBox* box) {
    QCOMPARE(box->DirList->Directory(), FromQt(Dir()));
    QCOMPARE(box->ComboFileType->currentText(), QStringLiteral("split files (*.001)"));
    QCOMPARE(Listed(box->FileList), std::vector<std::string>{kLatin1Name + ".001"});
    const QPoint at = box->FileList->visualItemRect(box->FileList->item(0)).center();
    QTest::mouseClick(box->FileList->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(box->FileList->viewport(), Qt::LeftButton, {}, at);
  });
  QTest::mouseClick(window_->ButtonInputFileJoin, Qt::LeftButton);
  QVERIFY(onJoin.Done());
  QCOMPARE(FromQt(window_->EditInputFileJoin->text()), source + ".001");
  QCOMPARE(window_->EditInputFilesCount->text(), QStringLiteral("2"));
}

// What a name typed into the name box gives: the file chosen, or a message with the dialog
// left open.
void TestFileBox::typedNames_data() {
  QTest::addColumn<bool>("join");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("chosen");   // relative to the test's folder; empty: none
  QTest::addColumn<QString>("message");  // the box's text, "%1" the test's folder

  QTest::newRow("UTF-8 name") << false << QString::fromUtf8("na\u00efve.bin")
                              << QString::fromUtf8("na\u00efve.bin") << QString();
  QTest::newRow("into a subfolder")
      << false << QStringLiteral("sub/inner.bin") << QStringLiteral("sub/inner.bin") << QString();
  QTest::newRow("up and down again") << false << QStringLiteral("sub/../sub/./inner.bin")
                                     << QStringLiteral("sub/inner.bin") << QString();
  QTest::newRow("hidden, though not listed")
      << false << QStringLiteral(".hidden") << QStringLiteral(".hidden") << QString();
  QTest::newRow("missing") << false << QStringLiteral("nothing.bin") << QString()
                           << QStringLiteral("File not found: %1/nothing.bin");
  QTest::newRow("missing folder") << false << QStringLiteral("gone/inner.bin") << QString()
                                  << QStringLiteral("Folder not found: %1/gone/");
  QTest::newRow("not a regular file") << false << QStringLiteral("fifo") << QString()
                                      << QStringLiteral("Not a regular file: %1/fifo");
  QTest::newRow("join: extension added")
      << true << QStringLiteral("set") << QStringLiteral("set.001") << QString();
}

void TestFileBox::typedNames() {
  QFETCH(bool, join);
  QFETCH(QString, typed);
  QFETCH(QString, chosen);
  QFETCH(QString, message);
  MakeFolder();
  QCOMPARE(::mkfifo(Bytes(QStringLiteral("fifo")).c_str(), 0644), 0);
  QVERIFY(MakeFile(Bytes(QStringLiteral("set.001")), 10));
  // The dialogs open where the last file was chosen.
  window_->MenuChecksum->trigger();
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, Path(QStringLiteral("set.001"))));

  (join ? window_->MenuJoin : window_->MenuSplit)->trigger();
  QLineEdit* pageBox = join ? window_->EditInputFileJoin : window_->EditInputFileSplit;
  bool stayedOpen = false;
  TOnModal<TFormFileBox> onOpen([&](TFormFileBox* box) {
    QVERIFY(BecameActive(box));
    TypeName(box, typed);
    stayedOpen = box->isVisible();
  });
  QTest::mouseClick(join ? window_->ButtonInputFileJoin : window_->ButtonInputFileSplit,
                    Qt::LeftButton);
  QVERIFY(onOpen.Done());
  if (chosen.isEmpty()) {
    QVERIFY(stayedOpen);
    QCOMPARE(observer_.Messages, QList<QString>{message.arg(Dir())});
    QCOMPARE(observer_.Beeps, QList<int>{kBeepSimple});
    QVERIFY(pageBox->text().isEmpty());
  } else {
    QVERIFY(!stayedOpen);
    QCOMPARE(pageBox->text(), Path(chosen));
    QVERIFY(observer_.Messages.isEmpty());
  }
}

void TestFileBox::escapeLeavesThePageAsItWas() {
  MakeFolder();
  window_->MenuSplit->trigger();
  const QString first = Path(QString::fromUtf8("na\u00efve.bin"));
  QVERIFY(Choose(window_->ButtonInputFileSplit, first));
  const QString output = window_->EditOutputFileSplit->text();
  TOnModal<TFormFileBox> onOpen([&](TFormFileBox* box) {
    QVERIFY(BecameActive(box));
    QCOMPARE(box->DirList->Directory(), FromQt(Dir()));
    // A file picked in the list, another typed, a folder entered: all dropped by Escape.
    box->FileList->setFocus();
    QTest::keyClick(box->FileList, Qt::Key_Home);
    box->DirList->setFocus();
    QTest::keyClicks(box->DirList, QStringLiteral("su"));
    QTest::keyClick(box->DirList, Qt::Key_Return);
    // Backspace in the name box edits the name; it goes to the enclosing folder elsewhere.
    box->EditFileName->setFocus();
    QTest::keyClicks(box->EditFileName, QStringLiteral("inner.binx"));
    QTest::keyClick(box->EditFileName, Qt::Key_Backspace);
    QCOMPARE(box->EditFileName->text(), QStringLiteral("inner.bin"));
    QCOMPARE(box->DirList->Directory(), Bytes(QStringLiteral("sub")));
    QTest::keyClick(box->EditFileName, Qt::Key_Escape);
    QVERIFY(!box->isVisible());
  });
  QTest::mouseClick(window_->ButtonInputFileSplit, Qt::LeftButton);
  QVERIFY(onOpen.Done());
  QCOMPARE(window_->EditInputFileSplit->text(), first);
  QCOMPARE(window_->Splitter->FileName, FromQt(first));
  QCOMPARE(window_->EditOutputFileSplit->text(), output);
  QCOMPARE(Status(), QStringLiteral("OK"));
  QVERIFY(observer_.Messages.isEmpty() && observer_.Beeps.isEmpty());
}

void TestFileBox::typeBoxFiltersTheList() {
  MakeFolder();
  QVERIFY(MakeFile(Bytes(QStringLiteral("set.001")), 10));
  QVERIFY(MakeFile(Bytes(QStringLiteral("SET2.001")), 10));
  window_->MenuChecksum->trigger();
  QVERIFY(Choose(window_->ButtonOpenFileChecksum, Path(QStringLiteral("set.001"))));
  TOnModal<TFormFileBox> onOpen([&](TFormFileBox* box) {
    QCOMPARE(box->ComboFileType->currentText(), QStringLiteral("All files (*)"));
    QCOMPARE(Listed(box->FileList).size(), std::size_t{4});
    box->ComboFileType->setFocus();
    QTest::keyClick(box->ComboFileType, Qt::Key_Down);
    QCOMPARE(box->ComboFileType->currentText(), QStringLiteral("Split files (*.001)"));
    QCOMPARE(Listed(box->FileList), (std::vector<std::string>{"set.001", "SET2.001"}));
  });
  QTest::mouseClick(window_->ButtonOpenFileChecksum, Qt::LeftButton);
  QVERIFY(onOpen.Done());
}

void TestFileBox::patterns_data() {
  QTest::addColumn<QByteArray>("name");
  QTest::addColumn<QByteArray>("pattern");
  QTest::addColumn<bool>("matches");
  QTest::newRow("every name") << QByteArray("x") << QByteArray("*") << true;
  QTest::newRow("empty name, star") << QByteArray() << QByteArray("*") << true;
  QTest::newRow("first part") << QByteArray("a.b.001") << QByteArray("*.001") << true;
  QTest::newRow("ASCII case") << QByteArray("A.B.001") << QByteArray("*.0?1") << true;
  QTest::newRow("not at the end") << QByteArray("a.001.bak") << QByteArray("*.001") << false;
  QTest::newRow("star steps back") << QByteArray("a.001x.001") << QByteArray("*.001") << true;
  QTest::newRow("two stars") << QByteArray("abXcdYef") << QByteArray("ab*cd*ef") << true;
  QTest::newRow("one byte, not UTF-8") << QByteArray("\xe9.001") << QByteArray("?.001") << true;
  QTest::newRow("bytes kept apart") << QByteArray("\xe9") << QByteArray("\xc9") << false;
  QTest::newRow("too short") << QByteArray(".001") << QByteArray("?.001") << false;
}

void TestFileBox::patterns() {
  QFETCH(QByteArray, name);
  QFETCH(QByteArray, pattern);
  QFETCH(bool, matches);
  QCOMPARE(MatchesPattern(name.toStdString(), pattern.toStdString()), matches);
}

QTEST_MAIN(TestFileBox)
#include "test_file_box.moc"
