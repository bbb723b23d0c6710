// Saves pictures of the main window's pages, of each function page during and after a run
// (and of the Main page meanwhile), and of the directory dialogs, for looking at.
// Usage: fendro_screenshots <directory>; QT_SCALE_FACTOR=2 for a high-density screen.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "DirBox.h"
#include "FMain.h"
#include "PageHarness.h"
#include "Toolkit.h"

namespace {

bool Save(QWidget* widget, const QString& path) {
  if (widget == nullptr) {
    std::fprintf(stderr, "nothing to grab for %s\n", qPrintable(path));
    return false;
  }
  const bool saved = widget->grab().save(path);
  std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
  return saved;
}

// The button whose caption, access-key marks removed, is text.
QAbstractButton* FindButton(QWidget* window, const QString& text) {
  if (window == nullptr)
    return nullptr;
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (button->text().remove(QLatin1Char('&')) == text)
      return button;
  }
  return nullptr;
}

// Shows a page and chooses file with its "..." button, through the open-file dialog's seam.
void ChooseOn(QAction* page, QPushButton* choose, const QString& file) {
  page->trigger();
  fendro::TOpenDialog::SetChooser(
      [file](const fendro::TOpenDialog&) -> std::optional<QString> { return file; });
  choose->click();
  fendro::TOpenDialog::SetChooser({});
}

// Runs a page's Start on a long file, holds the run once it is well under way to take the
// page and the Main page, then lets it end and takes the page again.
bool ShotsOfRun(fendro::TFormMain& form, const QDir& out, const char* name, QAction* page,
                QPushButton* choose, const QString& file, const fendro::TProgressInfo& progress,
                bool closeRequest) {
  bool ok = true;
  ChooseOn(page, choose, file);
  ok = fendro::test::WaitTicks(form.Timer1, 1) && ok;
  {
    const fendro::test::THoldRun hold(
        [&] { return progress.BytesDone >= (8 << 20); },
        [&] {
          // Past half a second, when the line gives the speed.
          ok = fendro::test::WaitTicks(form.Timer1, 7) && ok;
          ok = Save(&form,
                    out.filePath(QStringLiteral("%1-running.png").arg(QLatin1String(name)))) &&
               ok;
          form.MenuMain->trigger();
          if (closeRequest)
            form.close();  // the notice that the program ends with the run
          ok = fendro::test::WaitTicks(form.Timer1, 2) && ok;
          ok = Save(&form,
                    out.filePath(QStringLiteral("main-%1-running.png").arg(QLatin1String(name)))) &&
               ok;
          page->trigger();
          ok = fendro::test::WaitTicks(form.Timer1, 1) && ok;
        });
    form.ButtonStart->click();
    ok = hold.Done() && ok;
  }
  ok = fendro::test::WaitTicks(form.Timer1, 1) && ok;
  return Save(&form, out.filePath(QStringLiteral("%1-done.png").arg(QLatin1String(name)))) && ok;
}

