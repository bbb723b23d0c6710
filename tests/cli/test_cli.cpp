// fendro-cli as a script sees it: arguments, output lines, exit status, Ctrl-C.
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

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;  // exit code, or 1000 + the signal that killed it
  std::string out;
  std::string err;
};

int ExitStatus(int raw) {
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
}

// Where the child runs and what its standard streams are, when not the defaults.
struct Setup {
  std::string cwd;           // the test's own when empty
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
bool WaitsIn(pid_t pid, const std::string& prefix, int seconds = 20) {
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

Result RunCli(const std::vector<std::string>& args, const Setup& setup = {}) {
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

TEST_F(CliTest, UsageErrorsExitTwoWithOneLineHint) {
  const std::string file = MakeFile("f.bin", 10);
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"split"},
      {"split", file, "-s", "0"},
      {"split", file, "-s", "00"},
      {"split", file, "-s", "abc"},
      {"split", file, "-s", "-5"},
      {"split", file, "-s", ""},
      {"split", file, "--size=2147483648"},
      {"split", file, "-s"},
      {"split", file, "--bogus"},
      {"split", file, file},
      {"join"},
      {"join", file, "-s", "10"},
      {"checksum"},
      {"checksum", file, "-o", "/tmp"},
      {"split", file, "-o"},
      {"split", file, "--output-dir"},
      {"split", file, "-x"},
      {"split", file, "-sx1"},
      {"split", file, "--quiet=1"},
      {"split", file, "--help=1"},
      {"split", "--", file, "-o", "/tmp"},
      {"split", file, "-n", "2", "-s", "5"},
      {"split", file, "--parts=2", "--preset", "cd700"},
      {"split", file, "-s", "5", "--preset", "cd700", "--dry-run"},
      {"split", file, "--preset", "nope"},
      {"split", file, "-n", "0"},
      {"split", file, "-n", "2x"},
      {"split", file, "-n", "2147483648"},
      {"join", file, "-n", "2"},
      {"join", file, "--dry-run"},
      {"checksum", file, "--preset=fat32"},
      {"split", file, "--jobs", "0"},
      {"split", file, "--jobs=x"},
      {"split", file, "--no-verify"},
      {"join", file, "--no-checksum-file"},
      {"verify"},
      {"verify", file, "-s", "5"},
      {"checksum", file, "--jobs", "2"},
      {"verify", file, "--dry-run"},
  };
  for (const auto& args : cases) {
    const Result r = RunCli(args);
    std::string shown;
    for (const auto& a : args)
      shown += " " + a;
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    EXPECT_EQ(r.err.rfind("fendro-cli: ", 0), 0u) << shown << ": " << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << shown;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << ": " << r.err;
  }
  EXPECT_EQ(Read(file).size(), 10u);
  EXPECT_FALSE(fs::exists(file + ".001"));
}

TEST_F(CliTest, HelpAndVersion) {
  const Result help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: fendro-cli"), std::string::npos);
  for (const char* command : {"split FILE", "join FIRST.001", "checksum PATH"}) {
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
  }
  const Result version = RunCli({"-V"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "fendro-cli " FENDRO_VERSION "\n");
}

TEST_F(CliTest, SplitJoinChecksumRoundTrip) {
  const std::string source = MakeFile("movie.avi", 3 * 1024 + 5);
  fs::create_directories(dir_ / "parts");
  fs::create_directories(dir_ / "out");

  const Result split = RunCli({"split", source, "--size", "1", "-o", Path("parts")});
  ASSERT_EQ(split.status, 0) << split.err;
  const std::string base = Path("parts") + "/movie.avi.";
  EXPECT_EQ(split.out, base + "001\n" + base + "002\n" + base + "003\n" + base + "004\n");
  EXPECT_EQ(fs::file_size(base + "004"), 5u);

  const Result join = RunCli({"join", base + "001", "--output-dir=" + Path("out")});
  ASSERT_EQ(join.status, 0) << join.err;
  EXPECT_EQ(join.out, Path("out") + "/movie.avi\n");
  EXPECT_EQ(Read(Path("out") + "/movie.avi"), Read(source));

  const Result whole = RunCli({"checksum", source});
  const Result set = RunCli({"checksum", base + "001"});
  ASSERT_EQ(whole.status, 0);
  ASSERT_EQ(set.status, 0);
  ASSERT_EQ(whole.out.size(), 8 + 2 + source.size() + 1);
  EXPECT_EQ(whole.out.substr(0, 10), set.out.substr(0, 10));
  EXPECT_EQ(set.out.substr(10), base + "001\n");
}

TEST_F(CliTest, DefaultsWriteBesideTheSourceAndAvoidTakenNames) {
  const std::string source = MakeFile("data.bin", 1400 * 1024 + 1);
  const Result split = RunCli({"split", source});
  ASSERT_EQ(split.status, 0) << split.err;
  EXPECT_EQ(split.out, source + ".001\n" + source + ".002\n");
  EXPECT_EQ(fs::file_size(source + ".001"), 1400u * 1024);

  // The source still stands under the set's name, so the join takes ".joined".
  const Result join = RunCli({"join", source + ".001"});
  ASSERT_EQ(join.status, 0) << join.err;
  EXPECT_EQ(join.out, source + ".joined\n");
  EXPECT_EQ(Read(source + ".joined"), Read(source));
}

TEST_F(CliTest, ChecksumOfTheNineDigits) {
  Write("digits.txt", "123456789");
  const Result r = RunCli({"checksum", Path("digits.txt")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "8D9A31C3  " + Path("digits.txt") + "\n");
}

// A tool of the system run in dir, its stdout into outFile when given; its exit status.
int RunTool(const std::vector<std::string>& args, const std::string& dir,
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

void Overwrite(const std::string& path, std::size_t at, char c) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(at));
  f.put(c);
}

void FlipBit(const std::string& path, std::size_t at) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(static_cast<std::streamoff>(at));
  const char c = static_cast<char>(f.get());
  f.seekp(static_cast<std::streamoff>(at));
  f.put(static_cast<char>(c ^ 1));
}

// The lines of verify's report for a good set of parts 1 to count.
std::string AllGood(const std::string& shownBase, int count) {
  std::string text;
  for (int n = 1; n <= count; ++n)
    text += shownBase + ".00" + std::to_string(n) + ": OK\n";
  return text + "All " + std::to_string(count) + " parts good\n";
}

TEST_F(CliTest, SplitWritesAChecksumFileThatSha256sumAccepts) {
  // Names that GNU escapes in its lines must come out as it reads them.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"movie.avi", "movie.avi"},
      {"with space.bin", "with space.bin"},
      {"back\\slash.bin", "\\back\\\\slash.bin"},
      {"new\nline.bin", "\\new\\nline.bin"},
  };
  for (const auto& [name, shown] : names) {
    SCOPED_TRACE(shown);
    const std::string source = MakeFile(name, 3 * 1024 + 5);
    const Result split = RunCli({"split", source, "-s", "1"});
    ASSERT_EQ(split.status, 0);
    ASSERT_TRUE(fs::exists(source + ".sha256"));
    // The listing escapes a name as the checksum file does: one line per part, always.
    std::string listing;
    for (int n = 1; n <= 4; ++n) {
      const std::string part = source + ".00" + std::to_string(n);
      std::string escaped;
      for (const char c : part)
        escaped += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : std::string(1, c);
      listing += (escaped == part ? part : "\\" + escaped) + "\n";
    }
    EXPECT_EQ(split.out, listing);
    EXPECT_EQ(RunTool({"sha256sum", "--strict", "-c", name + ".sha256"}, dir_.string()), 0);
    const Result verify = RunCli({"verify", source + ".001"});
    EXPECT_EQ(verify.status, 0) << verify.err;
    EXPECT_EQ(verify.out, AllGood(shown, 4));
    EXPECT_EQ(RunCli({"verify", source + ".sha256"}).out, verify.out);
    fs::create_directories(dir_ / "out");
    const Result join = RunCli({"join", source + ".001", "-o", Path("out")});
    EXPECT_EQ(join.status, 0) << join.err;
    EXPECT_EQ(Read(Path("out/" + name)), Read(source));
    fs::remove_all(dir_ / "out");
  }
  // Turned off, no file is written, and an older one that would not match is gone.
  const std::string source = Path("movie.avi");
  ASSERT_EQ(RunCli({"split", source, "-s", "2", "--no-checksum-file"}).status, 0);
  EXPECT_FALSE(fs::exists(source + ".sha256"));
  const Result verify = RunCli({"verify", source + ".001"});
  EXPECT_EQ(verify.status, 1);
  EXPECT_NE(verify.err.find("no checksum file"), std::string::npos) << verify.err;
  EXPECT_EQ(RunCli({"join", source + ".001"}).status, 0);
}

