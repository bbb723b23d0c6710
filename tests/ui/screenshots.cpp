// Saves pictures of the main window's pages, of each function page during and after a run
// (and of the Main page meanwhile), of a split aborted and one failed, of refused sets, a drag, a
// message box, the pages at the smallest and a wide size, and of the directory dialogs, for looking
// at. Usage: fendro_screenshots <directory>; QT_SCALE_FACTOR=2 for a high-density screen.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "DirBox.h"
#include "FMain.h"
#include "PageHarness.h"
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include "FileBox.h"
#include "PosixFaults.h"
#endif
#include "OpenDialog.h"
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
  // A checksum file chosen on the Checksum page: the set's value, bytes and parts.
  shotOfDamage(form.MenuChecksum, form.ButtonOpenFileChecksum, source + ".sha256",
               "checksum-of-checksum-file.png");
  // A split aborted at its third part and one that finds the disk full at its second: the
  // status word, the line, and the parts written gone.
  form.MenuSplit->trigger();
  fendro::TOpenDialog::SetChooser(
      [source](const fendro::TOpenDialog&) -> std::optional<QString> { return source; });
  form.ButtonInputFileSplit->click();
  fendro::TOpenDialog::SetChooser({});
  {
    const fendro::TProgressInfo& progress = form.Splitter->Progress;
    const fendro::test::THoldRun hold([&] { return progress.Part >= 3; },
                                      [&] { form.ButtonAbort->click(); });
    form.ButtonStart->click();
    ok = hold.Done() && ok;
  }
  ok = fendro::test::WaitTicks(form.Timer1, 1) && ok;
  ok = Save(&form, out.filePath(QStringLiteral("split-aborted.png"))) && ok;
#ifndef _WIN32
  {
    fendro::test::TFullDisk full(fendro::FromQt(source + ".002"));
    fendro::SystemCalls* previous = fendro::InstallSystemCalls(&full);
    form.ButtonStart->click();
    fendro::InstallSystemCalls(previous);
  }
  ok = fendro::test::WaitTicks(form.Timer1, 1) && ok;
  ok = Save(&form, out.filePath(QStringLiteral("split-failed.png"))) && ok;
#endif
  // A set with a gap: "Incomplete", Start disabled, no counts.
  for (const char* ext : {".001", ".002", ".004"}) {
    QFile part(work.filePath(QStringLiteral("gap.bin%1").arg(QLatin1String(ext))));
    if (!part.open(QIODevice::WriteOnly) || part.write(QByteArray(2048, 'g')) != 2048)
      return 1;
  }
  const QString gap = work.filePath(QStringLiteral("gap.bin.001"));
  form.MenuJoin->trigger();
  fendro::TOpenDialog::SetChooser(
      [gap](const fendro::TOpenDialog&) -> std::optional<QString> { return gap; });
  form.ButtonInputFileJoin->click();
  form.MenuChecksum->trigger();
  form.ButtonOpenFileChecksum->click();
  fendro::TOpenDialog::SetChooser({});
  ok = fendro::test::WaitTicks(form.Timer1, 1) && ok;
  ok = Save(&form, out.filePath(QStringLiteral("checksum-incomplete.png"))) && ok;
  form.MenuJoin->trigger();
  ok = fendro::test::WaitTicks(form.Timer1, 1) && ok;
  ok = Save(&form, out.filePath(QStringLiteral("join-incomplete.png"))) && ok;
  // A file dragged over the Main page's Join icon.
  form.MenuMainClick(nullptr);
  ok = fendro::test::WaitTicks(form.Timer1, 1) && ok;
  for (int i = 0; i < form.ListViewMain->count(); ++i) {
    QListWidgetItem* item = form.ListViewMain->item(i);
    if (item->text() != QStringLiteral("Join"))
      continue;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(source + ".001")});
    const QPoint at = form.ListViewMain->viewport()->mapTo(
        &form, form.ListViewMain->visualItemRect(item).center());
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    ok = Save(&form, out.filePath(QStringLiteral("main-drag-over-join.png"))) && ok;
    QDragLeaveEvent leave;
    QApplication::sendEvent(&form, &leave);
  }
  // A message box as the user sees it, with the icon of its kind.
  fendro::SetUiObserver(nullptr);
  fendro::ShowMessageBox(QStringLiteral("The output directory /media/usb/ does not exist"));
  QApplication::processEvents();
  if (QWidget* box = QApplication::activeModalWidget()) {
    ok = Save(box, out.filePath(QStringLiteral("message-box.png"))) && ok;
    box->close();
  } else {
    ok = false;
  }
  fendro::SetUiObserver(&observer);

  // Each page at the smallest size and a wide one: nothing cut off.
  for (const QSize size : {form.minimumSize(), QSize(1100, 520)}) {
    form.resize(size);
    for (QAction* page : {form.MenuSplit, form.MenuJoin, form.MenuChecksum}) {
      page->trigger();
      ok = fendro::test::WaitTicks(form.Timer1, 1) && ok;
      ok = Save(&form, out.filePath(QStringLiteral("%1-%2x%3.png")
                                        .arg(form.PageControl->currentWidget()->objectName())
                                        .arg(size.width())
                                        .arg(size.height()))) &&
           ok;
    }
  }
  form.resize(form.minimumSize());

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

#ifndef _WIN32
  // The open-file dialog of the Checksum page on a folder with a name that is not UTF-8, a
  // hidden file, a subfolder and a set; the non-UTF-8 name current.
  const std::string folder = fendro::FromQt(work.filePath(QStringLiteral("downloads")));
  ok = QDir().mkpath(fendro::ToQt(folder + "/photos")) && ok;
  for (const char* name : {"caf\xe9 menu.pdf", "na\xc3\xafve.txt", ".hidden", "movie.mkv.001",
                           "movie.mkv.002", "movie.mkv.sha256"}) {
    const int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ok = fd >= 0 && ::close(fd) == 0 && ok;
  }
  Later([&] {
    auto* box = qobject_cast<fendro::TFormFileBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      ok = false;
      return;
    }
    box->FileList->setCurrentItem(box->FileList->FindEntry("caf\xe9 menu.pdf"));
    ok = Save(box, out.filePath(QStringLiteral("filebox.png"))) && ok;
    box->reject();
  });
  fendro::TOpenDialog open;
  open.Filter = QStringLiteral("All files|*.*|Split files|*.001");
  open.InitialDir = fendro::ToQt(folder);
  open.Execute(&form);
  ::unlink((folder + "/caf\xe9 menu.pdf").c_str());  // QTemporaryDir cannot name it
#endif

  fendro::SetUiObserver(nullptr);
  return ok ? 0 : 1;
}
