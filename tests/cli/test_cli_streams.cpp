// fendro-cli tests. Pipes: a split of a stream (standard input, a FIFO), a join to standard
// output, a command run on each part, and the join into the first part.
#include <thread>

#include "CliHarness.h"

namespace fendro::cli_test {
namespace {

class CliStreamTest : public CliTest {
 protected:
  static void SetUpTestSuite() { ::signal(SIGPIPE, SIG_IGN); }
  // fendro-cli with bytes fed to its standard input through a pipe.
  static Result RunFed(const std::vector<std::string>& args, const std::string& bytes,
                       cli_test::Setup setup = {}) {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    setup.stdinFd = fds[0];
    Child child(args, setup);
    close(fds[0]);
    std::thread feeder([&] { WriteAll(fds[1], bytes); });
    Result r = child.Finish();
    feeder.join();
    return r;
  }
  // Writes bytes into a FIFO once its reader has opened it.
  static void Feed(const std::string& fifo, const std::string& bytes) {
    const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0)
      WriteAll(fd, bytes);
  }
  // Writes bytes and closes fd; a reader that stops reading ends the writes (EPIPE).
  static void WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0)
        break;
      done += static_cast<std::size_t>(n);
    }
    close(fd);
  }
  static std::vector<std::string> Names(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// From standard input and from a FIFO named on purpose, the set of the file itself: its
// parts and checksum file. Sizes: empty, below a part, exactly two parts (no empty third),
// and more.
TEST_F(CliStreamTest, ASplitOfAStreamIsTheSplitOfTheFile) {
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1000}, std::size_t{2 * 10240}, std::size_t{5 * 10240 + 77}}) {
    SCOPED_TRACE(size);
    fs::remove_all(dir_);
    for (const char* sub : {"file", "stdin", "fifo"})
      fs::create_directories(dir_ / sub);
    const std::string source = MakeFile("file/data", size, static_cast<unsigned>(size));
    const std::string bytes = Read(source);
    ASSERT_EQ(RunCli({"split", source, "-s", "10"}).status, 0);
    fs::remove(source);
    const Result fromStdin =
        RunFed({"split", "-", "-s", "10", "--name", "data", "-o", Path("stdin")}, bytes);
    ASSERT_EQ(fromStdin.status, 0) << fromStdin.err;
    // A FIFO as the operand, read as a stream under its own name.
    const std::string fifo = Path("data");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Child child({"split", fifo, "-s", "10", "-o", Path("fifo")});
    std::thread feeder([&] { Feed(fifo, bytes); });
    const Result fromFifo = child.Finish();
    feeder.join();
    ASSERT_EQ(fromFifo.status, 0) << fromFifo.err;
    const std::vector<std::string> expected = Names(dir_ / "file");
    for (const auto& [sub, listing] : {std::pair{"stdin", fromStdin.out}, {"fifo", fromFifo.out}}) {
      ASSERT_EQ(Names(dir_ / sub), expected) << sub;
      std::string parts;
      for (const std::string& name : expected) {
        EXPECT_TRUE(Read((dir_ / sub / name).string()) == Read((dir_ / "file" / name).string()))
            << sub << "/" << name;
        if (!name.ends_with(".sha256"))
          parts += (dir_ / sub / name).string() + "\n";
      }
      EXPECT_EQ(listing, parts) << sub;
    }
  }
}

// The spare parts of a stream are computed at its end from the parts read back, and are
// those of the file's split. Sizes: below a part, exactly two parts, and more.
TEST_F(CliStreamTest, AStreamsSparePartsAreThoseOfTheFile) {
  for (const std::size_t size :
       {std::size_t{1000}, std::size_t{2 * 10240}, std::size_t{5 * 10240 + 77}}) {
    SCOPED_TRACE(size);
    fs::remove_all(dir_);
    for (const char* sub : {"file", "stdin"})
      fs::create_directories(dir_ / sub);
    const std::string source = MakeFile("file/data", size, static_cast<unsigned>(size) + 1);
    const std::string bytes = Read(source);
    ASSERT_EQ(RunCli({"split", source, "-s", "10", "--spare", "2"}).status, 0);
    fs::remove(source);
    const Result r = RunFed(
        {"split", "-", "-s", "10", "--name", "data", "--spare", "2", "-o", Path("stdin")}, bytes);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> expected = Names(dir_ / "file");
    ASSERT_EQ(Names(dir_ / "stdin"), expected);
    EXPECT_NE(std::find(expected.begin(), expected.end(), "data.vol1+1.par2"), expected.end());
    for (const std::string& name : expected)
      EXPECT_TRUE(Read((dir_ / "stdin" / name).string()) == Read((dir_ / "file" / name).string()))
          << name;
  }
}