struct BrokenSet {
  std::string label;
  std::function<void(const std::string& base)> change;
  std::string verifyFirst;  // verify's first lines: the bad parts
  std::string joinError;    // join's message after "fendro-cli: ", "@" for the set's base
  std::string warning;      // a part of stderr's warning of a bad line; empty: none
};

void PrintTo(const BrokenSet& c, std::ostream* os) {
  *os << c.label;
}

class CliBrokenSet : public CliTest, public ::testing::WithParamInterface<BrokenSet> {};

TEST_P(CliBrokenSet, VerifyNamesThePartAndTheJoinStopsAtIt) {
  const BrokenSet& c = GetParam();
  const std::string source = MakeFile("x.bin", 3 * 1024 + 5);
  ASSERT_EQ(RunCli({"split", source, "-s", "1"}).status, 0);
  c.change(source);
  const Result verify = RunCli({"verify", source + ".001"});
  EXPECT_EQ(verify.status, 1);
  EXPECT_TRUE(verify.out.starts_with(c.verifyFirst)) << verify.out;
  EXPECT_NE(verify.err.find(c.warning), std::string::npos) << verify.err;
  fs::create_directories(dir_ / "out");
  const Result join = RunCli({"join", source + ".001", "-o", Path("out")});
  std::string expected = c.joinError;
  for (std::size_t at; (at = expected.find('@')) != std::string::npos;)
    expected.replace(at, 1, source);
  EXPECT_EQ(join.status, 1);
  EXPECT_EQ(join.out, "");
  EXPECT_NE(join.err.find("fendro-cli: " + expected + "\n"), std::string::npos) << join.err;
  EXPECT_NE(join.err.find(c.warning), std::string::npos) << join.err;
  EXPECT_TRUE(fs::is_empty(dir_ / "out")) << "a stopped join left its output";
  // Without the check the join goes through, bad parts and all.
  const Result unchecked = RunCli({"join", source + ".001", "-o", Path("out"), "--no-verify"});
  EXPECT_EQ(unchecked.status, 0) << unchecked.err;
}

// Each line of x.bin.sha256: 64 digits, two blanks, "x.bin.00N", a newline.
constexpr std::size_t kLine = 64 + 2 + 9 + 1;

