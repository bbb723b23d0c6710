/*
 * Turns a run's byte counts into the whole per cent its bar shows.
 */
#include "ProgressText.h"

namespace fendro {

int PercentDone(const TProgressInfo& progress) {
  if (progress.BytesTotal < 0)
    return -1;
  if (progress.BytesTotal == 0 || progress.BytesDone >= progress.BytesTotal)
    return progress.BytesTotal == 0 && progress.BytesDone == 0 ? 0 : 100;
  // Truncated, not rounded: 999 of 1000 bytes shows 99.
  return static_cast<int>(static_cast<double>(progress.BytesDone) * 100.0 /
                          static_cast<double>(progress.BytesTotal));
}

}  // namespace fendro
