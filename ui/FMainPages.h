// State the Split, Join and Checksum pages keep between their handlers' calls.
#pragma once

#include <string>

namespace fendro {

struct TPageState {
  // The path each progress handler last wrote into its box. The engines report a path on
  // every block; the box is written only when it changes. Emptied whenever something else
  // writes the box, so that the next progress call writes it again.
  std::string SplitPathShown;
  std::string JoinPathShown;
  std::string ChecksumPathShown;
  // The first read failure of a checksum run. The engine's error state tells only of the
  // last file it read; a failure in an earlier part of a set is caught before the next.
  std::string ChecksumError;
};

}  // namespace fendro
