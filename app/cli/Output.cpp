/*
 * Sends results to stdout and messages to stderr, and remembers why stdout first failed. Print,
 * FlushStdout and CloseStdout share one errno value that is set only while it is 0, so a later
 * failure cannot hide the first cause. CloseStdout has to come last, as the stream is gone after
 * it.
 */
#include "Output.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "MChecksumFile.h"
#include "MProgressText.h"
#include "Path.h"

namespace fendro::cli {

namespace {
int stdoutError = 0;
}  // namespace

void Print(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 && stdoutError == 0)
    stdoutError = errno;
}

void PrintLine(const std::string& text) {
  Print(text + "\n");
}

void FlushStdout() {
  if (std::fflush(stdout) != 0 && stdoutError == 0)
    stdoutError = errno;
}

bool CloseStdout() {
  // Read before the close, after which the stream may no longer be asked.
  const bool hadError = std::ferror(stdout) != 0;
  const bool pending = std::fflush(stdout) != 0;
  if (pending && stdoutError == 0)
    stdoutError = errno;
  // Cleared so that an EBADF seen below comes from fclose and not from an earlier call.
  errno = 0;
  // Closing an stdout that was closed from the start and never written to is no failure.
  if (std::fclose(stdout) != 0 && (hadError || pending || errno != EBADF)) {
    if (stdoutError == 0)
      stdoutError = errno;
    return false;
  }
  return !hadError && !pending;
}

int StdoutError() {
  return stdoutError;
}

void Fail(const std::string& message) {
  std::fprintf(stderr, "fendro-cli: %s\n", message.c_str());
}

void Note(const std::string& message) {
  Fail(message);
}

// Where the backslash is the separator, no name holds one or a newline: nothing to escape.
std::string Shown(const std::string& path) {
  if constexpr (kPathDelim == '\\')
    return path;
  return ShownFileName(path);
}

std::string ShownLine(const std::string& first, const std::string& path) {
  if constexpr (kPathDelim == '\\')
    return first + "  " + path + "\n";
  return FormatChecksumLine(first, path);
}

void WarnOfChecksumLines(const TSetChecksums& sums) {
  for (const TChecksumLineError& error : sums.Errors)
    Fail("warning: " + sums.Path + ":" + std::to_string(error.Line) + ": " + error.Reason);
  // Errors may hold fewer entries than were counted: 25 counted and 10 kept leaves 15 to mention.
  const std::int64_t more = sums.ErrorCount - static_cast<std::int64_t>(sums.Errors.size());
  if (more > 0)
    Fail("warning: " + sums.Path + ": and " + CountText(more, "more line", "more lines") +
         " not understood");
}

}  // namespace fendro::cli
