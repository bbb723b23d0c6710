// Shared fixtures of the engine tests: a fresh temporary directory per test, file helpers,
// the bit-by-bit checksum oracle and the list of open descriptors.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "MCommon.h"

namespace fendro::test {

using Bytes = std::vector<unsigned char>;

// A new directory under the system's temp directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory with its trailing separator.
  const std::string& Path() const { return path_; }
  // A path inside it; "/" in name becomes the native separator.
  std::string operator/(const std::string& name) const;

 private:
  std::string path_;
};

// A path written with "/" in the native syntax: "\" on Windows, unchanged elsewhere.
std::string Native(std::string path);

Bytes RandomBytes(std::size_t n, std::uint32_t seed);
Bytes TextBytes(const std::string& text);
Bytes Concat(const std::vector<Bytes>& pieces);
void WriteFile(const std::string& path, const Bytes& data);
Bytes ReadFile(const std::string& path);
bool Exists(const std::string& path);  // any kind of entry

// base + "." + the number with at least three digits, formed independently of the engines.
std::string PartName(const std::string& base, int n);
// Writes base.001, base.002, ... with the given contents.
void WriteSet(const std::string& base, const std::vector<Bytes>& parts);

// The register fed bit by bit, eight steps per byte, exactly as the algorithm is stated.
std::uint32_t OracleByte(std::uint32_t value, unsigned char b);
std::uint32_t Oracle(const Bytes& data, std::uint32_t value = 0);
std::int32_t OracleValue(const Bytes& data);  // from 0, as the engines hold it

// A test name from a case's index and text: letters and digits kept, the rest "_".
std::string CaseName(std::size_t index, const std::string& text);

// The message of the failure a run passed to its caller (TOutcome::Passes); "" when the run
// ended otherwise.
std::string PassedFailure(const TOutcome& outcome);

// Entries of /proc/self/fd; on Windows, the values of the open handles.
std::set<std::string> OpenFds();

// Threads of this process (on Windows from a snapshot of the system's threads, which Wine
// keeps too); 0 where the system does not say.
int ThreadCount();

// Captures the beep and the message box, and restores every hook and the system calls
// after each test so that one test's fakes never leak into the next.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest();
  ~EngineTest() override;

  TempDir dir;
  std::vector<int> beeps;
  std::vector<std::string> messages;
};

}  // namespace fendro::test
