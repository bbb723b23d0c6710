// The window program. `fendro FILE` opens the window with FILE taken as a file dropped on
// the Main page would be; --help and --version answer without a display.
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

#include "Console.h"
#include "Desktop.h"
#include "FMain.h"
#include "Toolkit.h"
#include "WindowArgs.h"

int main(int argc, char* argv[]) {
  // Read before Qt starts: --help needs no display, and a name stays the bytes it was. On
  // Windows argv is in the ANSI code page: the wide command line holds every name.
  std::vector<std::string> args = fendro::CommandLineArguments(argc, argv);
  if (!args.empty())
    args.erase(args.begin());  // the program's name
  const fendro::TWindowArgs parsed = fendro::ParseWindowArgs(args);
  if (parsed.Action != fendro::TWindowArgs::waRun) {
    fendro::UseParentConsole();
    fendro::UseUtf8Console();
  }
  switch (parsed.Action) {
    case fendro::TWindowArgs::waHelp:
      std::fputs(fendro::WindowUsage().c_str(), stdout);
      return 0;
    case fendro::TWindowArgs::waVersion:
      std::printf("fendro %s\n", FENDRO_VERSION);
      return 0;
    case fendro::TWindowArgs::waError:
      std::fprintf(stderr, "%s\n", parsed.Message.c_str());
      return parsed.ExitCode;
    case fendro::TWindowArgs::waRun:
      break;
  }

  QApplication application(argc, argv);
  fendro::TApplication& app = fendro::TApplication::Instance();
  app.Title = QStringLiteral("Fendro");
  app.InstallPlatformHooks();

  fendro::TFormMain formMain;
  formMain.show();
  if (!parsed.File.empty()) {
    // Once the loop runs, so that the window is on screen behind the analysis.
    QTimer::singleShot(0, &formMain, [&formMain, file = parsed.File] {
      fendro::Guarded(&formMain, [&] { formMain.OpenFile(file); });
    });
  }
  return app.Run();
}