INSTANTIATE_TEST_SUITE_P(
    Cases, CliBrokenSet,
    ::testing::Values(
        BrokenSet{"one byte changed", [](const std::string& b) { FlipBit(b + ".003", 700); },
                  "x.bin.003: DAMAGED\nx.bin.001: OK\n",
                  "Part @.003 is damaged: its SHA256 digest differs from x.bin.sha256", ""},
        BrokenSet{"last part missing", [](const std::string& b) { fs::remove(b + ".004"); },
                  "x.bin.004: MISSING\n", "Part @.004 is missing (listed in x.bin.sha256)", ""},
        BrokenSet{"part truncated", [](const std::string& b) { fs::resize_file(b + ".002", 100); },
                  "x.bin.002: WRONG SIZE\n",
                  "Part @.002 has the wrong size: 100 bytes, 1024 expected", ""},
        BrokenSet{"unlisted extra part",
                  [](const std::string& b) { std::ofstream(b + ".005") << "stale"; },
                  "x.bin.005: UNLISTED\n", "Part @.005 is not listed in x.bin.sha256", ""},
        BrokenSet{"a digit of the checksum file changed",
                  [](const std::string& b) { FlipBit(b + ".sha256", kLine + 1); },
                  "x.bin.002: DAMAGED\n",
                  "Part @.002 is damaged: its SHA256 digest differs from x.bin.sha256", ""},
        BrokenSet{"a line of the checksum file malformed",
                  [](const std::string& b) { Overwrite(b + ".sha256", 2 * kLine + 3, 'g'); },
                  "x.bin.003: UNLISTED\n", "Part @.003 is not listed in x.bin.sha256",
                  "x.bin.sha256:3: "},
        BrokenSet{"checksum file truncated",
                  [](const std::string& b) { fs::resize_file(b + ".sha256", kLine + 4); },
                  "x.bin.002: UNLISTED\nx.bin.003: UNLISTED\nx.bin.004: UNLISTED\n",
                  "Part @.002 is not listed in x.bin.sha256", "x.bin.sha256:2: "},
        BrokenSet{"checksum file of nothing",
                  [](const std::string& b) { std::ofstream(b + ".sha256") << "garbage\n"; }, "",
                  "@.sha256: the checksum file holds no valid SHA256 line", ""}),
    [](const auto& i) {
      std::string name;
      for (const char c : i.param.label)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

TEST_F(CliTest, ChecksumFilesOfOtherToolsAreChecked) {
  const std::string source = MakeFile("x.bin", 3 * 1024 + 5);
  ASSERT_EQ(RunCli({"split", source, "-s", "1", "--no-checksum-file"}).status, 0);
  const std::vector<std::string> parts = {"x.bin.001", "x.bin.002", "x.bin.003", "x.bin.004"};
  const auto tool = [&](std::vector<std::string> args, const std::string& file) {
    args.insert(args.end(), parts.begin(), parts.end());
    ASSERT_EQ(RunTool(args, dir_.string(), Path(file)), 0);
  };
  const std::vector<std::pair<std::string, std::function<void()>>> forms = {
      {"x.bin.sha256", [&] { tool({"sha256sum"}, "x.bin.sha256"); }},
      {"x.bin.sha256",
       [&] {
         tool({"sha256sum", "--tag"}, "x.bin.sha256");
       }},
      {"x.bin.md5", [&] { tool({"md5sum"}, "x.bin.md5"); }},
      // "sha256sum ./x.bin.0*", saved by an editor that puts a byte-order mark first.
      {"x.bin.sha256",
       [&] {
         std::vector<std::string> args = {"sha256sum"};
         for (const std::string& part : parts)
           args.push_back("./" + part);
         ASSERT_EQ(RunTool(args, dir_.string(), Path("list")), 0);
         Write("x.bin.sha256", "\xEF\xBB\xBF" + Read(Path("list")));
         fs::remove(Path("list"));
       }},
      {"x.bin.sfv",
       [&] {
         std::string sfv = "; made by hand\n";
         for (const std::string& part : parts) {
           char hex[9];
           std::snprintf(hex, sizeof hex, "%08X", Crc32(Read(Path(part))));
           sfv += part + " " + hex + "\n";
         }
         Write("x.bin.sfv", sfv);
       }},
  };
  for (const auto& [file, make] : forms) {
    SCOPED_TRACE(file);
    make();
    const Result good = RunCli({"verify", source + ".001"});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, AllGood("x.bin", 4));
    EXPECT_EQ(RunCli({"verify", Path(file)}).out, good.out);
    FlipBit(Path("x.bin.002"), 10);
    const Result bad = RunCli({"verify", source + ".001"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.out.starts_with("x.bin.002: DAMAGED\n")) << bad.out;
    const Result join = RunCli({"join", source + ".001"});
    EXPECT_EQ(join.status, 1);
    EXPECT_NE(join.err.find("Part " + source + ".002 is damaged"), std::string::npos) << join.err;
    FlipBit(Path("x.bin.002"), 10);
    fs::remove(Path(file));
  }
}

TEST_F(CliTest, FailuresExitOneNamingTheFileAndTheReason) {
  MakeFile("second.002", 10);
  fs::create_directories(dir_ / "adir");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"split", Path("missing.bin")}, "File not found: " + Path("missing.bin")},
      {{"split", Path("adir")}, "I/O error 21 (Is a directory): " + Path("adir")},
      {{"split", Path("second.002"), "-o", Path("missing-dir")},
       "Directory not found: " + Path("missing-dir")},
      {{"join", Path("second.002")}, "Invalid split file name: " + Path("second.002")},
      {{"join", Path("missing.001")}, "splitfilename does not exist: " + Path("missing.001")},
      {{"checksum", Path("missing.bin")}, "File not found: " + Path("missing.bin")},
      {{"checksum", Path("missing.001")}, "File not found: " + Path("missing.001")},
  };
  for (const auto& [args, expected] : cases) {
    const Result r = RunCli(args);
    EXPECT_EQ(r.status, 1) << args[0] << " " << args[1];
    EXPECT_EQ(r.out, "") << args[0] << " " << args[1];
    EXPECT_EQ(r.err, "fendro-cli: " + expected + "\n");
  }
}

TEST_F(CliTest, InterruptedSplitKeepsThePartsWritten) {
  // Small parts make many lines: once the unread pipe is full the split waits inside a
  // write, so the signal surely lands while it runs, and cuts that wait short.
  const std::string source = MakeFile("big.bin", 4 * 1024 * 1024);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    // An older set's checksum file would not match what is left: it goes, and none is new.
    Write("big.bin.sha256",
          "0000000000000000000000000000000000000000000000000000000000000000  big.bin.001\n");
    Child child({"split", source, "-s", "1"});
    const std::string first = child.ReadLine();
    ASSERT_EQ(first, source + ".001\n");
    child.Signal(sig);
    const Result r = child.Finish(first);
    EXPECT_EQ(r.status, 130) << strsignal(sig) << ": " << r.err;
    // Only the notice of what the split replaces, before it started.
    EXPECT_TRUE(r.err.starts_with("fendro-cli: replaces an older ") &&
                std::count(r.err.begin(), r.err.end(), '\n') == 1)
        << strsignal(sig) << ": " << r.err;
    EXPECT_TRUE(fs::exists(source + ".001")) << strsignal(sig);
    EXPECT_FALSE(fs::exists(source + ".4096")) << strsignal(sig);
    EXPECT_FALSE(fs::exists(source + ".sha256")) << strsignal(sig);
    EXPECT_EQ(Read(source).size(), 4u * 1024 * 1024);
  }
}

TEST_F(CliTest, OptionValuesAreTakenAsGetoptLongTakesThem) {
  // Run in the test directory, so that names starting with "-" reach the program as given.
  MakeFile("f", 1500);
  MakeFile("-f", 1500);
  struct Case {
    std::vector<std::string> args;
    std::string listing;  // stdout: the parts written, as the program names them
  };
  const Case cases[] = {
      {{"split", "f", "-o", "-V"}, "-V/f.001\n"},
      {{"split", "f", "--output-dir", "-V"}, "-V/f.001\n"},
      {{"split", "f", "--output-dir=-V"}, "-V/f.001\n"},
      {{"split", "f", "--out=-V"}, "-V/f.001\n"},
      {{"split", "f", "-o-V", "-s1"}, "-V/f.001\n-V/f.002\n"},
      {{"split", "-qs", "1", "-o", "-V", "f"}, "-V/f.001\n-V/f.002\n"},
      {{"-s", "1", "split", "f", "-o", "-V"}, "-V/f.001\n-V/f.002\n"},
      {{"split", "--size=1", "-o", "-V", "--", "-f"}, "-V/-f.001\n-V/-f.002\n"},
      {{"split", "-o", "-V", "--", "-f"}, "-V/-f.001\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args)
      shown += " " + a;
    fs::remove_all(dir_ / "-V");
    fs::create_directories(dir_ / "-V");
    const Result r = RunCli(c.args, Setup::InDirectory(dir_.string()));
    EXPECT_EQ(r.status, 0) << shown << ": " << r.err;
    EXPECT_EQ(r.out, c.listing) << shown;
    const std::string base = c.listing.substr(3, c.listing.find(".001") - 3);
    std::string joined;
    for (std::size_t n = 1; fs::exists(dir_ / "-V" / (base + ".00" + std::to_string(n))); ++n)
      joined += Read((dir_ / "-V" / (base + ".00" + std::to_string(n))).string());
    EXPECT_TRUE(joined == Read(Path(base))) << shown << ": the parts are not " << base;
  }
}

TEST_F(CliTest, AFailedWriteToStdoutIsAFailure) {
  const std::string file = MakeFile("a", 3000);
  struct Case {
    std::vector<std::string> args;
    std::string written;  // a file the run still leaves complete, when it writes one
    std::string note;     // what the run says on stderr before the error
  };
  const Case cases[] = {
      {{"checksum", file}, "", ""},
      {{"--version"}, "", ""},
      {{"--help"}, "", ""},
      {{"split", file, "-s", "1"}, file + ".003", ""},
      {{"join", file + ".001", "-o", Path("out")},
       Path("out") + "/a",
       "fendro-cli: each part checked against a.sha256\n"},
  };
  fs::create_directories(dir_ / "out");
  for (const Case& c : cases) {
    const Result r = RunCli(c.args, Setup::StdoutTo("/dev/full"));
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.err, c.note + "fendro-cli: write error: No space left on device\n") << c.args[0];
    if (!c.written.empty()) {
      EXPECT_TRUE(fs::exists(c.written)) << c.written;
    }
  }
  EXPECT_TRUE(Read(Path("out") + "/a") == Read(file));
}

