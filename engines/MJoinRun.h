// The joiner's run state, shared by its two ways of joining (MJoin.cpp: into a new file or
// standard output; MJoinInPlace.cpp: into the first part).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DigestPool.h"
#include "MJoin.h"

namespace fendro {

// What an analysis found. A run holds it whole, so that a new analysis meanwhile (the
// owner's SetSplitFileName) changes nothing the run reads or checks.
struct TJoiner::TAnalysis {
  std::string Base;  // SourceDir + BaseName
  TPartWalk Walk;    // the consecutive parts: sizes, identities; the gap
  TSetChecksums Checksums;
  bool ChecksumsRead = false;  // else only where the checksum file is: no join checks it
  bool Spares = false;         // PAR2 files found beside the parts
};

// A run's own state.
struct TJoiner::TRun {
  explicit TRun(TRunScope& scope) : Scope(scope) {}
  TRunScope& Scope;
  std::string& Current() { return Scope.Current; }  // the file an exception concerns
  std::shared_ptr<const TAnalysis> Analysis;
  bool Verify = false;                                // with a usable checksum file
  std::int32_t Count = 0;                             // the parts joined: N
  std::int32_t Part = 0;                              // the part being read
  std::string Name;                                   // its path
  std::shared_ptr<const TDirectoryHandle> Directory;  // the set's, its parts opened within
  std::unique_ptr<TDigestPool> Pool;
  std::int32_t Checked = 0;  // parts whose digest has been compared
  bool Stream = false;       // writing standard output: nothing written can be taken back
  std::string SpareNote;     // what the spare parts did, for the outcome's note
  const std::string& Base() const { return Analysis->Base; }
  const TFileInfo& Found(std::int32_t n) const {
    return Analysis->Walk.Parts[static_cast<std::size_t>(n - 1)];
  }
};

// The message for a part that is not what the analysis found.
std::string ChangedSinceAnalysed(const std::string& part, const std::string& how);

}  // namespace fendro
