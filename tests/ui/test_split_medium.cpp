// The Split page's part size for a medium or a number of parts, the set it shows before
// Start and the warnings about the output directory, driven as a user drives them.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "PageHarness.h"

using namespace fendro;
using namespace fendro::test;

// Drives the Split page through key presses, clicks and direct spin box changes, then compares the
// texts it shows with exact strings. The part size box is the centre: a medium preset, a number of
// parts or typing can each set it, and the latest choice ends the others. The plan and warning
// lines are derived from that size together with the chosen file and its output directory.
// Expected sizes are whole kilobytes of 1024 bytes, rounded up when a file is divided into N
// parts.
class TestSplitMedium : public TPageTest {
  Q_OBJECT

 private slots:
  // Qt Test calls this before every test function and again before every data row, so each row
  // begins with the Split page opened from the menu.
  void init();

  // Qt Test pairs a slot ending in _data with the slot of the same name and runs that one once per
  // row, so the two names must change together.
  void presetFillsTheBox_data();
  void presetFillsTheBox();
  void typingReturnsToCustom();
  void partsForTheChosenFile_data();
  void partsForTheChosenFile();
  void partsFollowAnotherFileAndStartWritesThem();
  void setLineFollowsTheSize();
  void fatLimitWarned();
  void freeSpaceWarned();
  void choiceRememberedAcrossSessions();

 private:
  void ChooseFile(const QString& path) { Choose(window_->ButtonInputFileSplit, path); }
  // Picks the entry from the keyboard, as a user would: Home, then Down.
  void ChoosePreset(int index);
  QString Box() const { return window_->EditOutputFileSplitSize->text(); }
  QString Plan() const { return window_->LabelPlanSplit->text(); }
  QString Warnings() const { return window_->LabelWarningsSplit->text(); }
  // The session ends (a window saves its choices as it goes) and the next one begins.
  void NextSession();
};

void TestSplitMedium::init() {
  TPageTest::init();
  window_->MenuSplit->trigger();
}

// The Split page has to be opened again after NewWindow. Controls must be reached through window_
// afterwards, not through pointers taken before the call.
void TestSplitMedium::NextSession() {
  NewWindow();
  window_->MenuSplit->trigger();
}

// Home first goes to entry 0, so the result doesn't depend on the entry selected before. The index
// is then the number of Down presses, and index 0 sends Home alone.
void TestSplitMedium::ChoosePreset(int index) {
  QComboBox* combo = window_->ComboBoxPresetSplit;
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Home);
  for (int i = 0; i < index; ++i)
    QTest::keyClick(combo, Qt::Key_Down);
}

// The index is the position in the combo box, so inserting or reordering presets shifts these rows
// and the bare indexes used in other tests.
void TestSplitMedium::presetFillsTheBox_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<QString>("label");
  QTest::addColumn<QString>("size");
  QTest::newRow("floppy") << 1 << "Floppy 1.44 MB"
                          << "1423";
  QTest::newRow("cd700") << 5 << "CD 700 MB (80 min)"
                         << "720000";
  // 4 GiB is 4194304 KB, and the preset stays one kilobyte below it because a FAT32 file must be
  // smaller than 4 GiB.
  QTest::newRow("fat32") << 7 << "FAT32 file limit (4 GiB)"
                         << "4194303";
  QTest::newRow("bd25") << 10 << "Blu-ray 25 GB (single layer)"
                        << "24438784";
}

void TestSplitMedium::presetFillsTheBox() {
  QFETCH(int, index);
  QFETCH(QString, label);
  QFETCH(QString, size);
  // Eleven entries are "Custom" at index 0 and ten media after it.
  QCOMPARE(window_->ComboBoxPresetSplit->count(), 11);
  QCOMPARE(window_->ComboBoxPresetSplit->currentText(), QStringLiteral("Custom"));
  // N parts is switched on first so that the preset has something to switch off.
  QTest::mouseClick(window_->CheckBoxPartsSplit, Qt::LeftButton);
  QVERIFY(window_->CheckBoxPartsSplit->isChecked());
  ChoosePreset(index);
  QCOMPARE(window_->ComboBoxPresetSplit->currentText(), label);
  QCOMPARE(Box(), size);
  QVERIFY(!window_->CheckBoxPartsSplit->isChecked());  // the medium decides now
  // "Custom" leaves the size as it is.
  ChoosePreset(0);
  QCOMPARE(Box(), size);
}

