// The window program: no command-line options; the main window's Main page closes it.
#include <QApplication>

#include "FMain.h"
#include "Toolkit.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  fendro::TApplication& app = fendro::TApplication::Instance();
  app.Title = QStringLiteral("Fendro");
  app.InstallPlatformHooks();

  fendro::TFormMain formMain;
  formMain.show();
  return app.Run();
}
