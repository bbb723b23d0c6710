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

// Whether an error of the command line is shown in a message box besides stderr: when stderr
// is no terminal (the program was started from a menu or a file manager, where nobody reads
// it) and the window system can show a box; args as for ParseWindowArgs (not Qt's offscreen or
// minimal platform, not a session without a display).
bool ErrorWantsBox(const std::vector<std::string>& args, bool stderrIsTerminal);

// The --help text.
std::string WindowUsage();

}  // namespace fendro
