// The record of a join into the first part (TJoiner::InPlace), kept in a small hidden file
// beside the set (".NAME.fendro-join") from before the first part is touched until the
// joined file has its name: which parts there were (size, identity, digest), the name the
// joined file is to have, and how many parts the first part's file holds, on the device.
// Written whole and synced before each part is deleted, so that a run cut short at any
// point leaves a state that a second run finishes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Digest.h"
#include "Files.h"

namespace fendro {

struct TJoinJournal {
  struct TPart {
    std::int64_t Size = 0;
    TFileId Id;
    std::string Digest;  // lower-case hexadecimal, of Kind
  };

  std::string Output;  // the joined file's name, in the set's directory (no directory)
  TDigestKind Kind = dkSha256;
  std::vector<TPart> Parts;
  // Parts 1 to Appended are in the first part's file and on the device; those of them after
  // the first are deleted, or due to be.
  std::int32_t Appended = 1;

  // Bytes of parts 1 to n.
  std::int64_t BytesOf(std::int32_t n) const;

  // The journal's path for the set of base (SourceDir + BaseName).
  static std::string PathFor(const std::string& base);
  // Nothing when there is none; raises, naming it, when it cannot be read or is damaged.
  static std::optional<TJoinJournal> Load(const std::string& path);
  // Whole, on the device, replacing the one there.
  void Save(const std::string& path) const;
};

}  // namespace fendro
