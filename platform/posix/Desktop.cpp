// The POSIX side of the window program's system services: every program has its standard
// streams, and the beep is the display's, which Qt gives.
#include "Desktop.h"

namespace fendro {

void UseParentConsole() {}

bool SystemBeep(int) {
  return false;
}

}  // namespace fendro