TEST_F(CliTest, AClosedPipeDoesNotCutTheSplitShort) {
  // As `fendro-cli split big -s 1 | head -1`: the reader goes after the first line.
  const std::string source = MakeFile("big.bin", 3 * 1024 * 1024 + 7);
  Child child({"split", source, "-s", "1"});
  ASSERT_EQ(child.ReadLine(), source + ".001\n");
  child.CloseOutput();
  const Result r = child.Finish();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "fendro-cli: write error: Broken pipe\n");
  // The whole set is there: the listing was lost, not the parts.
  EXPECT_EQ(fs::file_size(source + ".3073"), 7u);
  EXPECT_FALSE(fs::exists(source + ".3074"));
  const Result join = RunCli({"join", source + ".001", "-o", Path("")});
  ASSERT_EQ(join.status, 0) << join.err;
  EXPECT_TRUE(Read(source + ".joined") == Read(source));
}

std::string Call(long number, const char* firstArgument = "") {
  return std::to_string(number) + " " + firstArgument;
}

TEST_F(CliTest, InterruptedJoinLeavesNoOutput) {
  // The progress line goes to a pipe that is already full: the join waits in its first
  // redraw, in the middle of the run, until the test reads.
  const std::string source = MakeFile("set.bin", 8 * 1024 * 1024);
  ASSERT_EQ(RunCli({"split", source, "-s", "4096"}).status, 0);
  fs::create_directories(dir_ / "out");
  Child child({"join", source + ".001", "-o", Path("out"), "--progress"}, Setup::StderrFull());
  ASSERT_TRUE(WaitsIn(child.Pid(), Call(SYS_write, "0x2 ")));
  // Under way, the data goes to a hidden temporary file, never under the final name.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_ / "out"))
    names.push_back(entry.path().filename().string());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].starts_with(".set.bin.")) << names[0];
  child.Signal(SIGINT);
  const Result r = child.Finish();
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

// A signal cuts short whatever wait the program is in, a write of its listing or of its
// progress line included, and the program ends at once without writing on: each case holds
// a run in a write to a full pipe that nobody will read.
struct WaitCase {
  std::string label;
  std::string command;  // "split": its listing waits; "verify", "join": the progress line
  int fd;               // the output the run waits on
};

void PrintTo(const WaitCase& c, std::ostream* os) {
  *os << c.label;
}

class CliSignalInAWait : public CliTest,
                         public ::testing::WithParamInterface<std::tuple<WaitCase, int>> {};

