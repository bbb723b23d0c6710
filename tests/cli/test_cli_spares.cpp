// fendro-cli tests. Spare parts: a set split with --spare survives each pattern of loss
// through repair and join, Debian's par2 reads and repairs what split writes, and fendro-cli
// repairs what par2 created with slices smaller than a part.
#include <map>
#include <set>

#include "CliHarness.h"

namespace fendro::cli_test {
namespace {

// 18 000 bytes in parts of 4 KiB: .001 to .004 whole, .005 of 1616 bytes.
constexpr std::size_t kSourceSize = 18000;
// This has to agree with the "-s 4" given to split, which counts in KiB: the expected bytes of
// each part are cut from the source with it.
constexpr std::size_t kPartSize = 4096;

// Every file of the directory with its bytes.
std::map<std::string, std::string> Listing(const fs::path& dir) {
  // The map sorts by name, so two snapshots compare equal whatever order the directory is read in.
  // Tests take one before and one after a run to show that no byte or name changed.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    // Subdirectories are left out. The stream is made on the heap so that the dereferenced pointer
    // gives the lvalue that the iterator needs; it is closed at the end of the statement.
    if (entry.is_regular_file())
      files[entry.path().filename().string()] =
          std::string{std::istreambuf_iterator<char>(
                          *std::make_unique<std::ifstream>(entry.path(), std::ios::binary)),
                      {}};
  }
  return files;
}

// Tests call SplitWithSpares or fill both fields themselves before they use Part or
// ExpectPartsIntact, which read the source's path and the saved bytes.
class CliSpares : public CliTest {
 protected:
  // The source split with two spare parts; the parts' bytes kept to compare.
  void SplitWithSpares(const std::vector<std::string>& more = {}) {
    source_ = MakeFile("movie.avi", kSourceSize);
    std::vector<std::string> args{"split", source_, "-s", "4", "--spare", "2", "-q"};
    args.insert(args.end(), more.begin(), more.end());
    const Result r = RunCli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = Read(source_);
    // The last cut starts at 16384 and substr stops at the end of the source, which gives the 1616
    // bytes of part 5. The parts are appended, so a test that splits twice must clear the list in
    // between.
    for (int n = 1; n <= 5; ++n)
      parts_.push_back(bytes.substr(static_cast<std::size_t>(n - 1) * kPartSize, kPartSize));
  }
  // Good for one digit only, which is enough for five parts.
  std::string Part(int n) const { return source_ + ".00" + std::to_string(n); }
  void ExpectPartsIntact() const {
    for (int n = 1; n <= 5; ++n)
      EXPECT_TRUE(Read(Part(n)) == parts_[static_cast<std::size_t>(n - 1)]) << Part(n);
  }

  std::string source_;
  std::vector<std::string> parts_;
};

// A loss: what is done to the set, the parts it makes bad, whether two spares suffice.
struct Loss {
  const char* name;
  std::function<void(const std::string& source)> apply;
  // In ascending order, because the expected output is put together from this list as it stands.
  std::vector<int> bad;
  bool repairable;
};

void Remove(const std::string& path) {
  fs::remove(path);
}

// With two spare parts, any two bad parts can be rebuilt, whether missing, damaged or cut short; a
// third is one too many.
const Loss kLosses[] = {
    {"OnePartMissing", [](const std::string& s) { Remove(s + ".003"); }, {3}, true},
    {"KPartsMissing",
     [](const std::string& s) {
       Remove(s + ".001");
       Remove(s + ".004");
     },
     {1, 4},
     true},
    {"ADamagedByte", [](const std::string& s) { FlipBit(s + ".002", 4000); }, {2}, true},
    {"ATruncatedPart", [](const std::string& s) { fs::resize_file(s + ".004", 100); }, {4}, true},
    {"MissingAndDamaged",
     [](const std::string& s) {
       Remove(s + ".002");
       FlipBit(s + ".005", 0);
     },
     {2, 5},
     true},
    {"KPlusOneBad",
     [](const std::string& s) {
       Remove(s + ".001");
       FlipBit(s + ".003", 7);
       Remove(s + ".005");
     },
     {1, 3, 5},
     false},
    {"ASpareFileDamaged",
     [](const std::string& s) {
       // This spoils one of the two recovery slices, so the other one alone has to make up for the
       // missing part.
       FlipBit(s + ".vol0+1.par2", 2000);  // inside its recovery slice
       Remove(s + ".003");
     },
     {3},
     true},
    {"TheShorterLastPartLost", [](const std::string& s) { Remove(s + ".005"); }, {5}, true},
};

class CliLoss : public CliSpares, public ::testing::WithParamInterface<Loss> {};

// The loss is applied to a fresh set, and the result is then compared with the bytes saved at the
// split. A loss too large must leave the directory exactly as the loss left it.
TEST_P(CliLoss, RepairRebuildsTheBadPartsOrWritesNothing) {
  SplitWithSpares();
  GetParam().apply(source_);
  const auto before = Listing(dir_);
  const Result r = RunCli({"repair", source_ + ".001"});
  // The message expected below is that of KPlusOneBad, the one case not repairable. Another such
  // case would need a text of its own.
  if (!GetParam().repairable) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Cannot repair movie.avi: 3 bad parts (movie.avi.001 missing, "
                         "movie.avi.003 damaged, movie.avi.005 missing), 2 spare parts: "
                         "1 spare part short"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Listing(dir_), before);
    return;
  }
  ASSERT_EQ(r.status, 0) << r.err;
  std::string listed;
  // Only the rebuilt parts are listed on stdout, so a damaged spare file does not appear there.
  for (const int n : GetParam().bad)
    listed += Part(n) + "\n";
  EXPECT_EQ(r.out, listed);
  EXPECT_NE(r.err.find("from the spare parts"), std::string::npos) << r.err;
  // This covers the length too: PAR2 counts a short last slice as padded with zeros, and a rebuilt
  // part 5 must still end at 1616 bytes.
  ExpectPartsIntact();
  // Nothing else is left behind: no temporary file beside the set.
  for (const auto& [name, bytes] : Listing(dir_))
    EXPECT_FALSE(name.starts_with(".")) << name;
  const Result check = RunCli({"verify", source_ + ".001"});
  EXPECT_EQ(check.status, 0) << check.out;
}

