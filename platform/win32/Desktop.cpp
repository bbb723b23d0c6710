// The Windows side of the window program's system services.
#include "Desktop.h"

#include <cstdio>

#include "Gui.h"
#include "WinApi.h"

namespace fendro {

namespace {

// Whether a standard stream goes somewhere: a window program started from Explorer or a
// console has none; one whose output is piped or redirected has that pipe or file.
bool GoesSomewhere(DWORD stream) {
  const HANDLE handle = ::GetStdHandle(stream);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

void UseParentConsole() {
  const bool out = GoesSomewhere(STD_OUTPUT_HANDLE);
  const bool err = GoesSomewhere(STD_ERROR_HANDLE);
  if ((out && err) || !::AttachConsole(ATTACH_PARENT_PROCESS))
    return;
  if (!out && std::freopen("CONOUT$", "w", stdout) == nullptr)
    return;
  if (!err)
    std::freopen("CONOUT$", "w", stderr);
}

bool SystemBeep(int type) {
  // All bits set is the simple beep; the asterisk plays the sound the user has set for it.
  ::MessageBeep(type == kBeepAsterisk ? MB_ICONASTERISK : 0xFFFFFFFFu);
  return true;
}

}  // namespace fendro