void Later(std::function<void()> action) {
  QTimer::singleShot(400, qApp, std::move(action));
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!out.mkpath(QStringLiteral(".")))
    return 1;
  fendro::TApplication::Instance().InstallPlatformHooks();
  fendro::TUiObserver observer;  // nothing may block
  fendro::SetUiObserver(&observer);
  QTemporaryDir work;  // the files of the runs, and settings of their own
  if (!work.isValid())
    return 1;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, work.filePath("settings"));

  bool ok = true;
  fendro::TFormMain form;
  form.show();
  QApplication::processEvents();

  using Step = void (fendro::TFormMain::*)(QObject*);
  const std::pair<const char*, Step> pages[] = {{"main", &fendro::TFormMain::MenuMainClick},
                                                {"split", &fendro::TFormMain::MenuSplitClick},
                                                {"join", &fendro::TFormMain::MenuJoinClick},
                                                {"checksum", &fendro::TFormMain::MenuChecksumClick},
                                                {"about", &fendro::TFormMain::MenuAboutClick}};
  for (const auto& [name, show] : pages) {
    (form.*show)(nullptr);
    form.Timer1Timer(nullptr);
    QApplication::processEvents();
    ok = Save(&form, out.filePath(QStringLiteral("%1.png").arg(QLatin1String(name)))) && ok;
  }

  // Runs on each page: a file of 200 MiB (a hole, made at once) in parts of 7 MiB.
  const QString source = work.filePath(QStringLiteral("holiday-video.mkv"));
  {
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(200 << 20))
      return 1;
  }
  // The Split page with the file chosen in three parts, and a volume short of space.
  form.VolumeQuery = [](const std::string&) {
    return fendro::TVolumeInfo{
        true, 150 << 20, {fendro::kFatMaxFileBytes, "FAT32: files below 4 GiB", "FAT32"}};
  };
  form.MenuSplitClick(nullptr);
  form.CheckBoxPartsSplit->setChecked(true);
  form.SpinEditPartsSplit->setValue(3);
  fendro::TOpenDialog::SetChooser(
      [source](const fendro::TOpenDialog&) -> std::optional<QString> { return source; });
  form.ButtonInputFileSplit->click();
  fendro::TOpenDialog::SetChooser({});
  form.Timer1Timer(nullptr);
  QApplication::processEvents();
  ok = Save(&form, out.filePath(QStringLiteral("split-plan.png"))) && ok;
  form.ComboBoxPresetSplit->showPopup();
  QApplication::processEvents();
  ok = Save(form.ComboBoxPresetSplit->view()->window(),
            out.filePath(QStringLiteral("split-presets.png"))) &&
       ok;
  form.ComboBoxPresetSplit->hidePopup();
  // Both warnings at once, from a made-up volume whose file size limit is below a part.
  form.VolumeQuery = [](const std::string&) {
    return fendro::TVolumeInfo{true, 150 << 20, {50 << 20, "a made-up limit of 50 MiB", ""}};
  };
  form.SpinEditPartsSplit->setValue(2);
  ok = Save(&form, out.filePath(QStringLiteral("split-warnings.png"))) && ok;
  form.VolumeQuery = fendro::QueryVolume;
  form.CheckBoxPartsSplit->setChecked(false);
  form.EditOutputFileSplitSize->setText(QStringLiteral("7168"));
  ok = ShotsOfRun(form, out, "split", form.MenuSplit, form.ButtonInputFileSplit, source,
                  form.Splitter->Progress, false) &&
       ok;
  ok = ShotsOfRun(form, out, "join", form.MenuJoin, form.ButtonInputFileJoin, source + ".001",
                  form.Joiner->Progress, false) &&
       ok;
  ok = ShotsOfRun(form, out, "checksum", form.MenuChecksum, form.ButtonOpenFileChecksum,
                  source + ".001", form.Checksum->Progress, true) &&
       ok;
  fendro::TApplication::Instance().Terminated = false;
  // A set with a damaged part: the Checksum page's list, and a join that stops at it.
  {
    QFile part(source + ".003");
    if (!part.open(QIODevice::ReadWrite) || !part.seek(100) || !part.putChar('x'))
      return 1;
  }
  const auto shotOfDamage = [&](QAction* page, QPushButton* choose, const QString& file,
                                const char* name) {
    ChooseOn(page, choose, file);
    form.ButtonStart->click();
    ok = fendro::test::WaitTicks(form.Timer1, 1) && ok;
    ok = Save(&form, out.filePath(QLatin1String(name))) && ok;
  };
  shotOfDamage(form.MenuChecksum, form.ButtonOpenFileChecksum, source + ".001",
               "checksum-damaged.png");
  shotOfDamage(form.MenuJoin, form.ButtonInputFileJoin, source + ".001", "join-damaged.png");
  // Spare parts: the Split page's set line, then a part lost, as the Join page and the
  // Checksum page's list (with Repair) see it.
  {
    const QString spared = work.filePath(QStringLiteral("spare-demo.bin"));
    if (!fendro::test::WriteFile(spared, fendro::test::Pattern(5 << 20, 3)))
      return 1;
    const auto choose = [&](QAction* page, QPushButton* button, const QString& file) {
      ChooseOn(page, button, file);
      ok = fendro::test::WaitTicks(form.Timer1, 1) && ok;
    };
    choose(form.MenuSplit, form.ButtonInputFileSplit, spared);
    form.EditOutputFileSplitSize->setText(QStringLiteral("1024"));
    form.SpinEditSpareSplit->setValue(2);
    ok = Save(&form, out.filePath(QStringLiteral("split-spares.png"))) && ok;
    form.ButtonStart->click();
    ok = fendro::test::WaitTicks(form.Timer1, 1) && ok;
    QFile::remove(spared + ".003");
    choose(form.MenuJoin, form.ButtonInputFileJoin, spared + ".001");
    ok = Save(&form, out.filePath(QStringLiteral("join-spares.png"))) && ok;
    choose(form.MenuChecksum, form.ButtonOpenFileChecksum, spared + ".001");
    form.ButtonStart->click();
    ok = fendro::test::WaitTicks(form.Timer1, 1) && ok;
    ok = Save(&form, out.filePath(QStringLiteral("checksum-spares.png"))) && ok;
    form.SpinEditSpareSplit->setValue(0);
  }
  form.resize(760, 460);
  form.MenuSplitClick(nullptr);
  ok = fendro::test::WaitTicks(form.Timer1, 1) && ok;
  ok = Save(&form, out.filePath(QStringLiteral("split-wider.png"))) && ok;
  form.resize(544, 387);

  // The directory dialog, then the create-directory dialog opened from it; both cancelled.
  Later([&] {
    QWidget* dirBox = QApplication::activeModalWidget();
    ok = Save(dirBox, out.filePath(QStringLiteral("dirbox.png"))) && ok;
    QAbstractButton* createDir = FindButton(dirBox, QStringLiteral("Create Dir"));
    Later([&ok, out, dirBox] {
      QWidget* create = QApplication::activeModalWidget();
      if (create != dirBox) {
        ok = Save(create, out.filePath(QStringLiteral("createdir.png"))) && ok;
        if (QAbstractButton* cancel = FindButton(create, QStringLiteral("Cancel")))
          cancel->click();
      }
      Later([&ok, dirBox] {
        if (QAbstractButton* cancel = FindButton(dirBox, QStringLiteral("Cancel"))) {
          cancel->click();
        } else {
          ok = false;
          if (dirBox != nullptr)
            dirBox->close();
        }
      });
    });
    if (createDir != nullptr) {
      createDir->click();
    } else {
      ok = false;
    }
  });
  std::string directory;
  fendro::ExecuteDirBox(directory, true);

  fendro::SetUiObserver(nullptr);
  return ok ? 0 : 1;
}
