// fendro-cli: the command-line companion. Drives the same engines as the window, for
// scripts, servers and batch use.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Console.h"
#include "Exceptions.h"
#include "Files.h"
#include "Gui.h"
#include "MChecksum.h"
#include "MJoin.h"
#include "MSplit.h"
#include "MUtil.h"
#include "Path.h"

namespace {

using namespace fendro;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

constexpr std::int32_t kDefaultPartSizeKb = 1400;

const char kUsage[] =
    "Usage: fendro-cli COMMAND [OPTIONS]\n"
    "Cut a file into numbered parts, join a set of parts, or checksum a file or a set.\n"
    "\n"
    "Commands:\n"
    "  split FILE [-s|--size KB] [-o|--output-dir DIR]\n"
    "      Cut FILE into parts FILE.001, FILE.002, ... of KB kilobytes (1024 bytes) each,\n"
    "      default 1400, in DIR (default: the directory of FILE). An older set of the\n"
    "      same name is deleted first. Prints the path of each part written.\n"
    "  join FIRST.001 [-o|--output-dir DIR]\n"
    "      Join FIRST.001, FIRST.002, ... into one file in DIR (default: the set's\n"
    "      directory), named as the set without \".001\", or with \".joined\" appended\n"
    "      when that name is taken. Prints the path written.\n"
    "  checksum PATH\n"
    "      Print the 32-bit checksum of PATH as eight hexadecimal digits. For a \".001\"\n"
    "      file, the checksum of the whole set, equal to that of the file it was cut from.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Exit status: 0 success, 1 failure, 2 usage error, 130 interrupted (Ctrl-C).\n"
    "An interrupted split keeps the parts written; an interrupted join deletes its output.\n";

struct UsageError {
  std::string message;
};

// Ctrl-C and termination become the running engine's abort request, taken after a block.
void WatchInterrupts(bool& aborted) {
  InstallInterruptHandler();
  SetProcessMessagesHook([&aborted] {
    if (InterruptRequested())
      aborted = true;
  });
}

void Fail(const std::string& message) {
  std::fprintf(stderr, "fendro-cli: %s\n", message.c_str());
}

std::int32_t ParsePartSize(std::string_view text) {
  std::int64_t value = 0;
  if (text.empty())
    throw UsageError{"the part size is empty"};
  for (const char c : text) {
    if (c < '0' || c > '9')
      throw UsageError{"invalid part size '" + std::string(text) + "'"};
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) {
      throw UsageError{"part size '" + std::string(text) + "' is too large (at most 2147483647)"};
    }
  }
  if (value == 0)
    throw UsageError{"the part size must be at least 1 kilobyte"};
  return static_cast<std::int32_t>(value);
}

struct Arguments {
  std::string command;
  std::vector<std::string> operands;
  std::optional<std::string> size;
  std::optional<std::string> outputDir;
};

Arguments ParseArguments(int argc, char** argv) {
  Arguments args;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto value = [&](std::string_view name) -> std::string {
      if (i + 1 >= argc)
        throw UsageError{"option '" + std::string(name) + "' needs a value"};
      return argv[++i];
    };
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      if (args.command.empty()) {
        args.command = arg;
      } else {
        args.operands.emplace_back(arg);
      }
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-s" || arg == "--size") {
      args.size = value(arg);
    } else if (arg.starts_with("--size=")) {
      args.size = std::string(arg.substr(7));
    } else if (arg == "-o" || arg == "--output-dir") {
      args.outputDir = value(arg);
    } else if (arg.starts_with("--output-dir=")) {
      args.outputDir = std::string(arg.substr(13));
    } else {
      throw UsageError{"unknown option '" + std::string(arg) + "'"};
    }
  }
  return args;
}

void ExpectOperand(const Arguments& args, const char* what) {
  if (args.operands.empty())
    throw UsageError{"'" + args.command + "' needs " + what};
  if (args.operands.size() > 1)
    throw UsageError{"unexpected argument '" + args.operands[1] + "'"};
}

std::string OutputDirectory(const std::string& dir) {
  if (!DirectoryExists(dir))
    throw Exception(dir + ": no such directory");
  return IncludeBackslash(dir);
}