TEST_P(CliLoss, JoinRebuildsFirstOrFailsBeforeWriting) {
  SplitWithSpares();
  GetParam().apply(source_);
  fs::create_directories(dir_ / "out");
  // The repair is reported on stderr even under -q, which the check further down relies on.
  const Result r = RunCli({"join", source_ + ".001", "-o", Path("out"), "-q"});
  if (!GetParam().repairable) {
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("3 bad parts (movie.avi.001 missing"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(dir_ / "out"));
    return;
  }
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Path("out/movie.avi") + "\n");
  EXPECT_TRUE(Read(Path("out/movie.avi")) == Read(source_));
  // For KPartsMissing this gives "movie.avi.001, movie.avi.004".
  std::string rebuilt;
  for (const int n : GetParam().bad)
    rebuilt += (rebuilt.empty() ? "" : ", ") + fs::path(Part(n)).filename().string();
  EXPECT_NE(r.err.find("rebuilt " + rebuilt + " from the spare parts"), std::string::npos) << r.err;
  // The join puts the rebuilt parts back into the set and does not use them for its output alone.
  ExpectPartsIntact();
}

INSTANTIATE_TEST_SUITE_P(Patterns, CliLoss, ::testing::ValuesIn(kLosses),
                         [](const auto& loss) { return std::string(loss.param.name); });

