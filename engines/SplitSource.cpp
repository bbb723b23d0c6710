#include "SplitSource.h"

#include "MCommon.h"

namespace fendro {

void TSplitSource::Open(const std::string& path, bool streams) {
  if (streams)
    file_.OpenSource(path);
  else
    file_.OpenRead(path);
}

int TSplitSource::ReadBlock(void* buffer, int count, const bool& aborted) {
  auto* out = static_cast<unsigned char*>(buffer);
  int done = 0;
  while (done < count) {
    // Never a read that would block: the window is served, and an abort seen, meanwhile.
    if (!file_.WaitReadable(std::chrono::milliseconds(0)) &&
        !WaitPumping(aborted, [&](auto slice) { return file_.WaitReadable(slice); }))
      return -1;
    const int n = file_.ReadSome(out + done, count - done);
    if (n == 0)
      break;  // the end of the stream
    if (n > 0)
      done += n;
  }
  return done;
}

}  // namespace fendro
