#include "Process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "Errors.h"
#include "Exceptions.h"
#include "SystemCalls.h"

extern char** environ;

namespace fendro {

namespace {

constexpr const char* kShell = "/bin/sh";

// Sleeps at most slice; a signal cuts it short, so that an interrupt is seen at once.
void Nap(std::chrono::milliseconds slice) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(slice).count();
  const timespec span{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  ::nanosleep(&span, nullptr);
}

}  // namespace

TChildProcess::~TChildProcess() {
  Stop();
}

void TChildProcess::Start(const std::string& command, const std::string& argument,
                          const std::vector<std::string>& environment) {
  Stop();
  std::vector<std::string> variables(environment);
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const std::string& added : environment)
      replaced = replaced || added.starts_with(name);
    if (!replaced)
      variables.emplace_back(text);
  }
  std::vector<char*> envp;
  for (std::string& variable : variables)
    envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string shell = kShell;
  std::string dashC = "-c";
  std::string script = command;
  std::string zero = "fendro";
  std::string first = argument;
  char* argv[] = {shell.data(), dashC.data(), script.data(), zero.data(), first.data(), nullptr};
  pid_t pid = -1;
  if (CurrentSystemCalls().Spawn(&pid, kShell, argv, envp.data()) != 0)
    throw Exception(std::string("Cannot run ") + kShell + ": " + SystemErrorText(errno));
  pid_ = pid;
  stopped_ = false;
  ended_ = false;
  status_ = 0;
}

bool TChildProcess::WaitFor(std::chrono::milliseconds slice) {
  if (pid_ < 0)
    return true;
  int status = 0;
  const pid_t done = CurrentSystemCalls().WaitChild(pid_, &status, false);
  if (done == 0) {
    Nap(slice);
    return false;
  }
  if (done < 0 && errno == EINTR)
    return false;
  if (done > 0 && WIFSTOPPED(status)) {
    // Stopped, as a group without the terminal is when it reads from it: it would never go
    // on. It ends here, and the run with it.
    stopped_ = true;
    CurrentSystemCalls().SignalChild(-pid_, SIGKILL);
    return false;
  }
  // Ended, or no longer ours to wait for (ECHILD): either way it is gone.
  status_ = done < 0 ? (1 << 8) : status;
  pid_ = -1;
  ended_ = true;
  return true;
}

void TChildProcess::Stop() {
  if (pid_ < 0)
    return;
  // The whole group: the shell, and whatever it started.
  CurrentSystemCalls().SignalChild(-pid_, SIGTERM);
  CurrentSystemCalls().SignalChild(-pid_, SIGCONT);
  const auto slice = std::chrono::milliseconds(10);
  for (auto waited = std::chrono::milliseconds(0); waited < kStopGrace; waited += slice) {
    if (WaitFor(slice))
      return;
  }
  CurrentSystemCalls().SignalChild(-pid_, SIGKILL);
  while (!WaitFor(slice)) {
  }
}

bool TChildProcess::Succeeded() const {
  return ended_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}

std::string TChildProcess::Status() const {
  if (stopped_)
    return "stopped to read from the terminal, which a command run by the split cannot";
  if (WIFEXITED(status_))
    return "exit status " + std::to_string(WEXITSTATUS(status_));
  if (WIFSIGNALED(status_)) {
    const int signal = WTERMSIG(status_);
    return "killed by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
  }
  return "status " + std::to_string(status_);
}

}  // namespace fendro
