#include "SplitSetOutput.h"

#include <algorithm>

#include "Exceptions.h"

namespace fendro {

TTemporaryOutput::TTemporaryOutput(const std::string& target) : target_(target) {
  try {
    file_.CreateTemporary(target);
  } catch (const EInOutError& e) {
    Raise(e);
  }
  temporary_ = file_.Path();
}

TTemporaryOutput::~TTemporaryOutput() {
  if (temporary_.empty())
    return;
  // Closed before it is deleted; whatever it held unwritten does not matter now.
  try {
    file_.Close();
  } catch (const Exception&) {
  }
  DeleteFile(temporary_);
}

void TTemporaryOutput::Write(std::string_view bytes) {
  try {
    while (!bytes.empty()) {
      const int count =
          static_cast<int>(std::min<std::size_t>(bytes.size(), TUntypedFile::kChunkSize));
      const int written = file_.BlockWrite(bytes.data(), count);
      if (written < count)
        RaiseInOutError(kErrorDiskFull, target_);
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

bool TTemporaryOutput::Publish(const std::string& name, bool replace) {
  if (replace ? RenameReplacing(temporary_, name) : RenameNoReplace(temporary_, name)) {
    temporary_.clear();
    return true;
  }
  const TFileError error = LastFileError();
  if (!replace && error.Kind == TErrorKind::NameTaken)
    return false;
  RaiseInOutError(error, name);
}

void TTemporaryOutput::Raise(const EInOutError& e) const {
  if (!e.Path.empty() && e.Path == file_.Path())
    RaiseInOutError(e.Error(), target_);
  throw e;
}

}  // namespace fendro
