// The window program's command line: at most one file to open, --help and --version.
#pragma once

#include <string>
#include <vector>

namespace fendro {

struct TWindowArgs {
  enum TAction { waRun, waHelp, waVersion, waError };
  TAction Action = waRun;
  std::string File;     // the file to open, as the file system names it; empty for none
  std::string Message;  // for waError: one line for stderr
  int ExitCode = 0;     // for waError: 2 for a usage error, 1 for a file that is not there
};

// args: the arguments after the program name, Qt's own options (-platform, -style, ...)
// still among them; those are left to Qt.
TWindowArgs ParseWindowArgs(const std::vector<std::string>& args);

// The --help text.
std::string WindowUsage();

}  // namespace fendro
