/*
 * Writes an output under a temporary name and renames it to its final one when it is complete, so
 * that an abandoned output is deleted and never stands under the target name. The temporary name
 * is the state that decides: Publish clears it, and while it is set the destructor deletes the
 * file. The data is to be finished, which syncs it, before it is published. TRunFiles separately
 * keeps the list of files a run has made, deletes them unless they are kept, and words the
 * outcome.
 */
#include "SplitSetOutput.h"

#include <algorithm>

#include "Exceptions.h"
#include "MProgressText.h"

namespace fendro {

TTemporaryName::~TTemporaryName() {
  if (!temporary_.empty())
    DeleteFile(temporary_);
}

void TTemporaryName::Create(TUntypedFile& file) {
  file.CreateTemporary(target_);
  // Set only after the creation succeeded; if that raises, the destructor has nothing to delete.
  temporary_ = file.Path();
}

bool TTemporaryName::Publish(const std::string& name, bool replace) {
  if (replace ? RenameReplacing(temporary_, name) : RenameNoReplace(temporary_, name)) {
    temporary_.clear();
    return true;
  }
  const TFileError error = LastFileError();
  // A taken name is an answer, not an error: the temporary file stays, and Publish can be called
  // again with another name.
  if (!replace && error.Kind == TErrorKind::NameTaken)
    return false;
  RaiseInOutError(error, name);
}

TTemporaryOutput::TTemporaryOutput(const std::string& target) : name_(target) {
  try {
    name_.Create(file_);
  } catch (const EInOutError& e) {
    Raise(e);
  }
}

TTemporaryOutput::~TTemporaryOutput() {
  if (name_.Temporary().empty())
    return;
  // Closed before name_ deletes it; whatever it held unwritten does not matter now.
  try {
    // Close may raise, and an exception leaving a destructor would end the program.
    file_.Close();
  } catch (const Exception&) {
  }
}

void TTemporaryOutput::Write(std::string_view bytes) {
  try {
    while (!bytes.empty()) {
      const int count =
          static_cast<int>(std::min<std::size_t>(bytes.size(), TUntypedFile::kChunkSize));
      const int written = file_.BlockWrite(bytes.data(), count);
      // A short write that raised nothing is reported as a full disk.
      if (written < count)
        RaiseInOutError(kErrorDiskFull, name_.Target());
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  } catch (const EInOutError& e) {
    Raise(e);
  }
}

void TTemporaryOutput::Finish() {
  try {
    file_.CloseSynced();
  } catch (const EInOutError& e) {
    Raise(e);
  }
}

void TTemporaryOutput::Raise(const EInOutError& e) const {
  // The user knows the target, not the temporary name, so errors about the latter are raised again
  // under the former.
  if (!e.Path.empty() && e.Path == file_.Path())
    RaiseInOutError(e.Error(), name_.Target());
  throw e;
}

TPositionalOutput::TPositionalOutput(const std::string& target) : name_(target) {
  {
    TUntypedFile created;
    name_.Create(created);
    created.Close();
  }
  file_ = std::make_unique<TPositionalFile>();
  // If this raises, name_ is already built and its destructor deletes the file created above.
  if (file_->OpenWrite(name_.Temporary()) != 0)
    RaiseInOutError(file_->Error(), target);
}

int TPositionalOutput::Finish() {
  const int result = file_->Sync();
  // Copied first, because reset destroys the object that holds it.
  if (result != 0)
    error_ = file_->Error();
  file_.reset();
  return result;
}

void TRunFiles::Add(const std::string& path, const char* kind) {
  files_.push_back({path, kind});
}

void TRunFiles::Release(const std::string& path) {
  std::erase_if(files_, [&](const TEntry& entry) { return entry.Path == path; });
}

void TRunFiles::DeleteUnlessKept() {
  if (kept_)
    return;
  for (TEntry& entry : files_) {
    if (DeleteFile(entry.Path)) {
      deleted_.push_back(std::move(entry));
      continue;
    }
    // Taken before EntryKindOf, whose own queries could replace the last error.
    const TFileError error = LastFileError();
    // Never made (its creation failed, on a read-only disk say) or deleted meanwhile.
    if (error.Kind == TErrorKind::NotFound || EntryKindOf(entry.Path) == TEntryKind::None)
      continue;
    // Only the first failure is worded, without a path: Report names failed_.front() beside it.
    if (failed_.empty())
      failure_ = IoErrorMessage(error, "");
    failed_.push_back(std::move(entry));
  }
  files_.clear();
}

std::string TRunFiles::Report() const {
  if (deleted_.empty() && failed_.empty())
    return {};
  // Counted by kind, in the order the run wrote them: "the 4 parts and the checksum file".
  std::vector<std::pair<std::string, int>> kinds;
  const auto count = [&](const TEntry& entry) {
    const auto it = std::find_if(kinds.begin(), kinds.end(),
                                 [&](const auto& kind) { return kind.first == entry.Kind; });
    if (it == kinds.end())
      kinds.emplace_back(entry.Kind, 1);
    else
      ++it->second;
  };
  // Files that could not be deleted count as written too. Three parts and one checksum file, all
  // deleted, give "the 3 parts and the checksum file written were deleted".
  std::vector<TEntry> all = deleted_;
  all.insert(all.end(), failed_.begin(), failed_.end());
  for (const TEntry& entry : all)
    count(entry);
  std::string what;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const auto& [kind, n] = kinds[i];
    what += i == 0 ? "" : i + 1 == kinds.size() ? " and " : ", ";
    if (n == 1 && kind != "part")
      what += "the " + kind;
    else
      what += (i == 0 ? "the " : "") + CountText(n, kind.c_str(), (kind + "s").c_str());
  }
  if (failed_.empty())
    return what + " written " + (all.size() == 1 ? "was" : "were") + " deleted";
  if (failed_.size() == 1)
    return "of " + what + " written, all but " + failed_.front().Path +
           " were deleted: " + failure_;
  return "of " + what + " written, all but " + std::to_string(failed_.size()) + " were deleted; " +
         failed_.front().Path + " could not be: " + failure_;
}

}  // namespace fendro
