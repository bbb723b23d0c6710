// fendro-cli tests. split: where the parts go, their checksum file, -n, the dry run, an interrupt,
// what stands in the way.
#include <regex>

#include "CliHarness.h"

namespace fendro::cli_test {
namespace {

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

// An interrupted split deletes the parts it wrote: what it left would join as a whole set.
// The run is held in a write to stdout: at the first part, on a pipe full from the start, or
// many parts on, on a pipe filled by the listing itself; the signal cuts that wait short.
TEST_F(CliTest, InterruptedSplitDeletesThePartsWritten) {
  const std::string source = MakeFile("big.bin", 4 * 1024 * 1024);
  for (const bool atFirstPart : {true, false}) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
      const std::string label = std::string(strsignal(sig)) + (atFirstPart ? " at part 1" : "");
      // An older set's checksum file would not match what is left: it goes, and none is new.
      Write("big.bin.sha256",
            "0000000000000000000000000000000000000000000000000000000000000000  big.bin.001\n");
      std::unique_ptr<Child> child;
      std::string first;
      if (atFirstPart) {
        child = std::make_unique<Child>(std::vector<std::string>{"split", source, "-s", "1"},
                                        Setup::StdoutFull());
      } else {
        child = std::make_unique<Child>(std::vector<std::string>{"split", source, "-s", "1"});
        first = child->ReadLine();
        ASSERT_EQ(first, source + ".001\n");
      }
      ASSERT_TRUE(WaitsIn(child->Pid(), Call(SYS_write, "0x1 "))) << label;
      child->Signal(sig);
      const Result r = child->Finish(first);
      EXPECT_EQ(r.status, 130) << label << ": " << r.err;
      // The notice of what the split replaces, before it started, then what it deleted.
      const std::string notice = "fendro-cli: replaces an older big.bin.sha256\n";
      EXPECT_TRUE(r.err.starts_with(notice)) << label << ": " << r.err;
      const std::string deleted = r.err.substr(std::min(r.err.size(), notice.size()));
      if (atFirstPart) {
        EXPECT_EQ(deleted, "fendro-cli: interrupted; the 1 part written was deleted\n") << label;
      } else {
        EXPECT_TRUE(std::regex_match(
            deleted,
            std::regex("fendro-cli: interrupted; the [0-9]+ parts written were deleted\n")))
            << label << ": " << deleted;
      }
      for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename(), "big.bin") << label << ": left behind";
      EXPECT_EQ(Read(source).size(), 4u * 1024 * 1024);
    }
  }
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

}  // namespace
}  // namespace fendro::cli_test
