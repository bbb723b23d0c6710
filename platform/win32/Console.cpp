#include "Console.h"

#include <io.h>
#include "WinApi.h"

#include <cstdlib>

#include "WinText.h"

namespace fendro {

namespace {
volatile LONG interrupted = 0;
UINT savedOutputCodePage = 0;

// Windows ends the process once this returns from a close or shutdown event, so give the
// main thread time to stop its engine and clean up; its exit ends this thread too.
constexpr DWORD kCloseGraceMs = 4000;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      ::InterlockedExchange(&interrupted, 1);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      ::InterlockedExchange(&interrupted, 1);
      ::Sleep(kCloseGraceMs);
      return TRUE;
    default:
      return FALSE;
  }
}

void RestoreOutputCodePage() {
  ::SetConsoleOutputCP(savedOutputCodePage);
}
}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr)
    return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i)
    arguments.push_back(win32::WideToUtf8(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

void UseUtf8Console() {
  const UINT current = ::GetConsoleOutputCP();
  if (current == 0 || current == CP_UTF8)
    return;  // no console, or nothing to do
  savedOutputCodePage = current;
  if (::SetConsoleOutputCP(CP_UTF8))
    std::atexit(RestoreOutputCodePage);
}

void InstallInterruptHandler() {
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool InterruptRequested() {
  return ::InterlockedCompareExchange(&interrupted, 0, 0) != 0;
}

bool IsTerminal(std::FILE* stream) {
  DWORD mode = 0;
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

// A console interrupt cuts no write short here: a write that waits goes on when its reader
// reads.
bool TakesALineAtOnce(std::FILE*) {
  return true;
}

void ConsoleBeep(int type) {
  ::MessageBeep(static_cast<UINT>(type));
}

}  // namespace fendro
