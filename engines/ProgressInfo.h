// How far a run has got. Its own header so that the progress wording needs nothing of the
// run frame in MCommon.
#pragma once

#include <cstdint>

namespace fendro {

// How far a run has got; updated by the engine per block, read by its owner at any time
// during the run (from OnProgress or from the message pump).
struct TProgressInfo {
  std::int64_t BytesDone = 0;
  std::int64_t BytesTotal = -1;  // -1 while unknown
  std::int32_t Part = 0;         // the part being written or read, 1-based; 0 when none
  std::int32_t PartCount = 0;    // 0 while unknown
};

}  // namespace fendro
