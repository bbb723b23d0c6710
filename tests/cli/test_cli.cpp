// fendro-cli as a script sees it: arguments, output lines, exit status, Ctrl-C.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;  // exit code, or 1000 + the signal that killed it
  std::string out;
  std::string err;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<size_t>(n));
  return text;
}

int ExitStatus(int raw) {
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
}

// A running fendro-cli with its standard output and error on pipes.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    int out[2];
    int err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<std::string> all{FENDRO_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, FENDRO_CLI, &actions, nullptr, argv.data(), environ), 0);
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
  Result Finish(std::string outSoFar = {}) {
    Result r;
    r.out = std::move(outSoFar) + ReadAll(out_);
    r.err = ReadAll(err_);
    int raw = 0;
    waitpid(pid_, &raw, 0);
    r.status = ExitStatus(raw);
    return r;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

Result RunCli(const std::vector<std::string>& args) {
  return Child(args).Finish();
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

TEST_F(CliTest, FailuresExitOneWithMessage) {
  MakeFile("second.002", 10);
  fs::create_directories(dir_ / "adir");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"split", Path("missing.bin")}, "no such file"},
      {{"split", Path("adir")}, "no such file"},
      {{"split", Path("second.002"), "-o", Path("missing-dir")}, "no such directory"},
      {{"join", Path("second.002")}, "Invalid split file name"},
      {{"join", Path("missing.001")}, "splitfilename does not exist"},
      {{"checksum", Path("missing.bin")}, "no such file"},
      {{"checksum", Path("missing.001")}, "no such file"},
  };
  for (const auto& [args, expected] : cases) {
    const Result r = RunCli(args);
    EXPECT_EQ(r.status, 1) << args[0] << " " << args[1];
    EXPECT_EQ(r.err.rfind("fendro-cli: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
  }
}

TEST_F(CliTest, InterruptedSplitKeepsThePartsWritten) {
  // Small parts make many lines: once the unread pipe is full the split waits inside a
  // block, so the interrupt surely lands while it runs.
  const std::string source = MakeFile("big.bin", 4 * 1024 * 1024);
  Child child({"split", source, "-s", "1"});
  const std::string first = child.ReadLine();
  ASSERT_EQ(first, source + ".001\n");
  child.Signal(SIGINT);
  const Result r = child.Finish(first);
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_TRUE(fs::exists(source + ".001"));
  EXPECT_FALSE(fs::exists(source + ".4096"));
  EXPECT_EQ(Read(source).size(), 4u * 1024 * 1024);
}

TEST_F(CliTest, InterruptedJoinDeletesItsOutput) {
  // The join is stopped while its temporary output is short of the whole: it is then surely
  // inside its run when the interrupt arrives on SIGCONT.
  constexpr std::uintmax_t kSize = 64 * 1024 * 1024;
  const std::string source = MakeFile("set.bin", kSize);
  ASSERT_EQ(RunCli({"split", source, "-s", "4096"}).status, 0);
  fs::create_directories(dir_ / "out");
  const auto shortTemporary = [&] {
    for (const auto& entry : fs::directory_iterator(dir_ / "out")) {
      std::error_code error;
      const auto size = fs::file_size(entry.path(), error);
      if (entry.path().filename().string().rfind(".set.bin.fendro-partial-", 0) == 0 && !error &&
          size < kSize)
        return true;
    }
    return false;
  };
  bool interrupted = false;
  for (int attempt = 0; attempt < 5 && !interrupted; ++attempt) {
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    Child child({"join", source + ".001", "-o", Path("out")});
    for (int i = 0; i < 100000 && !interrupted; ++i) {
      if (!shortTemporary())
        continue;
      child.Signal(SIGSTOP);
      interrupted = shortTemporary();
      if (interrupted)
        child.Signal(SIGINT);
      child.Signal(SIGCONT);
      break;
    }
    const Result r = child.Finish();
    if (!interrupted)
      continue;
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs::is_empty(dir_ / "out"));
  }
  EXPECT_TRUE(interrupted) << "the join never seen under way";
}

}  // namespace
