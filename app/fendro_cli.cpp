// fendro-cli: the command-line companion. Drives the same engines as the window, for
// scripts, servers and batch use. The command line, the output, the progress line and the
// commands are in cli/.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "Console.h"
#include "Errors.h"
#include "Path.h"
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/ProgressLine.h"

namespace {

using namespace fendro;
using namespace fendro::cli;

int Run(int argc, char** argv) {
  Arguments args;
  if (const std::optional<int> done = ParseArguments(argc, argv, args))
    return *done;
  if (args.command.empty())
    throw UsageError{"no command given"};
  if (args.command == "split")
    return RunSplit(args);
  if (args.command == "join")
    return RunJoin(args);
  if (args.command == "checksum")
    return RunChecksum(args);
  if (args.command == "verify")
    return RunVerify(args);
  if (args.command == "repair")
    return RunRepair(args);
  throw UsageError{"unknown command '" + args.command + "'"};
}

// A failure before or beside a run (a usage error, a missing directory, an unreadable
// source of a dry run) as its message and exit status.
int RunGuarded(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const UsageError& e) {
    Fail(e.message + " (try 'fendro-cli --help')");
    return kExitUsage;
  } catch (const std::bad_alloc&) {
    if (InterruptRequested())
      return kExitInterrupted;
    Fail("Out of memory" +
         (WorkingOn().empty() ? std::string() : " while working on " + WorkingOn()));
    return kExitFailure;
  } catch (const std::exception& e) {
    if (InterruptRequested())
      return kExitInterrupted;
    Fail(e.what());
    return kExitFailure;
  }
}

}  // namespace

int main(int argc, char** argv) {
  InstallInterruptHandler();
  // A listing to a pipe or file goes out in batches (RunEngine flushes it at the progress
  // line's pace, and CloseStdout at the end, also on failure): one write per line would
  // cost more than the work on a set of many small parts. A person at a terminal sees
  // each line at once.
  if (IsTerminal(stdout))
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
  else
    std::setvbuf(stdout, nullptr, _IOFBF, kListingBuffer);
  UseUtf8Console();
  // File names as UTF-8, whatever the system's code page, and in the native path syntax.
  std::vector<std::string> arguments = CommandLineArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) {
    argument = NativePath(std::move(argument));
    pointers.push_back(argument.data());
  }
  pointers.push_back(nullptr);
  int status = RunGuarded(static_cast<int>(arguments.size()), pointers.data());
  // Interrupted, the listing is lost anyway: flushing it to a pipe nobody reads would wait
  // for ever, and so would anything more written to stderr.
  if (status == kExitInterrupted || InterruptRequested())
    std::_Exit(kExitInterrupted);
  if (!CloseStdout()) {
    Fail(std::string("write error") +
         (StdoutError() != 0 ? ": " + LibraryErrorText(StdoutError()) : ""));
    if (status == kExitOk)
      status = kExitFailure;
  }
  return status;
}