// PAR2 cannot protect an empty set, which a stream proves only at its end; as it cannot be
// read again, its part and checksum file stay and the run fails saying so.
TEST_F(CliStreamTest, AStreamThatSparePartsCannotProtectKeepsItsParts) {
  const Result r = RunFed({"split", "-", "-s", "10", "--name", "data", "--spare", "1"}, "",
                          cli_test::Setup::InDirectory(dir_.string()));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("The 1 part and the checksum file of data were kept without spare parts: "
                       "Spare parts need a source that is not empty"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"data.001", "data.sha256"}));
  EXPECT_EQ(RunTool({"sha256sum", "-c", "--quiet", "data.sha256"}, dir_.string()), 0);
}

// The command gets each part of a stream only once the spare parts are written, then the
// checksum file and the PAR2 files; a run before them would fail the split.
TEST_F(CliStreamTest, WithSparePartsAStreamsCommandRunsOnceTheyAreWritten) {
  const Result r =
      RunFed({"split", "-", "-s", "10", "--name", "data", "--spare", "1", "--exec",
              "test -f data.par2 && test -f data.vol0+1.par2 && echo \"$FENDRO_PART_NUMBER $1\" "
              ">> log"},
             std::string(25 * 1024, 'x'), cli_test::Setup::InDirectory(dir_.string()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read(Path("log")),
            "1 data.001\n2 data.002\n3 data.003\n data.sha256\n data.par2\n data.vol0+1.par2\n");
}

TEST_F(CliStreamTest, AStreamNeedsAPartSizeAndAName) {
  const std::string file = MakeFile("f", 100);
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"split", "-", "-n", "3", "--name", "x"},
       "the size of standard input is unknown until it ends: give -s or --preset, not -n"},
      {{"split", "-", "--name", "x"}, "a split of standard input needs a part size"},
      {{"split", "-", "-s", "10"}, "a split of standard input needs --name NAME"},
      {{"split", "-", "-s", "10", "--name", "a/b"}, "--name takes a file name without a directory"},
      {{"split", file, "--name", "other"}, "--name names a split of standard input"},
      {{"split", "-", "-s", "10", "--name", "x", "--dry-run"}, "--dry-run needs a file"},
  };
  for (const auto& c : cases) {
    const Result r = RunCli(c.args, cli_test::Setup::StdinFrom("/dev/null"));
    EXPECT_EQ(r.status, 2) << c.args.back();
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"f"});
}

TEST_F(CliStreamTest, AJoinToStandardOutputIsTheFileAndStopsBeforeADamagedPart) {
  const std::string source = MakeFile("data", 5 * 10240 + 3);
  ASSERT_EQ(RunCli({"split", source, "-s", "10"}).status, 0);
  const std::string original = Read(source);
  fs::remove(source);
  for (const char* verify : {"", "--no-verify"}) {
    std::vector<std::string> args = {"join", source + ".001", "-o", "-"};
    if (*verify != '\0')
      args.push_back(verify);
    const Result r = RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == original) << verify;
  }
  EXPECT_FALSE(fs::exists(source));  // no file written
  // Standard output onto a part is refused before a byte is written.
  const std::string second = Read(source + ".002");
  const Result refused =
      RunCli({"join", source + ".001", "-o", "-"}, cli_test::Setup::StdoutTo(source + ".002"));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Standard output is " + source + ".002"), std::string::npos)
      << refused.err;
  EXPECT_TRUE(Read(source + ".002") == second);
  // Part 3 damaged at its last byte: parts 1 and 2 go out, no byte of part 3.
  FlipBit(source + ".003", 10239);
  Write("out", "");
  const Result r =
      RunCli({"join", source + ".001", "-o", "-"}, cli_test::Setup::StdoutTo(Path("out")));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Part " + source + ".003 is damaged"), std::string::npos) << r.err;
  EXPECT_TRUE(Read(Path("out")) == original.substr(0, 2 * 10240));
}

