/*
 * Turns the command line into a single TWindowArgs: a file to open, a request for help or the
 * version, or an error with its message and exit code. A first scan looks for help and version, a
 * second pass sorts the arguments into options and a file, and a last step checks the file on
 * disk. Nothing is printed here; the result carries it all to the caller.
 */
#include "WindowArgs.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "Files.h"
#include "Path.h"

namespace fendro {

namespace {

// Options that Qt itself takes from the command line; those with a value take the next
// argument too.
constexpr std::array<std::string_view, 12> kQtWithValue = {
    "-platform",        "-platformpluginpath",
    "-platformtheme",   "-plugin",
    "-qwindowgeometry", "-qwindowicon",
    "-qwindowtitle",    "-style",
    "-stylesheet",      "-session",
    "-display",         "-geometry"};
constexpr std::array<std::string_view, 5> kQtFlags = {"-reverse", "-widgetcount", "-nograb",
                                                      "-dograb", "-sync"};

template <std::size_t N>
bool Among(const std::array<std::string_view, N>& list, std::string_view arg) {
  // The whole argument must match: "-style" is found, but "-style=fusion" is not and ends as an
  // unknown option.
  return std::find(list.begin(), list.end(), arg) != list.end();
}

TWindowArgs Error(std::string message, int code) {
  TWindowArgs result;
  result.Action = TWindowArgs::waError;
  result.Message = "fendro: " + std::move(message);
  result.ExitCode = code;
  return result;
}

}  // namespace

std::string WindowUsage() {
  return "Usage: fendro [FILE]\n"
         "Cuts a file into numbered parts, joins a set of parts back into one file, and\n"
         "computes the checksum of a file or of a whole set.\n"
         "\n"
         "  FILE           open the window with FILE: a set's .001 file on the Join page,\n"
         "                 any other file on the Split page\n"
         "  -h, --help     show this help and exit\n"
         "  -V, --version  show the version and exit\n"
         "\n"
         "The command-line companion is fendro-cli (see fendro-cli --help).\n";
}

TWindowArgs ParseWindowArgs(const std::vector<std::string>& args) {
  TWindowArgs result;
  // --help and --version answer whatever else the line holds.
  for (const std::string& arg : args) {
    // What follows "--" is a file name, even "--help".
    if (arg == "--")
      break;
    if (arg == "-h" || arg == "--help" || arg == "-V" || arg == "--version") {
      result.Action = arg == "-h" || arg == "--help" ? TWindowArgs::waHelp : TWindowArgs::waVersion;
      return result;
    }
  }
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && Among(kQtWithValue, arg)) {
      // Skips the value, so that in "-style fusion a.bin" only a.bin counts as the file. When the
      // value is missing, the loop simply ends.
      ++i;
    } else if (options && Among(kQtFlags, arg)) {
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is too short to get here and counts as a file name.
      return Error("unknown option '" + arg + "' (try 'fendro --help')", 2);
    } else if (!result.File.empty()) {
      return Error("one file at a time: '" + result.File + "' and '" + NativePath(arg) +
                       "' (try 'fendro --help')",
                   2);
    } else if (arg.empty()) {
      // An empty File means that none was given, so an empty name cannot be stored as one.
      return Error("an empty file name (try 'fendro --help')", 2);
    } else {
      result.File = NativePath(arg);  // as the window shows it, and finds the set's other parts
    }
  }
  // Exit code 1 tells a file problem from the 2 of a wrong command line; no file at all is fine.
  if (!result.File.empty() && !FileExists(result.File)) {
    return Error(result.File + (DirectoryExists(result.File) ? ": is a directory, not a file"
                                                             : ": no such file"),
                 1);
  }
  return result;
}

}  // namespace fendro
