// Where a split's bytes come from: a regular file of known size, or a stream read to its end
// (standard input as "-", a pipe, a FIFO, a character device), whose size nobody knows
// before it ends. The splitter and whatever else reads a split's source read it through
// this.
#pragma once

#include <cstdint>
#include <string>

#include "Files.h"

namespace fendro {

class TSplitSource {
 public:
  // A regular file opens as a file. With streams, "-" (standard input) and anything else
  // that reads but is no directory open as a stream; without, they are refused as no file
  // (and "-" is a file of that name). Raises as the open fails.
  void Open(const std::string& path, bool streams);
  bool IsStream() const { return file_.IsStream(); }
  // Bytes of a file as opened; -1 for a stream.
  std::int64_t Size() const { return file_.Opened().Size; }
  TUntypedFile& File() { return file_; }
  // The next count bytes of a stream (fewer only at its end), waiting for them with the
  // window served; -1 when aborted meanwhile. A failed read raises.
  int ReadBlock(void* buffer, int count, const bool& aborted);
  void Close() { file_.Close(); }

 private:
  TUntypedFile file_;
};

}  // namespace fendro
