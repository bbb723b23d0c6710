// A command run through the system's shell, waited for by the caller's loop in slices so
// that the window is served and an interrupt seen meanwhile.
//
// POSIX: "/bin/sh -c COMMAND fendro ARGUMENT": the argument is the shell's $1, never part of
// the command's text. Windows: "cmd.exe /d /s /c COMMAND", the argument in the environment
// alone (cmd.exe has no $1, and pasting a path into its command line is not safe).
// Either way the child's standard input is empty (it must not eat a stream being split) and
// its standard output goes to our standard error (ours holds the listing alone). On POSIX it
// runs in a process group of its own, so that stopping it stops whatever it started too; it
// cannot read from the terminal then (a command that tries is ended, and fails).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace fendro {

class TChildProcess {
 public:
  TChildProcess() = default;
  ~TChildProcess();  // a child still running is stopped, and waited for
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // environment: "NAME=VALUE" entries added to ours, replacing one of that name. Raises
  // Exception when the shell cannot be started.
  void Start(const std::string& command, const std::string& argument,
             const std::vector<std::string>& environment);
  // Waits at most slice; true once the child has ended.
  bool WaitFor(std::chrono::milliseconds slice);
  // Asks a running child and what it started to end (SIGTERM to its group; on Windows it is
  // terminated), waits for it, and kills them when it has not ended within kStopGrace.
  void Stop();
  bool Succeeded() const;
  // How it ended: "exit status 3", "killed by signal 15 (Terminated)".
  std::string Status() const;

  static constexpr std::chrono::seconds kStopGrace{5};

 private:
#ifdef _WIN32
  void* handle_ = nullptr;  // the process HANDLE while it is ours
  unsigned long exitCode_ = 0;
#else
  int pid_ = -1;  // while it runs
  int status_ = 0;
  bool stopped_ = false;  // it stopped (SIGTTIN) and was killed
#endif
  bool ended_ = false;
};

}  // namespace fendro
