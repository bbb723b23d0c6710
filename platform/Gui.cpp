/*
 * Routes pumping, beeps and messages through replaceable hooks kept in file-level slots, and falls
 * back to a default when a slot is empty. The slots have no lock, so a hook must not be swapped
 * while another thread may be calling it.
 */
#include "Gui.h"

#include <cstdio>

#include "Console.h"

namespace fendro {

namespace {
ProcessMessagesHook processMessages;
ProcessMessagesHook waitingMessages;
MessageBeepHook messageBeep;
ShowMessageHook showMessage;

template <typename Hook>
Hook Swap(Hook& slot, Hook hook) {
  // The old hook is moved out before the slot is overwritten, so a caller can keep it and install
  // it again later.
  Hook previous = std::move(slot);
  slot = std::move(hook);
  return previous;
}
}  // namespace

void ProcessMessages() {
  if (processMessages)
    processMessages();
}

void ProcessMessagesWaiting() {
  if (waitingMessages) {
    waitingMessages();
  } else {
    ProcessMessages();
  }
}

void MessageBeep(int type) {
  if (messageBeep) {
    messageBeep(type);
  } else {
    ConsoleBeep(type);
  }
}

void ShowMessage(const std::string& text) {
  if (showMessage) {
    showMessage(text);
  } else {
    // Text goes through "%s", so a percent sign in it is printed as it stands.
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

ProcessMessagesHook SetProcessMessagesHook(ProcessMessagesHook hook) {
  return Swap(processMessages, std::move(hook));
}
ProcessMessagesHook SetWaitingMessagesHook(ProcessMessagesHook hook) {
  return Swap(waitingMessages, std::move(hook));
}
MessageBeepHook SetMessageBeepHook(MessageBeepHook hook) {
  return Swap(messageBeep, std::move(hook));
}
bool HasShowMessageHook() {
  return static_cast<bool>(showMessage);
}

ShowMessageHook SetShowMessageHook(ShowMessageHook hook) {
  return Swap(showMessage, std::move(hook));
}

}  // namespace fendro
