// fendro-cli tests. checksum: the value of a file and of a set, after a round trip.
#include "CliHarness.h"

namespace fendro::cli_test {
namespace {

// 3077 bytes in parts of 1024 give three full parts and one of 5. The steps build on each other,
// so a failed split or join ends the test at once.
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
  // Eight digits, two spaces, the path and a newline. The first ten characters can then be
  // compared apart from the path, which differs between the file and its set.
  ASSERT_EQ(whole.out.size(), 8 + 2 + source.size() + 1);
  EXPECT_EQ(whole.out.substr(0, 10), set.out.substr(0, 10));
  EXPECT_EQ(set.out.substr(10), base + "001\n");
}

// Pins an absolute value; the round trip only compares two results of the same program and would
// miss an error common to both.
TEST_F(CliTest, ChecksumOfTheNineDigits) {
  Write("digits.txt", "123456789");
  const Result r = RunCli({"checksum", Path("digits.txt")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "8D9A31C3  " + Path("digits.txt") + "\n");
}

}  // namespace
}  // namespace fendro::cli_test
