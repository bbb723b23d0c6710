/*
 * Runs a command line through cmd.exe as a child process, with variables added to our environment,
 * and keeps its exit code. Start launches the child and holds its process handle; WaitFor, called
 * in slices, notices the end, stores the code and closes the handle. Stop kills the child and
 * collects it through WaitFor too, so a non-null handle_ means a child not yet collected.
 * Succeeded and Status only read what WaitFor stored.
 */
#include "Process.h"

#include "WinApi.h"

#include "Errors.h"
#include "Exceptions.h"
#include "WinText.h"

namespace fendro {

using namespace win32;

namespace {

// Our environment block with the additions, each replacing a variable of its name.
std::wstring EnvironmentWith(const std::vector<std::string>& additions) {
  // The block is a run of "NAME=value" strings, each ended by a null, with one more null closing
  // the whole.
  std::wstring block;
  std::vector<std::wstring> added;
  for (const std::string& entry : additions)
    added.push_back(Utf8ToWide(entry));
  for (const std::wstring& entry : added)
    block += entry + L'\0';
  wchar_t* ours = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = ours; entry != nullptr && *entry != L'\0';
       entry += std::wcslen(entry) + 1) {
    const std::wstring text(entry);
    // The search starts at 1 because Windows keeps entries such as "=C:=C:\dir", whose name begins
    // with "=". The name keeps its closing "=", so an added "PATH=x" replaces "Path=..." but not
    // "PATHEXT=...".
    const std::wstring name = text.substr(0, text.find(L'=', 1) + 1);
    bool replaced = false;
    for (const std::wstring& addition : added)
      replaced = replaced || _wcsnicmp(addition.c_str(), name.c_str(), name.size()) == 0;
    if (!replaced)
      block += text + L'\0';
  }
  if (ours != nullptr)
    ::FreeEnvironmentStringsW(ours);
  block += L'\0';
  return block;
}

}  // namespace

TChildProcess::~TChildProcess() {
  Stop();
}

void TChildProcess::Start(const std::string& command, const std::string& /*argument*/,
                          const std::vector<std::string>& environment) {
  Stop();
  // /s makes cmd.exe strip just the outer quotes, leaving those inside the command intact; /d
  // skips AutoRun commands. The string is not const because CreateProcessW may write into it.
  std::wstring line = L"cmd.exe /d /s /c \"" + Utf8ToWide(command) + L"\"";
  std::wstring block = EnvironmentWith(environment);
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // Standard input is an inheritable NUL, so a command that reads it gets end of file instead of
  // waiting on the console.
  const HANDLE none = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = none;
  // The command's normal output goes to our standard error, keeping it out of our standard output.
  startup.hStdOutput = ::GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  const BOOL started =
      ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                       block.data(), nullptr, &startup, &process);
  // Read before CloseHandle, which could overwrite it.
  const DWORD error = ::GetLastError();
  if (none != INVALID_HANDLE_VALUE)
    ::CloseHandle(none);
  if (!started)
    throw Exception("Cannot run cmd.exe: " + SystemErrorText(static_cast<int>(error)));
  ::CloseHandle(process.hThread);
  handle_ = process.hProcess;
  ended_ = false;
  exitCode_ = 0;
}

// True once no child is left to wait for, including when none was running; false means call again.
bool TChildProcess::WaitFor(std::chrono::milliseconds slice) {
  if (handle_ == nullptr)
    return true;
  if (::WaitForSingleObject(static_cast<HANDLE>(handle_), static_cast<DWORD>(slice.count())) !=
      WAIT_OBJECT_0)
    return false;
  // Stays 1, a failure, should the exit code not be readable.
  DWORD code = 1;
  ::GetExitCodeProcess(static_cast<HANDLE>(handle_), &code);
  exitCode_ = code;
  ::CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
  ended_ = true;
  return true;
}

void TChildProcess::Stop() {
  if (handle_ == nullptr)
    return;
  // cmd.exe takes no gentle request; Ctrl-C in the console has reached it already.
  ::TerminateProcess(static_cast<HANDLE>(handle_), 1);
  // Termination is asynchronous, so this waits for the real end; WaitFor then clears handle_.
  while (!WaitFor(std::chrono::milliseconds(100))) {
  }
}

// exitCode_ is already 0 while the child runs, so ended_ must be tested as well.
bool TChildProcess::Succeeded() const {
  return ended_ && exitCode_ == 0;
}

std::string TChildProcess::Status() const {
  return "exit status " + std::to_string(exitCode_);
}

}  // namespace fendro
