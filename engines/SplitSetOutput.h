// What a run writes, and the rule that a run that does not finish leaves none of it: a file
// made under a hidden temporary name beside the name it is to have
// (".NAME.fendro-partial-XXXXXX") and given that name only when it is complete and on the
// device (a joined file, a set's checksum file); and the files a run writes under their own
// names as it goes (a split's parts), deleted again when it fails or is aborted. Part of the
// set's module (SplitSet*).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Exceptions.h"
#include "Files.h"
#include "PositionalFile.h"

namespace fendro {

// The hidden temporary name an output is written under, and its end: given the target's name
// (or another) when complete, else deleted. What TTemporaryOutput and TPositionalOutput share.
class TTemporaryName {
 public:
  explicit TTemporaryName(std::string target) : target_(std::move(target)) {}
  // Deletes the temporary file unless it was given its name; the file must be closed by then.
  ~TTemporaryName();
  TTemporaryName(const TTemporaryName&) = delete;
  TTemporaryName& operator=(const TTemporaryName&) = delete;

  // Creates file under a fresh temporary name beside the target, open for writing; raises as
  // TUntypedFile::CreateTemporary does.
  void Create(TUntypedFile& file);
  const std::string& Target() const { return target_; }
  // Empty before Create and once published.
  const std::string& Temporary() const { return temporary_; }
  // See TTemporaryOutput::Publish.
  bool Publish(const std::string& name, bool replace);

 private:
  std::string target_;
  std::string temporary_;
};

class TTemporaryOutput {
 public:
  // Creates the temporary file beside target, open for writing. A failure names target.
  explicit TTemporaryOutput(const std::string& target);
  // Deletes the temporary file unless it was given its name.
  ~TTemporaryOutput();
  TTemporaryOutput(const TTemporaryOutput&) = delete;
  TTemporaryOutput& operator=(const TTemporaryOutput&) = delete;

  TUntypedFile& File() { return file_; }
  const std::string& Target() const { return name_.Target(); }
  // Writes all of bytes; a full disk raises EInOutError naming target.
  void Write(std::string_view bytes);
  // Closes the file with its data on the device; raises naming target.
  void Finish();
  // Gives the finished file the name `name` (target, or another the caller chose): with
  // replace over whatever entry holds it (a link is replaced, never followed), else only
  // when the name is free. False when it is taken (and not to be replaced); any other
  // failure raises EInOutError naming `name`.
  bool Publish(const std::string& name, bool replace) { return name_.Publish(name, replace); }
  // Raises e again, naming target where it named the temporary file: the user knows the
  // file by the name it is to have.
  [[noreturn]] void Raise(const EInOutError& e) const;

 private:
  TTemporaryName name_;  // declared first: the file closes before its temporary name goes
  TUntypedFile file_;
};

// A temporary file beside its target written at offsets (PAR2's files), synced, then given
// the target's name; deleted unless it was. Failures of the file are returned, as
// TPositionalFile returns them.
class TPositionalOutput {
 public:
  // Creates the temporary file and opens it for writing at offsets; a failure to open it
  // raises naming target.
  explicit TPositionalOutput(const std::string& target);
  TPositionalOutput(const TPositionalOutput&) = delete;
  TPositionalOutput& operator=(const TPositionalOutput&) = delete;

  TPositionalFile& File() { return *file_; }
  const std::string& Target() const { return name_.Target(); }
  const std::string& Temporary() const { return name_.Temporary(); }
  // Puts the data on the device and closes the file: 0, or else not 0 with the failure in
  // Error().
  int Finish();
  const TFileError& Error() const { return error_; }
  bool Publish(const std::string& name, bool replace) { return name_.Publish(name, replace); }

 private:
  TTemporaryName name_;  // declared first: the file closes before its temporary name goes
  std::unique_ptr<TPositionalFile> file_;
  TFileError error_;
};

// The files a run has written under their own names: a split's parts, and whatever it
// writes beside them (its checksum file once published, recovery files). A run that does not
// finish deletes them all, so that nothing it leaves can pass for a whole set; the run's
// scope (TRunScope::Written) holds the one list, and each file goes on it as soon as it
// exists.
class TRunFiles {
 public:
  // path is this run's from now on, before it is made (a failure may leave it half made);
  // kind names it in the report ("part", "checksum file").
  void Add(const std::string& path, const char* kind);
  // path is no longer this run's to delete (moved away by a command of the user's).
  void Release(const std::string& path);
  // The run finished: every file stays.
  void Keep() { kept_ = true; }
  bool Kept() const { return kept_; }
  // Unless kept, deletes every file added and not released; one that is not there (never
  // made, or deleted meanwhile) is passed over. Called again, it has nothing left to do.
  void DeleteUnlessKept();
  // What the deletion did, for the run's message: "the 3 parts written were deleted", "the
  // 4 parts and the checksum file written were deleted", "of the 3 parts written, all but
  // PATH were deleted: REASON". Empty when nothing was deleted.
  std::string Report() const;

  // Deletes the run's files when it goes out of scope, unless they were kept. Declared after
  // the set's lock and before anything that holds the files open, so that they go while the
  // set is still the run's and after they are closed.
  class TUnlessKept {
   public:
    explicit TUnlessKept(TRunFiles& files) : files_(files) {}
    ~TUnlessKept() { files_.DeleteUnlessKept(); }
    TUnlessKept(const TUnlessKept&) = delete;
    TUnlessKept& operator=(const TUnlessKept&) = delete;

   private:
    TRunFiles& files_;
  };

 private:
  struct TEntry {
    std::string Path;
    const char* Kind;
  };
  std::vector<TEntry> files_;    // written, not yet deleted
  std::vector<TEntry> deleted_;  // deleted by this run
  std::vector<TEntry> failed_;   // that could not be deleted
  std::string failure_;          // why the first of them could not
  bool kept_ = false;
};

}  // namespace fendro