int RunSplit(const Arguments& args) {
  ExpectOperand(args, "a FILE");
  const std::int32_t partSize = args.size ? ParsePartSize(*args.size) : kDefaultPartSizeKb;
  const std::string& source = args.operands[0];
  // Checked first: the splitter deletes an older set before it opens the source.
  if (!FileExists(source))
    throw Exception(source + ": no such file");

  TFileSplitter splitter;
  splitter.SetFileName(source);
  if (args.outputDir)
    splitter.SetOutputDir(OutputDirectory(*args.outputDir));
  splitter.SetPartSize(partSize);

  bool diskFull = false;
  SetShowMessageHook([&diskFull](const std::string& text) {
    diskFull = true;
    Fail(text);
  });
  // The first call comes before the old set is deleted; every later one names a part.
  bool deletionCall = true;
  std::string lastPart;
  splitter.OnProgress = [&](const std::string& part) {
    if (deletionCall) {
      deletionCall = false;
      return;
    }
    if (part != lastPart) {
      lastPart = part;
      std::printf("%s\n", part.c_str());
    }
  };
  WatchInterrupts(splitter.Aborted);
  splitter.Split();
  if (splitter.Aborted)
    return kExitInterrupted;
  return diskFull ? kExitFailure : kExitOk;
}

int RunJoin(const Arguments& args) {
  ExpectOperand(args, "a FIRST.001");
  if (args.size)
    throw UsageError{"'join' takes no part size"};
  TJoiner joiner;
  joiner.SetSplitFileName(args.operands[0]);
  if (joiner.HasError)
    throw Exception(args.operands[0] + ": " + joiner.ErrorMessage);
  if (args.outputDir)
    joiner.SetOutputDir(OutputDirectory(*args.outputDir));
  WatchInterrupts(joiner.Aborted);
  joiner.Join();
  if (joiner.Aborted)
    return kExitInterrupted;
  if (joiner.HasError)
    throw Exception(joiner.ErrorMessage);
  std::printf("%s\n", joiner.OutputFileName.c_str());
  return kExitOk;
}

int RunChecksum(const Arguments& args) {
  ExpectOperand(args, "a PATH");
  if (args.size || args.outputDir)
    throw UsageError{"'checksum' takes no options"};
  const std::string& path = args.operands[0];
  TChecksum checksum;
  checksum.SetFileName(path);
  if (checksum.FileCount == 0)
    throw Exception(path + ": no such file");
  WatchInterrupts(checksum.Aborted);
  checksum.Calculate();
  if (checksum.Aborted)
    return kExitInterrupted;
  if (checksum.HasError)
    throw Exception(checksum.ErrorMessage);
  std::printf("%s  %s\n", ChecksumText(checksum.Value).c_str(), path.c_str());
  return kExitOk;
}

int Run(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--")
      break;
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    }
    if (arg == "-V" || arg == "--version") {
      std::printf("fendro-cli %s\n", FENDRO_VERSION);
      return kExitOk;
    }
  }
  const Arguments args = ParseArguments(argc, argv);
  if (args.command.empty())
    throw UsageError{"no command given"};
  if (args.command == "split")
    return RunSplit(args);
  if (args.command == "join")
    return RunJoin(args);
  if (args.command == "checksum")
    return RunChecksum(args);
  throw UsageError{"unknown command '" + args.command + "'"};
}

}  // namespace

int main(int argc, char** argv) {
  // A script reading our output must see every line, also on failure.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  SetMessageBeepHook([](int) {});
  UseUtf8Console();
  // File names as UTF-8, whatever the system's code page, and in the native path syntax.
  std::vector<std::string> arguments = CommandLineArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) {
    argument = NativePath(std::move(argument));
    pointers.push_back(argument.data());
  }
  pointers.push_back(nullptr);
  try {
    return Run(static_cast<int>(arguments.size()), pointers.data());
  } catch (const UsageError& e) {
    std::fprintf(stderr, "fendro-cli: %s (try 'fendro-cli --help')\n", e.message.c_str());
    return kExitUsage;
  } catch (const fendro::Exception& e) {
    Fail(e.Message());
    return kExitFailure;
  } catch (const std::exception& e) {
    Fail(e.what());
    return kExitFailure;
  }
}
