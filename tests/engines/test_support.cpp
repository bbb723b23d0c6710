/*
 * Gives the engine tests their files, expected values and resource counts, made without the
 * engines' own code so that a shared mistake cannot hide. Tests build sources and old sets in a
 * temporary directory, run an engine, then read the results back or compare them with the bitwise
 * checksum. Descriptor and thread counts are meant to be taken before and after a run. The fixture
 * points the global GUI hooks at its own members, so it must clear them before those members go.
 */
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
// After <windows.h>, which it needs.
#include <tlhelp32.h>
#else
#include <dirent.h>
#include <stdlib.h>
#endif

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <utility>

#include "Gui.h"
#include "Path.h"
#ifndef _WIN32
#include "SystemCalls.h"
#endif

namespace fendro::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
#ifdef _WIN32
  std::random_device entropy;
  for (int attempt = 0;; ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() / ("fendro-test-" + std::to_string(entropy()));
    // Returns false when the name is already taken, and then another random number is tried, up to
    // 101 times in all.
    if (fs::create_directory(candidate)) {
      path_ = candidate.string() + kPathDelim;
      break;
    }
    if (attempt == 100)
      throw std::runtime_error("cannot create a temporary directory");
  }
#else
  std::string pattern = (fs::temp_directory_path() / "fendro-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so it needs the string's own buffer, and
  // it creates the directory in the same step.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  path_ = pattern + kPathDelim;
#endif
}

std::string TempDir::operator/(const std::string& name) const {
  return path_ + Native(name);
}

std::string Native(std::string path) {
  return NativePath(std::move(path));
}

TempDir::~TempDir() {
  // The error_code overload is used because a destructor must not throw; a directory that cannot
  // be removed is left.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

Bytes RandomBytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes data(n);
  for (auto& b : data)
    b = static_cast<unsigned char>(byte(gen));
  return data;
}

Bytes TextBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

Bytes Concat(const std::vector<Bytes>& pieces) {
  Bytes all;
  for (const auto& p : pieces)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

void WriteFile(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

Bytes ReadFile(const std::string& path) {
  // Binary mode and stream buffer iterators keep each byte as it is, with no newline translation
  // or skipped white space.
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  // The link itself is looked at, not its target, so a dangling symbolic link counts as existing.
  return fs::exists(fs::symlink_status(path, ignored));
}

std::string PartName(const std::string& base, int n) {
  char number[16];
  // Three digits are a minimum: 7 gives .007 and 1000 gives .1000.
  std::snprintf(number, sizeof number, "%03d", n);
  return base + "." + number;
}

void WriteSet(const std::string& base, const std::vector<Bytes>& parts) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    WriteFile(PartName(base, static_cast<int>(i + 1)), parts[i]);
  }
}

std::uint32_t OracleByte(std::uint32_t value, unsigned char b) {
  // The byte is lined up with bits 8 to 15, so each step compares its next bit, highest first,
  // with bit 15 of the register. From 0, the byte 1 matters only in the eighth step and gives
  // 0x1021. Nothing is masked, so bits shifted past bit 15 stay in the result.
  std::uint32_t d = std::uint32_t{b} << 8;
  for (int i = 0; i < 8; ++i) {
    if (((value ^ d) >> 15) & 1u) {
      value = (value << 1) ^ 0x1021u;
    } else {
      value = value << 1;
    }
    d = d << 1;
  }
  return value;
}

// Passing in an earlier result continues it, so data fed in pieces gives the same value as the
// whole.
std::uint32_t Oracle(const Bytes& data, std::uint32_t value) {
  for (const unsigned char b : data)
    value = OracleByte(value, b);
  return value;
}

std::int32_t OracleValue(const Bytes& data) {
  return static_cast<std::int32_t>(Oracle(data));
}

std::string PassedFailure(const TOutcome& outcome) {
  return outcome.Failed() && outcome.Passes ? outcome.Message : std::string();
}

std::string CaseName(std::size_t index, const std::string& text) {
  // The index keeps names unique even when two texts become equal once their other characters are
  // replaced.
  std::string name = std::to_string(index) + "_";
  for (const char c : text) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
}

std::set<std::string> OpenFds() {
#ifdef _WIN32
  // Windows has no list of open handles to read (and Wine's handle count is always 0), so
  // ask each slot of the handle table whether it holds one. The runtime opens a few for
  // itself at the first exception thrown: let that happen before the first count.
  static const bool warmedUp = [] {
    try {
      throw std::runtime_error("warm-up");
    } catch (const std::runtime_error&) {
    }
    return true;
  }();
  (void)warmedUp;
  // Only files count: the threads runtime frees its own event and thread handles lazily,
  // when it reuses a thread's record, which says nothing about our files.
  std::set<std::string> handles;
  for (std::uintptr_t value = 4; value < 0x10000; value += 4) {
    const HANDLE handle = reinterpret_cast<HANDLE>(value);
    DWORD flags = 0;
    if (::GetHandleInformation(handle, &flags) && ::GetFileType(handle) != FILE_TYPE_UNKNOWN)
      handles.insert(std::to_string(value));
  }
  return handles;
#else
  std::set<std::string> fds;
  // The listing's own descriptor is in the set too. It takes the lowest free number, so two counts
  // still match if nothing was left open between them.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    fds.insert(entry.path().filename().string());
  }
  return fds;
#endif
}

int ThreadCount() {
#ifdef _WIN32
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE)
    return 0;
  const DWORD self = ::GetCurrentProcessId();
  int n = 0;
  THREADENTRY32 entry{};
  // Thread32First fails unless the size is set beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Thread32First(snapshot, &entry); more;
       more = ::Thread32Next(snapshot, &entry)) {
    // The snapshot holds the threads of every process, whatever process id is passed.
    if (entry.th32OwnerProcessID == self)
      ++n;
  }
  ::CloseHandle(snapshot);
  return n;
#else
  DIR* d = ::opendir("/proc/self/task");
  if (d == nullptr)
    return 0;
  int n = 0;
  while (const dirent* e = ::readdir(d)) {
    // Skips "." and ".."; the other entries are one per thread.
    if (e->d_name[0] != '.')
      ++n;
  }
  ::closedir(d);
  return n;
#endif
}

EngineTest::EngineTest() {
  SetMessageBeepHook([this](int type) { beeps.push_back(type); });
  SetShowMessageHook([this](const std::string& text) { messages.push_back(text); });
}

// The hooks hold this, so they are cleared here, while beeps and messages still exist. The
// temporary directory is removed after this body, by then through the real system calls.
EngineTest::~EngineTest() {
#ifndef _WIN32
  InstallSystemCalls(nullptr);
#endif
  SetProcessMessagesHook({});
  SetMessageBeepHook({});
  SetShowMessageHook({});
}

}  // namespace fendro::test
