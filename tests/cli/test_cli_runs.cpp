// fendro-cli tests. What every command shares: failures named with their file, signals in any wait,
// a set in use by another run, the messages of what is there, limits, full and read-only media.
#include "CliHarness.h"

namespace fendro::cli_test {
namespace {

// Each case fails for one reason and must give status 1, an empty stdout and a single stderr line
// of prefix, reason and path. The comparison is exact, so a change of wording in the program has
// to be made here too.
TEST_F(CliTest, FailuresExitOneNamingTheFileAndTheReason) {
  // The file exists, so joining it fails for its name and not for its absence, and splitting it
  // into missing-dir leaves the directory as the one thing to report.
  MakeFile("second.002", 10);
  // The number 21 in the expected text is EISDIR on Linux, which ties that case to the platform's
  // error numbers and their wording.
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

// A signal cuts short whatever wait the program is in, a write of its listing or of its
// progress line included, and the program ends at once without writing on: each case holds
// a run in a write to a full pipe that nobody will read.
struct WaitCase {
  std::string label;
  std::string command;  // "split": its listing waits; "verify", "join": the progress line
  // The value 1 selects stdout; the test takes any other value as stderr.
  int fd;               // the output the run waits on
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failed case would be printed as raw bytes.
void PrintTo(const WaitCase& c, std::ostream* os) {
  *os << c.label;
}

class CliSignalInAWait : public CliTest,
                         public ::testing::WithParamInterface<std::tuple<WaitCase, int>> {};

// The order matters: fill the pipe, wait until the run blocks, count its parts, send the signal,
// and see the run end before anything reads the pipe. A signal sent before the run blocks would
// test some other moment.
TEST_P(CliSignalInAWait, EndsTheRunAtOnce) {
  const auto& [c, sig] = GetParam();
  // At 1 KiB a part, 4 MiB makes 4096 parts, so a split stopped at its listing still has nearly
  // all its work ahead, and a part written after the signal would show.
  const std::string source = MakeFile("big.bin", 4 * 1024 * 1024);
  // Verify and join need a finished set of four 1 MiB parts. The split case must start without
  // one, or the count below would include parts that its own run did not write.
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
  // The blank after the number closes it, so that 0x1 is not also taken as the start of 0x10.
  ASSERT_TRUE(WaitsIn(child.Pid(), Call(SYS_write, c.fd == 1 ? "0x1 " : "0x2 ")));
  // The split lists a part once its first block is in it: the one it waits to name is the
  // last it may write.
  int parts = 0;
  // This counts parts up to the first gap, padding the number to three digits: 9 parts found gives
  // .010 as the next name, 99 gives .100. Afterwards the variable holds the number of the last
  // part present.
  while (fs::exists(source + "." +
                    std::string(parts < 9    ? "00"
                                : parts < 99 ? "0"
                                             : "") +
                    std::to_string(parts + 1)))
    ++parts;
  child.Signal(sig);
  // Asked before Finish, while the pipe is still full: a run that ends here was freed by the
  // signal and not by a reader.
  ASSERT_TRUE(child.EndsWithoutReading()) << "still waiting after " << strsignal(sig);
  const Result r = child.Finish();
  // All three signals share one status. It is 128 + 2, the shell's number for SIGINT; SIGTERM and
  // SIGHUP do not give 143 and 129.
  EXPECT_EQ(r.status, 130) << r.err;
  if (c.command == "split") {
    EXPECT_FALSE(fs::exists(source + "." +
                            std::string(parts < 9    ? "00"
                                        : parts < 99 ? "0"
                                                     : "") +
                            std::to_string(parts + 1)))
        << "a part begun after the signal";
    // A checksum file would make the cut-off set look like a finished one.
    EXPECT_FALSE(fs::exists(source + ".sha256"));
  }
  // This matters for the join, which must leave neither a partial nor a temporary file. The other
  // two commands are not pointed at this directory.
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

// Three waits times three signals make nine tests.
INSTANTIATE_TEST_SUITE_P(Waits, CliSignalInAWait,
                         ::testing::Combine(::testing::Values(WaitCase{"listing", "split", 1},
                                                              WaitCase{"verify", "verify", 2},
                                                              WaitCase{"join", "join", 2}),
                                            ::testing::Values(SIGINT, SIGTERM, SIGHUP)),
                         [](const auto& i) {
                           // The suffix is the signal's number, as in listing_2 for SIGINT,
                           // because a test name may hold only letters, digits and underscores.
                           return std::get<0>(i.param).label + "_" +
                                  std::to_string(std::get<1>(i.param));
                         });

// One run per set: while one holds it, a second on the same set fails at once; a run on
// another set goes on. The first is held in a write to a full pipe.
struct InUseCase {
  std::string holder;  // "split" or "join" of the set x.bin in the test directory
  // "@", "@1" and "@y" stand for x.bin, x.bin.001 and y.bin. The test fills them in, since its
  // directory is not known when this table is built.
  std::vector<std::string> second;
  bool refused;
};

// This reads the first two arguments, so every case needs at least two.
void PrintTo(const InUseCase& c, std::ostream* os) {
  *os << c.holder << " then " << c.second[0] << " " << c.second[1];
}

class CliSetInUse : public CliTest, public ::testing::WithParamInterface<InUseCase> {};

// The holder is blocked in a write while the second run starts and ends, so the two surely overlap
// and the result does not depend on timing.
TEST_P(CliSetInUse, ASecondRunOnTheSetFailsAtOnce) {
  const InUseCase& c = GetParam();
  const std::string source = MakeFile("x.bin", 4 * 1024 * 1024);
  MakeFile("y.bin", 3000, 2);
  // The set has to exist before either run, because join and repair are given its first part. A
  // holding split then replaces these four parts with parts of 1 KiB.
  ASSERT_EQ(RunCli({"split", source, "-s", "1024"}).status, 0);
  fs::create_directories(dir_ / "out");
  std::unique_ptr<Child> holder;
  if (c.holder == "split") {
    holder = std::make_unique<Child>(std::vector<std::string>{"split", source, "-s", "1"},
                                     Setup::StdoutFull());
    // Without this wait the second run could reach the set before the holder does, and the holder
    // would be the one refused.
    ASSERT_TRUE(WaitsIn(holder->Pid(), Call(SYS_write, "0x1 ")));
  } else {
    // The join is held by its progress line. It needs --progress, since stderr is a pipe here and
    // the line is otherwise shown only on a terminal.
    holder = std::make_unique<Child>(
        std::vector<std::string>{"join", source + ".001", "-o", Path("out"), "--progress"},
        Setup::StderrFull());
    ASSERT_TRUE(WaitsIn(holder->Pid(), Call(SYS_write, "0x2 ")));
  }
  std::vector<std::string> second;
  // Only a whole argument is replaced. "out" and "." pass through unchanged and stay relative.
  for (const std::string& arg : c.second)
    second.push_back(arg == "@"    ? Path("x.bin")
                     : arg == "@1" ? Path("x.bin.001")
                     : arg == "@y" ? Path("y.bin")
                                   : arg);
  // Starting in the test directory makes the relative "out" and "." lead into it.
  const Result r = RunCli(second, Setup::InDirectory(dir_.string()));
  if (c.refused) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The message names x.bin even when the second run was given x.bin.001: the source and its
    // parts count as one set.
    EXPECT_EQ(r.err, "fendro-cli: " + Path("x.bin") + " is in use by another Fendro run\n");
  } else {
    EXPECT_EQ(r.status, 0) << r.err;
  }
  // The holder is let go only after the second run has ended. Its status 0 shows that the refused
  // run did not disturb it.
  const Result first = holder->Finish();
  EXPECT_EQ(first.status, 0) << first.err;
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find("fendro-lock"), std::string::npos)
        << "the lock file stayed";
  // The set the first run wrote, or read, is whole.
  EXPECT_EQ(RunCli({"verify", source + ".001"}).status, 0);
}

// Two joins of one set exclude each other just as two splits do. The case with y.bin shows that
// the hold covers a set and not the whole directory.
INSTANTIATE_TEST_SUITE_P(Runs, CliSetInUse,
                         ::testing::Values(InUseCase{"split", {"split", "@", "-s", "2"}, true},
                                           InUseCase{"split", {"join", "@1", "-o", "out"}, true},
                                           InUseCase{"split", {"split", "@y", "-s", "1"}, false},
                                           InUseCase{"split", {"repair", "@1"}, true},
                                           InUseCase{"join", {"split", "@", "-s", "2"}, true},
                                           InUseCase{"join", {"join", "@1", "-o", "."}, true}),
                         [](const auto& i) {
                           // The index keeps the names unique: the first and third cases would
                           // both be called split_then_split without it.
                           return std::to_string(i.index) + "_" + i.param.holder + "_then_" +
                                  i.param.second[0];
                         });

// What the messages say: what is there, which file, and whether the parts were checked.
struct MessageCase {
  std::string label;
  // This runs after z.bin.001 and z.bin.002 are written, so a case adds only what is special to
  // it.
  std::function<void(const std::string& dir)> prepare;
  std::vector<std::string> args;  // "@" before a name stands for the test directory
  int status;
  // Compared with the whole of stderr, so an empty text demands that the run says nothing there.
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
  // The search starts again from the front after each replacement, so it ends only if the
  // directory's own path holds no "@".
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
                      // A line of 5000 characters would draw a warning if the file were read. The
                      // empty stderr expected here shows that it was not.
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
                      // Built on the spot when the table is made. The "@" in it is replaced later,
                      // in the test body, like that of the other cases.
                      std::string warnings;
                      for (int line = 3; line <= 12; ++line)
                        warnings += "fendro-cli: warning: @/z.bin.sha256:" + std::to_string(line) +
                                    ": not a checksum line\n";
                      return warnings +
                             "fendro-cli: warning: @/z.bin.sha256: and 3 more lines not "
                             "understood\n";
                    }()}),
    [](const auto& i) {
      // Test names allow only letters, digits and underscores, so "a set without a name" becomes
      // 4_a_set_without_a_name. The cast is needed because isalnum is undefined for negative char
      // values.
      std::string name = std::to_string(i.index) + "_";
      for (const char c : i.param.label)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

#if defined(__SANITIZE_ADDRESS__)
// GCC defines a macro under AddressSanitizer, while Clang has to be asked through __has_feature.
// That question sits in an #if of its own, since a compiler without __has_feature could not parse
// it in a joint condition.
#define FENDRO_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FENDRO_UNDER_ASAN 1
#endif
#endif

TEST_F(CliTest, LimitsThatStopARunAreNamed) {
#ifdef FENDRO_UNDER_ASAN
  // AddressSanitizer reserves a huge range of addresses for its shadow memory at start, so the
  // program would die before it reached the code under test.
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
  // The overload with an error code lets a file system that cannot hold so large a file lead to a
  // skip, where the other one would throw.
  fs::resize_file(huge, 1ULL << 40, error);
  if (error)
    GTEST_SKIP() << "no sparse file of 1 TiB here";
  // In parts of 1 KiB, 1 TiB makes 2^30 parts, and even one byte for each would pass the limit
  // fourfold. A single job keeps thread stacks from being what runs out first.
  const Result memory =
      RunCli({"split", huge, "-s", "1", "--jobs", "1"}, Setup::AddressSpace(256 * 1024));
  EXPECT_EQ(memory.status, 1);
  EXPECT_EQ(memory.err, "fendro-cli: Out of memory while splitting " + huge + "\n");
  EXPECT_FALSE(fs::exists(huge + ".001"));
}

TEST_F(CliTest, AReadOnlyFileSystemIsNamed) {
  const fs::path point = dir_ / "ro";
  // Mounting needs rights that a test run may lack, so a reason given here skips the test and does
  // not fail it.
  if (const std::string why = MountSmallTmpfs(point); !why.empty())
    GTEST_SKIP() << why;
  const std::string source = MakeFile("x.bin", 3000);
  ASSERT_EQ(RunCli({"split", source, "-s", "1"}).status, 0);
  // A remount changes the flags of the mount already there and ignores source and type, hence the
  // null pointers.
  ASSERT_EQ(mount(nullptr, point.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  const Result split = RunCli({"split", source, "-o", point.string()});
  const Result join = RunCli({"join", source + ".001", "-o", point.string()});
  // Both results are already in memory, so the mount can go before they are checked. MNT_DETACH
  // takes it out of the directory tree even while it is in use.
  umount2(point.c_str(), MNT_DETACH);
  EXPECT_EQ(split.status, 1);
  // The error names the file that could not be created, the first part here and the joined file
  // below, and not just the directory.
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
  // The pipe takes the second of three part names. That .001 is absent afterwards shows that the
  // names are checked before the first part is written.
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
  // Neither run may replace or remove the pipe it met.
  for (const std::string& pipe : {partPipe, outputPipe})
    EXPECT_TRUE(fs::is_fifo(pipe)) << pipe;
}

TEST_F(CliTest, AFullDiskIsAFailure) {
  const fs::path small = dir_ / "small";
  if (const std::string why = MountSmallTmpfs(small); !why.empty())
    GTEST_SKIP() << why;
  // This must exceed the room on the small file system, so that neither the split nor the join can
  // finish there.
  const std::string source = MakeFile("big.bin", 2 * 1024 * 1024 + 5);
  ASSERT_EQ(RunCli({"split", source, "-s", "1024"}).status, 0);
  const Result split = RunCli({"split", source, "-s", "100", "-o", small.string()});
  const Result join = RunCli({"join", source + ".001", "-o", small.string()});
  // The names are collected before the unmount, after which they could no longer be listed. A
  // part's name has 11 characters, "big.bin." and three digits, so a longer temporary name fails
  // the check at the end.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(small))
    left.push_back(entry.path().filename().string());
  umount2(small.c_str(), MNT_DETACH);

  EXPECT_EQ(split.status, 1);
  // Which part meets the full disk depends on the room there, so the text is compared only up to
  // the part number.
  EXPECT_TRUE(split.err.starts_with("fendro-cli: Error: out of disk space: " + small.string() +
                                    "/big.bin."))
      << split.err;
  EXPECT_EQ(std::count(split.err.begin(), split.err.end(), '\n'), 1) << split.err;
  EXPECT_EQ(join.status, 1);
  EXPECT_EQ(join.out, "");
  // The join's reason is left open; the prefix and the directory are what it must state.
  EXPECT_TRUE(join.err.starts_with("fendro-cli: ")) << join.err;
  EXPECT_NE(join.err.find(small.string()), std::string::npos) << join.err;
  // Only the split's parts are there: no joined file, no temporary one.
  for (const std::string& name : left)
    EXPECT_TRUE(name.starts_with("big.bin.") && name.size() == 11) << name;
}

}  // namespace
}  // namespace fendro::cli_test