void TestSplitMedium::typingReturnsToCustom() {
  ChoosePreset(1);
  QCOMPARE(Box(), QStringLiteral("1423"));
  // The backspace turns 1423 into 142 and the 5 makes it 1425, so the caret has to be at the end
  // of the text.
  QTest::keyClicks(window_->EditOutputFileSplitSize, "\b5");
  QCOMPARE(Box(), QStringLiteral("1425"));
  QCOMPARE(window_->ComboBoxPresetSplit->currentIndex(), 0);

  // Typing also ends the size for N parts.
  QVERIFY(WriteSparse(Path("f.bin"), 3000000));
  ChooseFile(Path("f.bin"));
  QTest::mouseClick(window_->CheckBoxPartsSplit, Qt::LeftButton);
  // This relies on the spin box starting at 2: 3000000 bytes are 2929.7 KB, half of that is
  // 1464.8, rounded up to 1465.
  QCOMPARE(Box(), QStringLiteral("1465"));
  QTest::keyClicks(window_->EditOutputFileSplitSize, "\b\b\b\b700");
  QVERIFY(!window_->CheckBoxPartsSplit->isChecked());
  QVERIFY(!window_->SpinEditPartsSplit->isEnabled());
  QCOMPARE(Box(), QStringLiteral("700"));
  // Four parts of 716800 bytes leave 132800 bytes, or 129.7 KB. The plan rounds the last part
  // down, while the part size is rounded up.
  QCOMPARE(Plan(), QStringLiteral("5 parts: 4 × 700 KB and 1 × 129 KB (2.86 MiB in all)"));
}

void TestSplitMedium::partsForTheChosenFile_data() {
  QTest::addColumn<qint64>("fileSize");
  QTest::addColumn<int>("parts");
  QTest::addColumn<QString>("size");
  QTest::addColumn<QString>("plan");
  QTest::newRow("three") << qint64{3000000} << 3 << "977"
                         << "3 parts: 2 × 977 KB and 1 × 975 KB (2.86 MiB in all)";
  // The box and the plan differ by one here for the same 2929.7 KB: the size rounds up to 2930 to
  // hold the whole file, the plan shows 2929.
  QTest::newRow("one") << qint64{3000000} << 1 << "2930"
                       << "1 part of 2929 KB";
  // One byte over 3 MiB makes a third slightly more than 1024 KB, so the size becomes 1025. With
  // 1024 a fourth part would be needed for the last byte.
  QTest::newRow("just above a multiple")
      << qint64{3 * 1024 * 1024 + 1} << 3 << "1025"
      << "3 parts: 2 × 1025 KB and 1 × 1022 KB (3.00 MiB in all)";
  // A hundredth of 5121 bytes is about 51 bytes, but a part can't be smaller than 1 KB. The set
  // therefore has 6 parts instead of the 100 asked for.
  QTest::newRow("more parts than kilobytes")
      << qint64{5 * 1024 + 1} << 100 << "1"
      << "6 parts: 5 × 1 KB and 1 × 1 byte (5.00 KiB in all)";
}

void TestSplitMedium::partsForTheChosenFile() {
  QFETCH(qint64, fileSize);
  QFETCH(int, parts);
  QFETCH(QString, size);
  QFETCH(QString, plan);
  QVERIFY(WriteSparse(Path("f.bin"), fileSize));
  ChooseFile(Path("f.bin"));
  QVERIFY(!window_->SpinEditPartsSplit->isEnabled());
  QTest::mouseClick(window_->CheckBoxPartsSplit, Qt::LeftButton);
  QVERIFY(window_->SpinEditPartsSplit->isEnabled());
  window_->SpinEditPartsSplit->setFocus();
  // With the old value selected, the typed digits replace it instead of being added to it.
  window_->SpinEditPartsSplit->selectAll();
  QTest::keyClicks(window_->SpinEditPartsSplit, QString::number(parts));
  QCOMPARE(window_->SpinEditPartsSplit->value(), parts);
  QCOMPARE(Box(), size);
  QCOMPARE(Plan(), plan);
}