TEST_P(CliSignalInAWait, EndsTheRunAtOnce) {
  const auto& [c, sig] = GetParam();
  const std::string source = MakeFile("big.bin", 4 * 1024 * 1024);
  if (c.command != "split") {
    ASSERT_EQ(RunCli({"split", source, "-s", "1024"}).status, 0);
  }
  fs::create_directories(dir_ / "out");
  std::vector<std::string> args = {"split", source, "-s", "1"};
  if (c.command != "split")
    args = {c.command, source + ".001", "--progress"};
  if (c.command == "join")
    args.insert(args.end(), {"-o", Path("out")});
  Child child(args, c.fd == 1 ? Setup::StdoutFull() : Setup::StderrFull());
  ASSERT_TRUE(WaitsIn(child.Pid(), Call(SYS_write, c.fd == 1 ? "0x1 " : "0x2 ")));
  // The split lists a part once its first block is in it: the one it waits to name is the
  // last it may write.
  int parts = 0;
  while (fs::exists(source + "." +
                    std::string(parts < 9    ? "00"
                                : parts < 99 ? "0"
                                             : "") +
                    std::to_string(parts + 1)))
    ++parts;
  child.Signal(sig);
  ASSERT_TRUE(child.EndsWithoutReading()) << "still waiting after " << strsignal(sig);
  const Result r = child.Finish();
  EXPECT_EQ(r.status, 130) << r.err;
  if (c.command == "split") {
    EXPECT_FALSE(fs::exists(source + "." +
                            std::string(parts < 9    ? "00"
                                        : parts < 99 ? "0"
                                                     : "") +
                            std::to_string(parts + 1)))
        << "a part begun after the signal";
    EXPECT_FALSE(fs::exists(source + ".sha256"));
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

INSTANTIATE_TEST_SUITE_P(Waits, CliSignalInAWait,
                         ::testing::Combine(::testing::Values(WaitCase{"listing", "split", 1},
                                                              WaitCase{"verify", "verify", 2},
                                                              WaitCase{"join", "join", 2}),
                                            ::testing::Values(SIGINT, SIGTERM, SIGHUP)),
                         [](const auto& i) {
                           return std::get<0>(i.param).label + "_" +
                                  std::to_string(std::get<1>(i.param));
                         });

// A part replaced by a FIFO while a checking join waits to start: neither the copy nor a
// digest worker waits in its open, and the join fails naming it (a worker held there would
// hold the run as it joins its workers, for ever).
TEST_F(CliTest, AFifoInAPartsPlaceNeverHoldsTheRun) {
  const std::string source = MakeFile("x.bin", 3 * 1024 * 1024);
  ASSERT_EQ(RunCli({"split", source, "-s", "1024"}).status, 0);
  // A line it does not understand: the join warns of it, on a stderr that is full, after the
  // analysis found part 2 and before the join starts.
  std::ofstream(source + ".sha256", std::ios::app) << "not a checksum line\n";
  fs::create_directories(dir_ / "out");
  Child child({"join", source + ".001", "-o", Path("out")}, Setup::StderrFull());
  ASSERT_TRUE(WaitsIn(child.Pid(), Call(SYS_write, "0x2 ")));
  fs::remove(source + ".002");
  ASSERT_EQ(mkfifo((source + ".002").c_str(), 0600), 0);
  const Result r = child.Finish();
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(r.err.ends_with("fendro-cli: Not a regular file: " + source + ".002\n")) << r.err;
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

// One run per set: while one holds it, a second on the same set fails at once; a run on
// another set goes on. The first is held in a write to a full pipe.
struct InUseCase {
  std::string holder;  // "split" or "join" of the set x.bin in the test directory
  std::vector<std::string> second;
  bool refused;
};

void PrintTo(const InUseCase& c, std::ostream* os) {
  *os << c.holder << " then " << c.second[0] << " " << c.second[1];
}

class CliSetInUse : public CliTest, public ::testing::WithParamInterface<InUseCase> {};

TEST_P(CliSetInUse, ASecondRunOnTheSetFailsAtOnce) {
  const InUseCase& c = GetParam();
  const std::string source = MakeFile("x.bin", 4 * 1024 * 1024);
  MakeFile("y.bin", 3000, 2);
  ASSERT_EQ(RunCli({"split", source, "-s", "1024"}).status, 0);
  fs::create_directories(dir_ / "out");
  std::unique_ptr<Child> holder;
  if (c.holder == "split") {
    holder = std::make_unique<Child>(std::vector<std::string>{"split", source, "-s", "1"},
                                     Setup::StdoutFull());
    ASSERT_TRUE(WaitsIn(holder->Pid(), Call(SYS_write, "0x1 ")));
  } else {
    holder = std::make_unique<Child>(
        std::vector<std::string>{"join", source + ".001", "-o", Path("out"), "--progress"},
        Setup::StderrFull());
    ASSERT_TRUE(WaitsIn(holder->Pid(), Call(SYS_write, "0x2 ")));
  }
  std::vector<std::string> second;
  for (const std::string& arg : c.second)
    second.push_back(arg == "@"    ? Path("x.bin")
                     : arg == "@1" ? Path("x.bin.001")
                     : arg == "@y" ? Path("y.bin")
                                   : arg);
  const Result r = RunCli(second, Setup::InDirectory(dir_.string()));
  if (c.refused) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // A split says first what it would replace, as it finds the directory.
    std::string err = r.err;
    if (c.second[0] == "split" && err.starts_with("fendro-cli: replaces an older "))
      err.erase(0, err.find('\n') + 1);
    EXPECT_EQ(err, "fendro-cli: " + Path("x.bin") + " is in use by another Fendro run\n");
  } else {
    EXPECT_EQ(r.status, 0) << r.err;
  }
  const Result first = holder->Finish();
  EXPECT_EQ(first.status, 0) << first.err;
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find("fendro-lock"), std::string::npos)
        << "the lock file stayed";
  // The set the first run wrote, or read, is whole.
  EXPECT_EQ(RunCli({"verify", source + ".001"}).status, 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, CliSetInUse,
                         ::testing::Values(InUseCase{"split", {"split", "@", "-s", "2"}, true},
                                           InUseCase{"split", {"join", "@1", "-o", "out"}, true},
                                           InUseCase{"split", {"split", "@y", "-s", "1"}, false},
                                           InUseCase{"join", {"split", "@", "-s", "2"}, true},
                                           InUseCase{"join", {"join", "@1", "-o", "."}, true}),
                         [](const auto& i) {
                           return std::to_string(i.index) + "_" + i.param.holder + "_then_" +
                                  i.param.second[0];
                         });

// What the messages say: what is there, which file, and whether the parts were checked.
struct MessageCase {
  std::string label;
  std::function<void(const std::string& dir)> prepare;
  std::vector<std::string> args;  // "@" before a name stands for the test directory
  int status;
  std::string err;  // "@" stands for the test directory
};

void PrintTo(const MessageCase& c, std::ostream* os) {
  *os << c.label;
}

class CliMessages : public CliTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(CliMessages, SayWhatIsThere) {
  const MessageCase& c = GetParam();
  const std::string here = dir_.string();
  Write("z.bin.001", "abc");
  Write("z.bin.002", "d");
  c.prepare(here);
  const auto at = [&](std::string text) {
    for (std::size_t i; (i = text.find('@')) != std::string::npos;)
      text.replace(i, 1, here);
    return text;
  };
  std::vector<std::string> args;
  for (const std::string& arg : c.args)
    args.push_back(at(arg));
  const Result r = RunCli(args);
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(r.err, at(c.err));
}

const std::string kSha256Of_abc_d =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  z.bin.001\n"
    "18ac3e7343f016890c510e93f935261169d9e3f565436429830faf0934f4f8e4  z.bin.002\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CliMessages,
    ::testing::Values(
        MessageCase{"checksum of a FIFO",
                    [](const std::string& d) { mkfifo((d + "/p").c_str(), 0600); },
                    {"checksum", "@/p"},
                    1,
                    "fendro-cli: Not a regular file: @/p\n"},
        MessageCase{"checksum of a directory",
                    [](const std::string& d) { fs::create_directory(d + "/d"); },
                    {"checksum", "@/d"},
                    1,
                    "fendro-cli: Not a regular file: @/d\n"},
        MessageCase{"checksum of a device",
                    [](const std::string&) {},
                    {"checksum", "/dev/zero"},
                    1,
                    "fendro-cli: Not a regular file: /dev/zero\n"},
        MessageCase{"checksum reads no checksum file",
                    [](const std::string& d) {
                      std::ofstream(d + "/z.bin.sha256") << std::string(5000, 'x') << "\n";
                    },
                    {"checksum", "@/z.bin.001"},
                    0,
                    ""},
        MessageCase{"a set without a name",
                    [](const std::string& d) { std::ofstream(d + "/.001") << "x"; },
                    {"join", "@/.001"},
                    1,
                    "fendro-cli: Invalid split file name (no name before .001): @/.001\n"},
        MessageCase{"a join of unchecked parts says so",
                    [](const std::string&) {},
                    {"join", "@/z.bin.001", "-o", "@"},
                    0,
                    "fendro-cli: no checksum file: parts not checked\n"},
        MessageCase{
            "a join told not to check says so",
            [](const std::string& d) { std::ofstream(d + "/z.bin.sha256") << kSha256Of_abc_d; },
            {"join", "@/z.bin.001", "-o", "@", "--no-verify"},
            0,
            "fendro-cli: parts not checked\n"},
        MessageCase{
            "a join of checked parts says so",
            [](const std::string& d) { std::ofstream(d + "/z.bin.sha256") << kSha256Of_abc_d; },
            {"join", "@/z.bin.001", "-o", "@"},
            0,
            "fendro-cli: each part checked against z.bin.sha256\n"},
        MessageCase{"a checksum file that is a FIFO does not turn checking off",
                    [](const std::string& d) { mkfifo((d + "/z.bin.sha256").c_str(), 0600); },
                    {"join", "@/z.bin.001", "-o", "@"},
                    1,
                    "fendro-cli: Not a regular file: @/z.bin.sha256\n"},
        MessageCase{
            "nor one that is a dangling link",
            [](const std::string& d) { fs::create_symlink(d + "/gone", d + "/z.bin.sha256"); },
            {"verify", "@/z.bin.001"},
            1,
            "fendro-cli: File not found: @/z.bin.sha256\n"},
        MessageCase{"at most ten lines not understood are named",
                    [](const std::string& d) {
                      std::ofstream list(d + "/z.bin.sha256");
                      list << kSha256Of_abc_d;
                      for (int i = 0; i < 13; ++i)
                        list << "?\n";
                    },
                    {"verify", "@/z.bin.001"},
                    1,
                    [] {
                      std::string warnings;
                      for (int line = 3; line <= 12; ++line)
                        warnings += "fendro-cli: warning: @/z.bin.sha256:" + std::to_string(line) +
                                    ": not a checksum line\n";
                      return warnings +
                             "fendro-cli: warning: @/z.bin.sha256: and 3 more lines not "
                             "understood\n";
                    }()}),
    [](const auto& i) {
      std::string name = std::to_string(i.index) + "_";
      for (const char c : i.param.label)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

#if defined(__SANITIZE_ADDRESS__)
#define FENDRO_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FENDRO_UNDER_ASAN 1
#endif
#endif

TEST_F(CliTest, LimitsThatStopARunAreNamed) {
#ifdef FENDRO_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer cannot run within an address-space limit";
#endif
  const std::string file = MakeFile("f.bin", 3000);
  // Each thread reserves address space for its stack: a thousand do not fit in 256 MiB.
  const Result jobs = RunCli({"split", file, "--jobs", "1024"}, Setup::AddressSpace(256 * 1024));
  EXPECT_EQ(jobs.status, 1);
  EXPECT_EQ(jobs.err,
            "fendro-cli: Cannot start 1024 digest threads: Resource temporarily unavailable (the "
            "address space of this process is limited to 256 MiB)\n");
  // A set of a thousand million parts: the room for their sizes runs out before anything is
  // written.
  const std::string huge = Path("huge.bin");
  std::ofstream(huge).flush();
  std::error_code error;
  fs::resize_file(huge, 1ULL << 40, error);
  if (error)
    GTEST_SKIP() << "no sparse file of 1 TiB here";
  const Result memory =
      RunCli({"split", huge, "-s", "1", "--jobs", "1"}, Setup::AddressSpace(256 * 1024));
  EXPECT_EQ(memory.status, 1);
  EXPECT_EQ(memory.err, "fendro-cli: Out of memory while splitting " + huge + "\n");
  EXPECT_FALSE(fs::exists(huge + ".001"));
}

TEST_F(CliTest, AReadOnlyFileSystemIsNamed) {
  const fs::path point = dir_ / "ro";
  if (const std::string why = MountSmallTmpfs(point); !why.empty())
    GTEST_SKIP() << why;
  const std::string source = MakeFile("x.bin", 3000);
  ASSERT_EQ(RunCli({"split", source, "-s", "1"}).status, 0);
  ASSERT_EQ(mount(nullptr, point.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  const Result split = RunCli({"split", source, "-o", point.string()});
  const Result join = RunCli({"join", source + ".001", "-o", point.string()});
  umount2(point.c_str(), MNT_DETACH);
  EXPECT_EQ(split.status, 1);
  EXPECT_EQ(split.err, "fendro-cli: Read-only file system: " + point.string() + "/x.bin.001\n");
  EXPECT_EQ(join.status, 1);
  EXPECT_EQ(join.err, "fendro-cli: Read-only file system: " + point.string() + "/x.bin\n");
}

TEST_F(CliTest, ANamedPipeInTheWayIsRefusedNotWaitedOn) {
  // Opening a named pipe without a reader would wait for ever.
  const std::string source = MakeFile("y.bin", 3000);
  Write("z.bin.001", "abc");
  Write("z.bin.002", "def");
  fs::create_directories(dir_ / "out");
  const std::string partPipe = source + ".002";
  const std::string outputPipe = Path("out") + "/z.bin";
  ASSERT_EQ(mkfifo(partPipe.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(outputPipe.c_str(), 0600), 0);
  const Result split = RunCli({"split", source, "-s", "1"});
  EXPECT_EQ(split.status, 1);
  EXPECT_EQ(split.out, "");
  EXPECT_EQ(split.err, "fendro-cli: Not a regular file: " + partPipe + "\n");
  EXPECT_FALSE(fs::exists(source + ".001"));
  // A pipe at the joined file's name takes the name, as any entry does.
  const Result join = RunCli({"join", Path("z.bin.001"), "-o", Path("out")});
  EXPECT_EQ(join.status, 0) << join.err;
  EXPECT_EQ(join.out, outputPipe + ".joined\n");
  EXPECT_EQ(Read(outputPipe + ".joined"), "abcdef");
  for (const std::string& pipe : {partPipe, outputPipe})
    EXPECT_TRUE(fs::is_fifo(pipe)) << pipe;
}

TEST_F(CliTest, ASetWithAGapIsRefusedNamingTheMissingPart) {
  // 10 000 bytes in parts of 2 KiB, .001 to .005, and .003 lost. (Every kind of gap is the
  // engines' to find; here, what the program makes of it.)
  const std::string source = MakeFile("movie.avi", 10000);
  ASSERT_EQ(RunCli({"split", source, "-s", "2"}).status, 0);
  fs::remove(source + ".003");
  fs::create_directories(dir_ / "out");
  const std::string message = "fendro-cli: Part " + source + ".003 is missing (" + source +
                              ".004 to " + source + ".005 follow)\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"join", source + ".001", "-o", Path("out")},
        std::vector<std::string>{"checksum", source + ".001"}}) {
    const Result r = RunCli(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(r.err, message) << args[0];
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

TEST_F(CliTest, AFullDiskIsAFailure) {
  const fs::path small = dir_ / "small";
  if (const std::string why = MountSmallTmpfs(small); !why.empty())
    GTEST_SKIP() << why;
  const std::string source = MakeFile("big.bin", 2 * 1024 * 1024 + 5);
  ASSERT_EQ(RunCli({"split", source, "-s", "1024"}).status, 0);
  const Result split = RunCli({"split", source, "-s", "100", "-o", small.string()});
  const Result join = RunCli({"join", source + ".001", "-o", small.string()});
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(small))
    left.push_back(entry.path().filename().string());
  umount2(small.c_str(), MNT_DETACH);

  EXPECT_EQ(split.status, 1);
  EXPECT_TRUE(split.err.starts_with("fendro-cli: Error: out of disk space: " + small.string() +
                                    "/big.bin."))
      << split.err;
  EXPECT_EQ(std::count(split.err.begin(), split.err.end(), '\n'), 1) << split.err;
  EXPECT_EQ(join.status, 1);
  EXPECT_EQ(join.out, "");
  EXPECT_TRUE(join.err.starts_with("fendro-cli: ")) << join.err;
  EXPECT_NE(join.err.find(small.string()), std::string::npos) << join.err;
  // Only the split's parts are there: no joined file, no temporary one.
  for (const std::string& name : left)
    EXPECT_TRUE(name.starts_with("big.bin.") && name.size() == 11) << name;
}

TEST_F(CliTest, ASplitLeavesNoStalePartOfAnOlderSet) {
  // An older set .001 to .010 with .005 missing; the new source makes 5 parts.
  for (int n = 1; n <= 10; ++n) {
    if (n != 5)
      Write("data.bin." + std::string(n < 10 ? "00" : "0") + std::to_string(n),
            std::string(1024, 'o'));
  }
  const std::string source = MakeFile("data.bin", 5 * 1024);
  fs::create_directories(dir_ / "out");
  const Result split = RunCli({"split", source, "-s", "1"});
  ASSERT_EQ(split.status, 0) << split.err;
  EXPECT_EQ(split.err, "fendro-cli: replaces an older set of 9 parts\n");
  EXPECT_FALSE(fs::exists(source + ".006"));
  EXPECT_FALSE(fs::exists(source + ".010"));
  const Result join = RunCli({"join", source + ".001", "-o", Path("out")});
  ASSERT_EQ(join.status, 0) << join.err;
  EXPECT_EQ(fs::file_size(Path("out") + "/data.bin"), 5u * 1024);
  EXPECT_TRUE(Read(Path("out") + "/data.bin") == Read(source));
}

TEST_F(CliTest, AJoinTakesTheFirstFreeName) {
  const std::string source = MakeFile("x.bin", 3000);
  ASSERT_EQ(RunCli({"split", source, "-s", "1"}).status, 0);
  Write("x.bin.joined", "keep me");
  const Result r = RunCli({"join", source + ".001"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, source + ".joined.2\n");
  EXPECT_EQ(Read(source + ".joined"), "keep me");
  EXPECT_TRUE(Read(source + ".joined.2") == Read(source));
}

// The last state of the progress line: what follows the last carriage return, without the
// blanks that cover a longer earlier state.
std::string FinalProgress(const std::string& err) {
  const std::size_t start = err.rfind('\r');
  if (start == std::string::npos)
    return {};
  std::string last = err.substr(start + 1);
  const std::size_t end = last.find_last_not_of(" \n");
  return last.substr(0, end == std::string::npos ? 0 : end + 1);
}

TEST_F(CliTest, ProgressLineOnStderrOnly) {
  const std::string source = MakeFile("p.bin", 3 * 1024 * 1024);
  fs::create_directories(dir_ / "out");
  const std::string listing = source + ".001\n" + source + ".002\n" + source + ".003\n";
  const std::string dot = " \xC2\xB7 ";
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string start;  // of the final state; empty: no progress line at all
    std::string end;    // of the final state; empty: no part in it
    std::string note;   // the line that follows the progress line on stderr
  };
  const std::string checked = "fendro-cli: each part checked against p.bin.sha256\n";
  const Case cases[] = {
      {{"split", source, "-s", "1024", "--progress"},
       listing,
       "3.0 MiB of 3.0 MiB",
       dot + "part 3 of 3",
       ""},
      {{"join", source + ".001", "-o", Path("out"), "--progress"},
       Path("out") + "/p.bin\n",
       "3.0 MiB of 3.0 MiB",
       dot + "part 3 of 3",
       checked},
      {{"checksum", source + ".001", "--progress"},
       "",
       "3.0 MiB of 3.0 MiB",
       dot + "part 3 of 3",
       ""},
      {{"checksum", source, "-q", "--progress"}, "", "3.0 MiB of 3.0 MiB", "", ""},  // no part
      {{"checksum", source, "--progress", "--quiet"}, "", "", "", ""},
      // stderr is no terminal; the set of the first case is replaced, and it says so
      {{"split", source, "-s", "1024"},
       listing,
       "",
       "",
       "fendro-cli: replaces an older set of 3 parts\n"},
  };
  for (const Case& c : cases) {
    Result r = RunCli(c.args);
    EXPECT_TRUE(r.err.ends_with(c.note)) << r.err;
    r.err.resize(r.err.size() - std::min(r.err.size(), c.note.size()));
    std::string shown;
    for (const auto& a : c.args)
      shown += " " + a;
    EXPECT_EQ(r.status, 0) << shown << ": " << r.err;
    if (c.args[0] == "checksum")
      EXPECT_EQ(r.out.size(), 8 + 2 + c.args[1].size() + 1) << shown;
    else
      EXPECT_EQ(r.out, c.out) << shown;
    if (c.start.empty()) {
      EXPECT_EQ(r.err, "") << shown;
      continue;
    }
    if (r.err.empty()) {
      ADD_FAILURE() << shown << ": no progress line";
      continue;
    }
    EXPECT_EQ(r.err.front(), '\r') << shown;
    EXPECT_EQ(r.err.back(), '\n') << shown;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown;
    const std::string final = FinalProgress(r.err);
    EXPECT_TRUE(final.starts_with(c.start)) << shown << ": " << final;
    if (c.end.empty())
      EXPECT_EQ(final.find("part"), std::string::npos) << shown << ": " << final;
    else
      EXPECT_TRUE(final.ends_with(c.end)) << shown << ": " << final;
  }
  EXPECT_TRUE(Read(Path("out") + "/p.bin") == Read(source));
}

TEST_F(CliTest, ProgressLineWhenStderrIsATerminal) {
  const std::string source = MakeFile("t.bin", 2 * 1024 * 1024);
  for (const bool quiet : {false, true}) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::vector<std::string> args{"checksum", source};
    if (quiet)
      args.emplace_back("-q");
    const Result r = RunCli(args, Setup::StderrTo(ptsname(master)));
    EXPECT_EQ(r.status, 0);
    fcntl(master, F_SETFL, O_NONBLOCK);
    std::string shown;
    char buffer[4096];
    ssize_t n;
    while ((n = read(master, buffer, sizeof buffer)) > 0)
      shown.append(buffer, static_cast<size_t>(n));
    close(master);
    EXPECT_EQ(shown.find("2.0 MiB of 2.0 MiB") != std::string::npos, !quiet) << shown;
  }
}

// Part sizes of -s with units, through the plan of a file one byte longer than a part.
TEST_F(CliTest, SizeUnitsAsGnuSplitTakesThem) {
  const std::string source = Path("huge.bin");
  std::ofstream(source, std::ios::binary).flush();
  const auto resize = [&source](std::uintmax_t size) {
    std::error_code error;
    fs::resize_file(source, size, error);  // a hole
    return !error;
  };
  if (!resize(2ULL << 40))
    GTEST_SKIP() << "no sparse file of 2 TiB here";
  const std::vector<std::pair<std::string, std::int64_t>> valid = {
      {"1400", 1400 * 1024LL},
      {"1K", 1024},
      {"2KB", 1024},
      {"1M", 1024 * 1024},
      {"1mb", 976 * 1024},
      {"700M", 700 * 1024 * 1024LL},
      {"25MB", 24414 * 1024LL},
      {"1G", 1LL << 30},
      {"4GB", 3906250 * 1024LL},
      {"1T", 1LL << 40},
      {"1TB", 976562500 * 1024LL},
      {"2147483647", 2147483647 * 1024LL},
  };
  for (const auto& [size, bytes] : valid) {
    ASSERT_TRUE(resize(static_cast<std::uintmax_t>(bytes) + 1));
    const Result r = RunCli({"split", source, "-s", size, "--dry-run"});
    EXPECT_EQ(r.status, 0) << size << ": " << r.err;
    EXPECT_TRUE(r.out.starts_with(std::to_string(bytes) + "  " + source + ".001\n1  " + source +
                                  ".002\n2 parts: 1 × " + std::to_string(bytes / 1024) +
                                  " KB and 1 × 1 byte ("))
        << size << ": " << r.out;
  }
  for (const char* size : {"0K", "0", "1.5G", "-1M", "10X", "2147483648", "2T", "2199023256KB",
                           "99999999999999999999K", "1KB", ""}) {
    const Result r = RunCli({"split", source, "--size", size});
    EXPECT_EQ(r.status, 2) << size;
    EXPECT_TRUE(r.err.starts_with("fendro-cli: invalid part size '" + std::string(size) + "'") ||
                (*size == 0 && r.err.starts_with("fendro-cli: the part size is empty")))
        << size << ": " << r.err;
    EXPECT_EQ(r.out, "") << size;
  }
  EXPECT_FALSE(fs::exists(source + ".001"));
}

TEST_F(CliTest, PartsCutIntoAtMostNEqualParts) {
  struct Case {
    std::size_t size;
    std::string parts;
    std::vector<std::uintmax_t> sizes;
  };
  const std::vector<Case> cases = {
      {3000000, "3", {1000448, 1000448, 999104}},
      {3 * 1024 * 1024, "3", {1048576, 1048576, 1048576}},
      {3 * 1024 * 1024 + 1, "3", {1049600, 1049600, 1046529}},
      {5 * 1024 + 1, "100", {1024, 1024, 1024, 1024, 1024, 1}},  // N above the file's KiB
      {10 * 1024, "6", {2048, 2048, 2048, 2048, 2048}},          // whole KiB cannot make six
      {0, "4", {0}},
  };
  for (const Case& c : cases) {
    // Appends, not "f" + string: that trips a false -Wrestrict of GCC 12 at -O3.
    std::string name = "f";
    name += std::to_string(c.size);
    name += ".bin";
    const std::string source = MakeFile(name, c.size);
    const Result r = RunCli({"split", source, "-n", c.parts});
    ASSERT_EQ(r.status, 0) << c.size << ": " << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), std::ssize(c.sizes)) << r.out;
    std::vector<std::uintmax_t> written;
    for (int k = 1; fs::exists(source + ".00" + std::to_string(k)); ++k)
      written.push_back(fs::file_size(source + ".00" + std::to_string(k)));
    EXPECT_EQ(written, c.sizes) << c.size << " in " << c.parts;
  }
  // One part is a copy of the file.
  const std::string one = MakeFile("one.bin", 123457, 7);
  ASSERT_EQ(RunCli({"split", one, "--parts=1"}).status, 0);
  EXPECT_EQ(Read(one + ".001"), Read(one));
  EXPECT_FALSE(fs::exists(one + ".002"));
  // The size -n needs comes from the file, as the split would read it.
  const Result missing = RunCli({"split", Path("missing.bin"), "-n", "2"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "fendro-cli: File not found: " + Path("missing.bin") + "\n");
}

TEST_F(CliTest, DryRunListsTheSetAndWritesNothing) {
  const std::string source = MakeFile("data.bin", 5000);
  for (const char* old : {".001", ".002", ".003", ".004"})
    Write(std::string("data.bin") + old, "old");
  fs::create_directories(dir_ / "out");
  const Result r = RunCli({"split", source, "-s", "2", "--dry-run"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2048  " + source + ".001\n2048  " + source + ".002\n904  " + source +
                       ".003\n3 parts: 2 × 2 KB and 1 × 904 bytes (4.88 KiB in all)\n");
  // What it would delete, before a split that would.
  EXPECT_EQ(r.err, "fendro-cli: replaces an older set of 4 parts\n");
  for (const char* old : {".001", ".002", ".003", ".004"})
    EXPECT_EQ(Read(source + old), "old") << old;
  const Result elsewhere =
      RunCli({"split", source, "--preset", "floppy", "--dry-run", "-o", Path("out")});
  EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
  EXPECT_EQ(elsewhere.out, "5000  " + Path("out") + "/data.bin.001\n1 part of 4 KB\n");
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

TEST_F(CliTest, DryRunWarnsOfTooLittleFreeSpace) {
  const fs::path small = dir_ / "small";
  if (const std::string why = MountSmallTmpfs(small); !why.empty())
    GTEST_SKIP() << why;
  const std::string source = MakeFile("big.bin", 2 * 1024 * 1024);
  const Result r = RunCli({"split", source, "-n", "2", "--dry-run", "-o", small.string()});
  const bool empty = fs::is_empty(small);
  umount2(small.c_str(), MNT_DETACH);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "fendro-cli: warning: Only 512 KiB free in " + small.string() +
                       "/; the set needs 2.00 MiB\n");
  EXPECT_TRUE(r.out.ends_with("\n2 parts of 1024 KB (2.00 MiB in all)\n")) << r.out;
  EXPECT_TRUE(empty);
}

TEST_F(CliTest, ListPresetsNeedsNoFile) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--list-presets"}, {"split", "--list-presets"}}) {
    const Result r = RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 10) << r.out;
    EXPECT_TRUE(r.out.starts_with("floppy        1423 KB  Floppy 1.44 MB\n")) << r.out;
    EXPECT_NE(r.out.find("\nfat32      4194303 KB  FAT32 file limit (4 GiB)\n"), std::string::npos)
        << r.out;
  }
  // Each listed name is taken by --preset.
  const std::string source = MakeFile("p.bin", 10);
  const Result list = RunCli({"--list-presets"});
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) {
    const std::string id = line.substr(0, line.find(' '));
    const Result r = RunCli({"split", source, "--preset=" + id, "--dry-run"});
    EXPECT_EQ(r.status, 0) << id << ": " << r.err;
  }
}

}  // namespace