TEST_F(CliSpares, VerifySaysWhetherTheSetCanBeRepaired) {
  // With the checksum file, and without: the spare parts' own checksums tell the states.
  for (const bool checksumFile : {true, false}) {
    SCOPED_TRACE(checksumFile ? "with a checksum file" : "without");
    // Each turn starts from an empty directory; a checksum file left from the first would spoil
    // the second, which is meant to have none.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    parts_.clear();
    SplitWithSpares(checksumFile ? std::vector<std::string>{}
                                 : std::vector<std::string>{"--no-checksum-file"});
    Result r = RunCli({"verify", source_ + ".001"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.ends_with("nothing to repair: 2 spare parts\n")) << r.out;
    // Two bad parts are just what two spares can cover. The loss of part 5 further down tips the
    // same set over to three.
    Remove(Part(2));
    FlipBit(Part(4), 1);
    r = RunCli({"verify", source_ + ".001"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("movie.avi.002: MISSING\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("movie.avi.004: DAMAGED\n"), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("can be repaired: 2 bad parts, 2 spare parts\n")) << r.out;
    Remove(Part(5));
    // The set can be named by its .par2 file as well as by its first part.
    r = RunCli({"verify", source_ + ".par2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.ends_with("cannot be repaired: 3 bad parts, 2 spare parts\n")) << r.out;
  }
}

TEST_F(CliSpares, RefusalsTouchNothing) {
  // 40 MB in parts of 1 KiB: more input slices than PAR2 has constants (32768).
  const std::string big = Path("big.bin");
  std::ofstream(big, std::ios::binary).close();
  // 40,000,000 bytes in parts of 1024 make 39,063 parts, above the limit of 32,768.
  fs::resize_file(big, 40 * 1000 * 1000);
  // A split that went ahead would replace this part, so its survival shows that the refusal came
  // first.
  Write("big.bin.001", "older part");
  const auto before = Listing(dir_);
  Result r = RunCli({"split", big, "-s", "1", "--spare", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("32768"), std::string::npos) << r.err;
  EXPECT_EQ(Listing(dir_), before);
  // The first two counts lie just outside the range of 1 to 32768, and the others are no numbers.
  // These are errors of usage with status 2, while the set too large above gives 1.
  for (const char* count : {"0", "32769", "two", ""}) {
    r = RunCli({"split", big, "--spare", count});
    EXPECT_EQ(r.status, 2) << count;
  }
  r = RunCli({"join", big + ".001", "--spare", "1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(Listing(dir_), before);
}

// Two spares could replace the one lost part, so the failure shows that --no-repair keeps the join
// from using them.
TEST_F(CliSpares, NoRepairJoinsTheSetAsItIs) {
  SplitWithSpares();
  Remove(Part(3));
  const Result r = RunCli({"join", source_ + ".001", "--no-repair", "-o", Path(".")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Part " + Part(3) + " is missing"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(Part(3)));
}

TEST_F(CliSpares, AnInterruptedSplitLeavesNoSpareParts) {
  // The progress line goes to a full pipe: the split waits in a redraw, mid-run.
  const std::string source = MakeFile("set.bin", 8 * 1024 * 1024);
  Child child({"split", source, "-s", "1024", "--spare", "2", "--progress"}, Setup::StderrFull());
  ASSERT_TRUE(WaitsIn(child.Pid(), Call(SYS_write, "0x2 ")));
  child.Signal(SIGINT);
  const Result r = child.Finish();
  EXPECT_EQ(r.status, 130) << r.err;
  // Parts already written may stay. Only spare files and temporary names, which begin with a dot,
  // must be gone.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(name.ends_with(".par2")) << name;
    EXPECT_FALSE(name.starts_with(".")) << name;
  }
}

TEST_F(CliSpares, AnOlderSetsSparePartsGoWithIt) {
  SplitWithSpares();
  // The new set has three parts of up to 8 KiB and no spares. The older .par2 files describe parts
  // that no longer exist, so they must not stay beside it.
  const Result r = RunCli({"split", source_, "-s", "8", "-q"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const auto& [name, bytes] : Listing(dir_))
    EXPECT_FALSE(name.ends_with(".par2")) << name;
}

bool HavePar2() {
  return RunTool({"par2", "--version"}, "/") == 0;
}

TEST_F(CliSpares, Par2VerifiesAndRepairsWhatSplitWrites) {
  if (!HavePar2())
    GTEST_SKIP() << "par2 not installed";
  SplitWithSpares();
  const std::string dir = dir_.string();
  EXPECT_EQ(RunTool({"par2", "verify", "movie.avi.par2"}, dir), 0);
  // One part missing and one damaged use up both spares, so par2 needs every recovery slice that
  // split wrote.
  Remove(Part(2));
  FlipBit(Part(5), 9);
  EXPECT_NE(RunTool({"par2", "verify", "movie.avi.par2"}, dir), 0);
  ASSERT_EQ(RunTool({"par2", "repair", "movie.avi.par2"}, dir), 0);
  ExpectPartsIntact();
}

TEST_F(CliSpares, RepairAndJoinTakePar2SetsOfSmallerSlices) {
  if (!HavePar2())
    GTEST_SKIP() << "par2 not installed";
  source_ = MakeFile("movie.avi", kSourceSize);
  // Split without spares, so the recovery data in this test comes from par2 alone.
  ASSERT_EQ(RunCli({"split", source_, "-s", "4", "-q"}).status, 0);
  const std::string bytes = Read(source_);
  for (int n = 1; n <= 5; ++n)
    parts_.push_back(bytes.substr(static_cast<std::size_t>(n - 1) * kPartSize, kPartSize));
  // Slices of 1 KiB, 6 recovery slices: a lost part is four of them, a byte one more.
  const std::string dir = dir_.string();
  ASSERT_EQ(RunTool({"par2", "create", "-q", "-s1024", "-c6", "movie.avi.par2", "movie.avi.001",
                     "movie.avi.002", "movie.avi.003", "movie.avi.004", "movie.avi.005"},
                    dir),
            0);
  // Four slices of part 3 and one of part 1 make five bad slices against six recovery slices. Kept
  // as a function because the same loss is applied again after the repair.
  const auto lose = [&] {
    Remove(Part(3));
    FlipBit(Part(1), 2048);
  };
  lose();
  Result r = RunCli({"verify", source_ + ".par2"});
  // Six recovery slices hold only one whole part of four, hence "1 spare part". The set can still
  // be repaired with two bad parts, because the slices decide.
  EXPECT_NE(r.out.find("can be repaired: 2 bad parts, 1 spare part (5 bad slices, 6 recovery "
                       "slices)"),
            std::string::npos)
      << r.out;
  r = RunCli({"repair", source_ + ".par2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Part(1) + "\n" + Part(3) + "\n");
  ExpectPartsIntact();
  // The repair above made the set whole, so it is damaged again to let join do the rebuilding by
  // itself.
  lose();
  fs::create_directories(dir_ / "out");
  r = RunCli({"join", source_ + ".001", "-o", Path("out"), "-q"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Read(Path("out/movie.avi")) == bytes);
  ExpectPartsIntact();
}

}  // namespace
}  // namespace fendro::cli_test