void TestSplitMedium::partsFollowAnotherFileAndStartWritesThem() {
  QVERIFY(WriteSparse(Path("a.bin"), 3000000));
  QVERIFY(WriteSparse(Path("b.bin"), 100 * 1024));
  // N parts chosen before any file: the box waits for one.
  QTest::mouseClick(window_->CheckBoxPartsSplit, Qt::LeftButton);
  window_->SpinEditPartsSplit->setValue(3);
  // Without a file there is no length to divide, so the default 1400 stays and the plan is empty.
  QCOMPARE(Box(), QStringLiteral("1400"));
  QCOMPARE(Plan(), QString());
  ChooseFile(Path("a.bin"));
  QCOMPARE(Box(), QStringLiteral("977"));
  ChooseFile(Path("b.bin"));
  // The size is worked out again for the new file: 100 KB in 3 parts is 33.3, rounded up to 34,
  // which leaves 32 KB for the last part.
  QCOMPARE(Box(), QStringLiteral("34"));
  QCOMPARE(Plan(), QStringLiteral("3 parts: 2 × 34 KB and 1 × 32 KB (100 KiB in all)"));
  QVERIFY(QTest::qWaitFor([this] { return window_->ButtonStart->isEnabled(); }, kFailsafeMs));
  QTest::mouseClick(window_->ButtonStart, Qt::LeftButton);
  // Nothing waits between the click and these checks, so the parts must be complete on disk when
  // the click returns.
  QCOMPARE(QFileInfo(Path("b.bin.001")).size(), 34 * 1024);
  QCOMPARE(QFileInfo(Path("b.bin.002")).size(), 34 * 1024);
  QCOMPARE(QFileInfo(Path("b.bin.003")).size(), 32 * 1024);
  QVERIFY(!QFile::exists(Path("b.bin.004")));
}

void TestSplitMedium::setLineFollowsTheSize() {
  QCOMPARE(Plan(), QString());  // no file yet
  QVERIFY(WriteSparse(Path("f.bin"), 3000000));
  ChooseFile(Path("f.bin"));
  QCOMPARE(Plan(), QStringLiteral("3 parts: 2 × 1400 KB and 1 × 129 KB (2.86 MiB in all)"));
  QTest::keyClicks(window_->EditOutputFileSplitSize, "\b\b\b\b");
  QCOMPARE(Plan(), QStringLiteral("the part size is empty"));
  QTest::keyClicks(window_->EditOutputFileSplitSize, "0");
  QCOMPARE(Plan(), QStringLiteral("invalid part size '0': at least 1 kilobyte (1024 bytes)"));
  // 3000 KB is more than the file's 2929.7 KB, so one part holds everything and the plan gives the
  // file's length, not the part size.
  QTest::keyClicks(window_->EditOutputFileSplitSize, "\b3000");
  QCOMPARE(Plan(), QStringLiteral("1 part of 2929 KB"));
}

