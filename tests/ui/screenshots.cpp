// Saves pictures of the main window's pages and of the directory dialogs, for looking at.
// Usage: fendro_screenshots <directory>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>

#include "DirBox.h"
#include "FMain.h"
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
