// The three services of the windowing system that the engines call. Each is a hook with
// a console default: the message pump does nothing, the beep and the message go to
// stderr. The window program installs its own.
#pragma once

#include <functional>
#include <string>

namespace fendro {

inline constexpr int kBeepSimple = -1;   // the plain beep
inline constexpr int kBeepAsterisk = 1;  // the beep the create-directory dialog gives

// Lets the windowing system handle what is pending; the engines call it after every block.
void ProcessMessages();
// The same between waits for work on other threads (the digest workers): a few hundred
// calls a second, where a pump that rations the per-block calls would fall behind. Goes to
// the waiting hook when one is installed, else to ProcessMessages' own.
void ProcessMessagesWaiting();
// A system beep of the given type.
void MessageBeep(int type);
// A modal message box with one OK button.
void ShowMessage(const std::string& text);

using ProcessMessagesHook = std::function<void()>;
using MessageBeepHook = std::function<void(int)>;
using ShowMessageHook = std::function<void(const std::string&)>;

// Each installs a hook (an empty one restores the console default) and returns the old one.
ProcessMessagesHook SetProcessMessagesHook(ProcessMessagesHook hook);
ProcessMessagesHook SetWaitingMessagesHook(ProcessMessagesHook hook);
MessageBeepHook SetMessageBeepHook(MessageBeepHook hook);
ShowMessageHook SetShowMessageHook(ShowMessageHook hook);
// Whether a message-box hook is installed (ShowMessage would otherwise print to stderr).
bool HasShowMessageHook();

}  // namespace fendro