void TestSplitMedium::fatLimitWarned() {
  QString asked;
  // The replacement is set before the file is chosen, since choosing it triggers the query. It
  // reports 1 TiB free, so only the file size limit can cause a warning.
  window_->VolumeQuery = [&asked](const std::string& directory) {
    asked = ToQt(directory);
    return TVolumeInfo{true, 1LL << 40, {kFatMaxFileBytes, "FAT32: files below 4 GiB", "FAT32"}};
  };
  QVERIFY(WriteSparse(Path("big.bin"), 10LL << 30));
  ChooseFile(Path("big.bin"));
  // With no output directory entered, the query is made for the folder of the chosen file.
  QCOMPARE(asked, Folder());
  QCOMPARE(Warnings(), QString());  // 1400 KB parts fit
  QTest::mouseClick(window_->CheckBoxPartsSplit, Qt::LeftButton);
  window_->SpinEditPartsSplit->setValue(1);
  QCOMPARE(Warnings(), QStringLiteral("A part of 10485760 KB is too large for the output directory "
                                      "(FAT32: files below 4 GiB); use at most 4194303 KB"));
  window_->SpinEditPartsSplit->setValue(2);
  QCOMPARE(Warnings(), QStringLiteral("Parts of 5242880 KB are too large for the output directory "
                                      "(FAT32: files below 4 GiB); use at most 4194303 KB"));
  // The warning does not stop Start.
  QVERIFY(QTest::qWaitFor([this] { return window_->ButtonStart->isEnabled(); }, kFailsafeMs));
  ChoosePreset(7);  // FAT32 file limit
  QCOMPARE(Warnings(), QString());
  // 10 GiB is 10485760 KB, and two parts of 4194303 KB leave 2097154 KB.
  QCOMPARE(Plan(), QStringLiteral("3 parts: 2 × 4194303 KB and 1 × 2097154 KB (10.0 GiB in all)"));
}

void TestSplitMedium::freeSpaceWarned() {
#ifdef _WIN32
  QSKIP("made with a small tmpfs");
#else
  // Here the volume query isn't replaced, so the free space comes from a real 4 MiB file system,
  // which only root may mount.
  if (geteuid() != 0)
    QSKIP("mounting a small tmpfs needs root");
  const QString small = Path("small");
  QVERIFY(QDir().mkpath(small));
  if (mount("tmpfs", small.toLocal8Bit().constData(), "tmpfs", 0, "size=4m") != 0)
    QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: %1").arg(strerror(errno))));
  const QString file = small + "/f.bin";
  QFile out(file);
  const bool written = out.open(QIODevice::WriteOnly) &&
                       out.write(QByteArray(3 * 1024 * 1024, 'x')) == 3 * 1024 * 1024;
  out.close();
  if (written)
    ChooseFile(file);
  // Results are kept in variables and checked after the unmount, because a failing QVERIFY or
  // QCOMPARE returns at once and would leave the tmpfs mounted.
  const QString warnings = Warnings();
  const bool startEnabled =
      QTest::qWaitFor([this] { return window_->ButtonStart->isEnabled(); }, kFailsafeMs);
  // The window goes before its directory does. MNT_DETACH detaches the mount even if something
  // still has it in use.
  window_.reset();
  umount2(small.toLocal8Bit().constData(), MNT_DETACH);
  QVERIFY(written);
  // The 3 MiB source lies on the same 4 MiB volume, which leaves 1 MiB for a set that needs
  // another 3 MiB.
  QCOMPARE(warnings, QStringLiteral("Only 1.00 MiB free in the output directory; the set needs "
                                    "3.00 MiB"));
  QVERIFY(startEnabled);
#endif
}

void TestSplitMedium::choiceRememberedAcrossSessions() {
  ChoosePreset(5);
  NextSession();
  QCOMPARE(window_->ComboBoxPresetSplit->currentIndex(), 5);
  QCOMPARE(Box(), QStringLiteral("720000"));
  QVERIFY(!window_->CheckBoxPartsSplit->isChecked());

  QTest::mouseClick(window_->CheckBoxPartsSplit, Qt::LeftButton);
  window_->SpinEditPartsSplit->setValue(4);
  NextSession();
  QVERIFY(window_->CheckBoxPartsSplit->isChecked());
  QCOMPARE(window_->SpinEditPartsSplit->value(), 4);
  // Choosing N parts also put the preset back to "Custom", and that is what the new session
  // restores.
  QCOMPARE(window_->ComboBoxPresetSplit->currentIndex(), 0);
  QVERIFY(WriteSparse(Path("f.bin"), 4 * 1024 * 1024));
  ChooseFile(Path("f.bin"));
  // The remembered count applies to a file chosen in the new session: 4096 KB in 4 parts is
  // exactly 1024, with nothing to round.
  QCOMPARE(Box(), QStringLiteral("1024"));
}

QTEST_MAIN(TestSplitMedium)
#include "test_split_medium.moc"
