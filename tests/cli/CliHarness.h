// The harness of the fendro-cli tests: fendro-cli run as a separate process, as a script runs
// it, with its arguments, output lines, exit status and signals, and helpers the tests share.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

extern char** environ;

namespace fendro::cli_test {

namespace fs = std::filesystem;

struct Result {
  int status = -1;  // exit code, or 1000 + the signal that killed it
  std::string out;
  std::string err;
};

inline int ExitStatus(int raw) {
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
}

// Where the child runs and what its standard streams are, when not the defaults.
struct Setup {
  std::string cwd;           // the test's own when empty
  std::string stdinFile;     // opened for reading as stdin
  int stdinFd = -1;          // or this descriptor (a pipe's end) as stdin
  std::string stdoutFile;    // opened for writing as stdout instead of the pipe
  std::string stderrFile;    // opened for reading and writing as stderr instead of the pipe
  bool stderrFull = false;   // the stderr pipe starts full: the first write to it waits
  bool stdoutFull = false;   // the same for stdout
  long addressSpaceKib = 0;  // the child's address space limited so (ulimit -v); 0: not

  static Setup InDirectory(std::string dir) {
    Setup s;
    s.cwd = std::move(dir);
    return s;
  }
  static Setup AddressSpace(long kib) {
    Setup s;
    s.addressSpaceKib = kib;
    return s;
  }
  static Setup StdinFrom(std::string file) {
    Setup s;
    s.stdinFile = std::move(file);
    return s;
  }
  static Setup StdoutTo(std::string file) {
    Setup s;
    s.stdoutFile = std::move(file);
    return s;
  }
  static Setup StderrTo(std::string file) {
    Setup s;
    s.stderrFile = std::move(file);
    return s;
  }
  static Setup StderrFull() {
    Setup s;
    s.stderrFull = true;
    return s;
  }
  static Setup StdoutFull() {
    Setup s;
    s.stdoutFull = true;
    return s;
  }
};

// A running fendro-cli with its standard output and error on pipes.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args, const Setup& setup = {}) {
    int out[2];
    int err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (setup.stdoutFile.empty())
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else
      posix_spawn_file_actions_addopen(&actions, 1, setup.stdoutFile.c_str(), O_WRONLY, 0);
    if (!setup.stdinFile.empty())
      posix_spawn_file_actions_addopen(&actions, 0, setup.stdinFile.c_str(), O_RDONLY, 0);
    if (setup.stdinFd >= 0)
      posix_spawn_file_actions_adddup2(&actions, setup.stdinFd, 0);
    if (setup.stderrFile.empty())
      posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    else
      posix_spawn_file_actions_addopen(&actions, 2, setup.stderrFile.c_str(), O_RDWR | O_NOCTTY, 0);
    if (setup.stderrFull)
      errFiller_ = Fill(err[1]);
    if (setup.stdoutFull)
      outFiller_ = Fill(out[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    if (!setup.cwd.empty())
      posix_spawn_file_actions_addchdir_np(&actions, setup.cwd.c_str());
    std::vector<std::string> all{FENDRO_CLI};
    if (setup.addressSpaceKib > 0) {
      all = {"/bin/sh", "-c",
             "ulimit -v " + std::to_string(setup.addressSpaceKib) + " && exec \"$0\" \"$@\"",
             FENDRO_CLI};
    }
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, all[0].c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Child() {
    if (out_ >= 0)
      close(out_);
    if (err_ >= 0)
      close(err_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Reads standard output up to and including the first newline.
  std::string ReadLine() {
    std::string line;
    char c;
    while (read(out_, &c, 1) == 1) {
      line += c;
      if (c == '\n')
        break;
    }
    return line;
  }
  void Signal(int sig) const { kill(pid_, sig); }
  // Stops reading standard output, as `| head -1` does after its line.
  void CloseOutput() {
    close(out_);
    out_ = -1;
  }
  pid_t Pid() const { return pid_; }
  // Waits for the child to end without reading its outputs, as a reader that has stopped
  // reading: a full pipe holds it for ever unless something else ends its wait. False when
  // it is still there after a minute, then it is killed (this guards a hang only; a run that
  // works ends at once).
  bool EndsWithoutReading() {
    for (int tries = 0; tries < 60 * 200; ++tries) {
      int raw = 0;
      if (waitpid(pid_, &raw, WNOHANG) == pid_) {
        exited_ = raw;
        return true;
      }
      usleep(5000);
    }
    kill(pid_, SIGKILL);
    return false;
  }
  // Reads both outputs to their ends at once, so that the child never waits on one of them.
  Result Finish(std::string outSoFar = {}) {
    Result r;
    r.out = std::move(outSoFar);
    std::vector<pollfd> open;
    for (const int fd : {out_, err_}) {
      if (fd >= 0)
        open.push_back({fd, POLLIN, 0});
    }
    while (!open.empty()) {
      // A guard against a hang only: a run that works writes or ends long before.
      if (poll(open.data(), open.size(), 60 * 1000) <= 0) {
        ADD_FAILURE() << "the child neither wrote nor ended for a minute";
        kill(pid_, SIGKILL);
        break;
      }
      for (std::size_t i = 0; i < open.size(); ++i) {
        if (open[i].revents == 0)
          continue;
        char buffer[4096];
        const ssize_t n = read(open[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          (open[i].fd == out_ ? r.out : r.err).append(buffer, static_cast<size_t>(n));
        } else {
          open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
      }
    }
    r.err.erase(0, errFiller_);
    r.out.erase(0, outFiller_);
    int raw = exited_.value_or(0);
    if (!exited_)
      waitpid(pid_, &raw, 0);
    r.status = ExitStatus(raw);
    return r;
  }

 private:
  // Fills a pipe to the brim; how many bytes that took.
  static std::size_t Fill(int fd) {
    const int size = fcntl(fd, F_GETPIPE_SZ);
    const std::string filler(static_cast<std::size_t>(size), '#');
    EXPECT_EQ(write(fd, filler.data(), filler.size()), size);
    return filler.size();
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::size_t errFiller_ = 0;  // bytes of the full pipe's filler ahead of the child's stderr
  std::size_t outFiller_ = 0;  // the same for stdout
  std::optional<int> exited_;  // the raw status, once reaped
};

// Waits until the process has been asleep for a while in the system call that /proc shows
// starting with prefix (its number, then its arguments); false when it ends first or does not
// get there within seconds.
inline bool WaitsIn(pid_t pid, const std::string& prefix, int seconds = 20) {
  int seen = 0;  // checks in a row that found it there: a passing call is not a wait
  for (int tries = 0; tries < seconds * 200; ++tries) {
    std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
    std::string line;
    std::getline(syscall, line);
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string statLine;
    std::getline(stat, statLine);
    const std::size_t close = statLine.rfind(')');
    const char state =
        close != std::string::npos && close + 2 < statLine.size() ? statLine[close + 2] : '?';
    if (state == 'Z' || statLine.empty())
      return false;
    seen = line.starts_with(prefix) && state == 'S' ? seen + 1 : 0;
    if (seen == 10)
      return true;
    usleep(5000);
  }
  return false;
}

inline Result RunCli(const std::vector<std::string>& args, const Setup& setup = {}) {
  return Child(args, setup).Finish();
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("fendro-cli-test-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Mounts a tmpfs of 512 KiB there; the reason when it cannot.
  static std::string MountSmallTmpfs(const fs::path& point) {
    if (geteuid() != 0)
      return "mounting a small tmpfs needs root";
    fs::create_directory(point);
    if (mount("tmpfs", point.c_str(), "tmpfs", 0, "size=512k") != 0)
      return std::string("cannot mount a tmpfs: ") + strerror(errno);
    return {};
  }

  std::string MakeFile(const std::string& name, std::size_t size, unsigned seed = 1) const {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (auto& b : bytes)
      b = static_cast<char>(random());
    Write(name, bytes);
    return Path(name);
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
};

// A tool of the system run in dir, its stdout into outFile when given; its exit status.
inline int RunTool(const std::vector<std::string>& args, const std::string& dir,
                   const std::string& outFile = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  if (!outFile.empty())
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> all = args;
  std::vector<char*> argv;
  for (auto& a : all)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return -1;
  int raw = 0;
  waitpid(pid, &raw, 0);
  return ExitStatus(raw);
}

inline void Overwrite(const std::string& path, std::size_t at, char c) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(at));
  f.put(c);
}

inline void FlipBit(const std::string& path, std::size_t at) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(static_cast<std::streamoff>(at));
  const char c = static_cast<char>(f.get());
  f.seekp(static_cast<std::streamoff>(at));
  f.put(static_cast<char>(c ^ 1));
}

// The lines of verify's report for a good set of parts 1 to count.
inline std::string AllGood(const std::string& shownBase, int count) {
  std::string text;
  for (int n = 1; n <= count; ++n)
    text += shownBase + ".00" + std::to_string(n) + ": OK\n";
  return text + "All " + std::to_string(count) + " parts good\n";
}

inline std::string Call(long number, const char* firstArgument = "") {
  return std::to_string(number) + " " + firstArgument;
}

}  // namespace fendro::cli_test
