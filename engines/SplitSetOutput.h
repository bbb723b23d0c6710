// A file that a run writes (a joined file, a set's checksum file), made under a hidden
// temporary name beside the name it is to have (".NAME.fendro-partial-XXXXXX") and given
// that name only when it is complete and on the device, so that a failed or interrupted run
// never leaves a partial file under it. Part of the set's module (SplitSet*).
#pragma once

#include <string>
#include <string_view>

#include "Exceptions.h"
#include "Files.h"

namespace fendro {

class TTemporaryOutput {
 public:
  // Creates the temporary file beside target, open for writing. A failure names target.
  explicit TTemporaryOutput(const std::string& target);
  // Deletes the temporary file unless it was given its name.
  ~TTemporaryOutput();
  TTemporaryOutput(const TTemporaryOutput&) = delete;
  TTemporaryOutput& operator=(const TTemporaryOutput&) = delete;

  TUntypedFile& File() { return file_; }
  const std::string& Target() const { return target_; }
  // Writes all of bytes; a full disk raises EInOutError naming target.
  void Write(std::string_view bytes);
  // Closes the file with its data on the device; raises naming target.
  void Finish();
  // Gives the finished file the name `name` (target, or another the caller chose): with
  // replace over whatever entry holds it (a link is replaced, never followed), else only
  // when the name is free. False when it is taken (and not to be replaced); any other
  // failure raises EInOutError naming `name`.
  bool Publish(const std::string& name, bool replace);
  // Raises e again, naming target where it named the temporary file: the user knows the
  // file by the name it is to have.
  [[noreturn]] void Raise(const EInOutError& e) const;

 private:
  std::string target_;
  std::string temporary_;  // empty once published
  TUntypedFile file_;
};

}  // namespace fendro
