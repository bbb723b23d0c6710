#include "Console.h"

#include <poll.h>
#include <unistd.h>

#include <csignal>

namespace fendro {

namespace {
volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) {
  interrupted = 1;
}
}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void UseUtf8Console() {}

// Ctrl-C, termination and a closed terminal. No SA_RESTART: a wait the signal lands in (a
// blocked open or write) returns at once. A closed pipe is reported by the write that meets
// it, not by a signal that would cut the run short.
void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP})
    sigaction(sig, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

bool InterruptRequested() {
  return interrupted != 0;
}

bool IsTerminal(std::FILE* stream) {
  return ::isatty(::fileno(stream)) == 1;
}

bool TakesALineAtOnce(std::FILE* stream) {
  // A pipe is writable when it has room for PIPE_BUF bytes, more than a line of ours.
  pollfd out{::fileno(stream), POLLOUT, 0};
  return ::poll(&out, 1, 0) == 1 && (out.revents & POLLOUT) != 0;
}

void ConsoleBeep(int) {
  std::fputc('\a', stderr);
  std::fflush(stderr);
}

}  // namespace fendro
