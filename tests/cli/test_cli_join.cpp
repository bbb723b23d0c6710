// fendro-cli tests. join: the name it writes, a set with a gap, an interrupt.
#include "CliHarness.h"

namespace fendro::cli_test {
namespace {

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

}  // namespace
}  // namespace fendro::cli_test