TEST_F(CliStreamTest, ACommandRunsOnEachPartWithItsPathAsAnArgument) {
  // Spaces, quotes and a "$" in the name: the path is $1, never a part of the command.
  const std::string name = "we'ird \"name\" $HOME";
  const std::string source = MakeFile(name, 25 * 1024);
  fs::create_directories(dir_ / "up");
  const Result r = RunCli({"split", source, "-s", "10", "--exec",
                           "echo \"$FENDRO_PART_NUMBER $1\" >> log && test \"$1\" = "
                           "\"$FENDRO_PART\" && mv -- \"$1\" up/"},
                          cli_test::Setup::InDirectory(dir_.string()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Names(dir_ / "up"), (std::vector<std::string>{name + ".001", name + ".002",
                                                          name + ".003", name + ".sha256"}));
  EXPECT_EQ(Read(Path("log")), "1 " + source + ".001\n2 " + source + ".002\n3 " + source +
                                   ".003\n " + source + ".sha256\n");
  EXPECT_EQ(RunTool({"sha256sum", "-c", "--quiet", name + ".sha256"}, Path("up")), 0);
}

// The spare parts' writer reads the parts to its end: the parts go to the command after it,
// and the set moved away is whole, spare parts included.
TEST_F(CliStreamTest, WithSparePartsTheCommandRunsOnceTheyAreWritten) {
  const std::string source = MakeFile("data", 25 * 1024);
  fs::create_directories(dir_ / "up");
  const Result r =
      RunCli({"split", "data", "-s", "10", "--spare", "1", "--exec", "mv -- \"$1\" up/"},
             cli_test::Setup::InDirectory(dir_.string()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Names(dir_ / "up"),
            (std::vector<std::string>{"data.001", "data.002", "data.003", "data.par2",
                                      "data.sha256", "data.vol0+1.par2"}));
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"data", "up"}));
}

// The failed split deletes the parts it still has; the one the command moved away is the
// command's.
TEST_F(CliStreamTest, ACommandThatFailsStopsTheSplitNamingThePart) {
  const std::string source = MakeFile("data", 35 * 1024);
  fs::create_directories(dir_ / "up");
  const Result r = RunCli({"split", "data", "-s", "10", "--exec",
                           "test \"$FENDRO_PART_NUMBER\" != 2 || exit 3; mv -- \"$1\" up/"},
                          cli_test::Setup::InDirectory(dir_.string()));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("data.002 failed (exit status 3)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the 1 part written was deleted"), std::string::npos) << r.err;
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"data", "up"}));
  EXPECT_EQ(Names(dir_ / "up"), (std::vector<std::string>{"data.001"}));
}

TEST_F(CliStreamTest, AnInterruptDuringACommandStopsItAndWhatItStarted) {
  const std::string source = MakeFile("data", 25 * 1024);
  // The command's own child, held in a wait until the interrupt.
  Child child({"split", source, "-s", "10", "--exec",
               "sleep 1000 & echo $! > started.tmp && mv started.tmp started && wait"},
              cli_test::Setup::InDirectory(dir_.string()));
  for (int tries = 0; tries < 60 * 200 && !fs::exists(Path("started")); ++tries)
    usleep(5000);
  ASSERT_TRUE(fs::exists(Path("started")));
  const pid_t sleeper = std::stoi(Read(Path("started")));
  child.Signal(SIGTERM);
  const Result r = child.Finish();
  EXPECT_EQ(r.status, 130) << r.err;
  // Gone, or a zombie waiting for init: not running on.
  std::ifstream stat("/proc/" + std::to_string(sleeper) + "/stat");
  std::string line;
  std::getline(stat, line);
  EXPECT_TRUE(line.empty() || line.substr(line.rfind(')') + 2, 1) == "Z") << line;
  EXPECT_FALSE(fs::exists(source + ".002"));
}

// A run cut short at each of its steps is the engine tests' (test_in_place.cpp, through
// the system-call seam); here, the command line's share: the joined file and its name.
TEST_F(CliStreamTest, AJoinInPlaceLeavesTheJoinedFileAlone) {
  const std::string source = MakeFile("data", 25 * 1024);
  ASSERT_EQ(RunCli({"split", source, "-s", "10"}).status, 0);
  const std::string original = Read(source);
  fs::remove(source);
  const Result r = RunCli({"join", source + ".001", "--in-place"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, source + "\n");
  EXPECT_EQ(r.err, "fendro-cli: each part checked, then joined in place\n");
  EXPECT_TRUE(Read(source) == original);
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"data", "data.sha256"}));
}

TEST_F(CliStreamTest, AJoinInPlaceIsRefusedWithoutItsChecks) {
  const std::string source = MakeFile("data", 25 * 1024);
  ASSERT_EQ(RunCli({"split", source, "-s", "10"}).status, 0);
  fs::remove(source);
  EXPECT_EQ(RunCli({"join", source + ".001", "--in-place", "--no-verify"}).status, 2);
  EXPECT_EQ(RunCli({"join", source + ".001", "--in-place", "-o", Path("")}).status, 2);
  fs::remove(source + ".sha256");
  const Result r = RunCli({"join", source + ".001", "--in-place"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("checksum file"), std::string::npos) << r.err;
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"data.001", "data.002", "data.003"}));
}

}  // namespace
}  // namespace fendro::cli_test
