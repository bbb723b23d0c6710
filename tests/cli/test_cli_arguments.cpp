// fendro-cli tests. The command line: usage errors, help and version, option values, size units,
// presets.
#include "CliHarness.h"

namespace fendro::cli_test {
namespace {

// Runs each bad command line on the same 10-byte file and holds it to one contract: status 2,
// nothing on stdout, and a single stderr line that starts with the program's prefix and points to
// --help.
TEST_F(CliTest, UsageErrorsExitTwoWithOneLineHint) {
  const std::string file = MakeFile("f.bin", 10);
  // Zero is judged by value, so "00" fails like "0"; 2147483648 is 2^31, one above the largest
  // size accepted in SizeUnitsAsGnuSplitTakesThem. In "-sx1" the rest of the word is the value,
  // x1. After "--" even -o is a file name, which gives split too many files. -s, -n and --preset
  // exclude each other, also under --dry-run.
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
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test.
    EXPECT_EQ(r.err.rfind("fendro-cli: ", 0), 0u) << shown << ": " << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << shown;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << ": " << r.err;
  }
  // Most cases name this file, so a refusal that came after work had begun would show here as a
  // changed source or a first part.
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
  // FENDRO_VERSION is joined to its neighbours as a string literal, so the whole output is
  // compared exactly.
  EXPECT_EQ(version.out, "fendro-cli " FENDRO_VERSION "\n");
}

TEST_F(CliTest, OptionValuesAreTakenAsGetoptLongTakesThem) {
  // Run in the test directory, so that names starting with "-" reach the program as given.
  MakeFile("f", 1500);
  MakeFile("-f", 1500);
  struct Case {
    std::vector<std::string> args;
    std::string listing;  // stdout: the parts written, as the program names them
  };
  // An option that needs a value takes the next word even if it looks like an option, so -V is a
  // directory here and never asks for the version. --out is an unambiguous abbreviation, -qs ends
  // in an option whose value follows, and options may precede the command. With -s 1 the 1500
  // bytes make parts of 1024 and 476; without it one part holds them all.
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
    // Parts of an earlier case must go: the last case writes only -f.001, and the -f.002 of the
    // case before it would be joined on below.
    fs::remove_all(dir_ / "-V");
    fs::create_directories(dir_ / "-V");
    const Result r = RunCli(c.args, Setup::InDirectory(dir_.string()));
    EXPECT_EQ(r.status, 0) << shown << ": " << r.err;
    EXPECT_EQ(r.out, c.listing) << shown;
    // Cuts the source name out of the first listed path: in "-V/-f.001" the suffix is found at 5,
    // and 5 - 3 leaves the two characters "-f".
    const std::string base = c.listing.substr(3, c.listing.find(".001") - 3);
    std::string joined;
    // Stops at the first absent number; the fixed ".00" limits this to nine parts.
    for (std::size_t n = 1; fs::exists(dir_ / "-V" / (base + ".00" + std::to_string(n))); ++n)
      joined += Read((dir_ / "-V" / (base + ".00" + std::to_string(n))).string());
    EXPECT_TRUE(joined == Read(Path(base))) << shown << ": the parts are not " << base;
  }
}

// Part sizes of -s with units, through the plan of a file one byte longer than a part.
TEST_F(CliTest, SizeUnitsAsGnuSplitTakesThem) {
  const std::string source = Path("huge.bin");
  // resize_file needs an existing file, so an empty one is created first.
  std::ofstream(source, std::ios::binary).flush();
  const auto resize = [&source](std::uintmax_t size) {
    std::error_code error;
    fs::resize_file(source, size, error);  // a hole
    return !error;
  };
  // 2 TiB covers the largest size tried below, 2147483647 * 1024 + 1 bytes, so later resizes stay
  // within what was proved possible.
  if (!resize(2ULL << 40))
    GTEST_SKIP() << "no sparse file of 2 TiB here";
  // A bare number counts units of 1024 bytes, K to T are powers of 1024, and KB to TB are powers
  // of 1000 rounded down to whole units of 1024. 25MB is 25,000,000 / 1024 = 24414.06, so 24414;
  // 2KB becomes 1.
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
    // The extra byte forces a second part of exactly 1 byte, so the first line of the plan shows
    // the part size in full.
    ASSERT_TRUE(resize(static_cast<std::uintmax_t>(bytes) + 1));
    const Result r = RunCli({"split", source, "-s", size, "--dry-run"});
    EXPECT_EQ(r.status, 0) << size << ": " << r.err;
    EXPECT_TRUE(r.out.starts_with(std::to_string(bytes) + "  " + source + ".001\n1  " + source +
                                  ".002\n2 parts: 1 × " + std::to_string(bytes / 1024) +
                                  " KB and 1 × 1 byte ("))
        << size << ": " << r.out;
  }
  // 1KB rounds down to 0 units. 2T is 2^31 units, one too many, and 2199023256KB is the smallest
  // KB count that also reaches 2^31. The value with twenty nines does not fit in 64 bits.
  for (const char* size : {"0K", "0", "1.5G", "-1M", "10X", "2147483648", "2T", "2199023256KB",
                           "99999999999999999999K", "1KB", ""}) {
    const Result r = RunCli({"split", source, "--size", size});
    EXPECT_EQ(r.status, 2) << size;
    // The empty string has its own message, as there is no value to quote.
    EXPECT_TRUE(r.err.starts_with("fendro-cli: invalid part size '" + std::string(size) + "'") ||
                (*size == 0 && r.err.starts_with("fendro-cli: the part size is empty")))
        << size << ": " << r.err;
    EXPECT_EQ(r.out, "") << size;
  }
  EXPECT_FALSE(fs::exists(source + ".001"));
}

TEST_F(CliTest, ListPresetsNeedsNoFile) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--list-presets"}, {"split", "--list-presets"}}) {
    const Result r = RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 10) << r.out;
    EXPECT_TRUE(r.out.starts_with("floppy        1423 KB  Floppy 1.44 MB\n")) << r.out;
    // The leading newline ties the match to the start of a line. 4194303 KB is one unit short of 4
    // GiB, the largest whole count below the limit.
    EXPECT_NE(r.out.find("\nfat32      4194303 KB  FAT32 file limit (4 GiB)\n"), std::string::npos)
        << r.out;
  }
  // Each listed name is taken by --preset.
  const std::string source = MakeFile("p.bin", 10);
  const Result list = RunCli({"--list-presets"});
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) {
    // The id ends at the first space, so a preset id must not contain one.
    const std::string id = line.substr(0, line.find(' '));
    const Result r = RunCli({"split", source, "--preset=" + id, "--dry-run"});
    EXPECT_EQ(r.status, 0) << id << ": " << r.err;
  }
}

}  // namespace
}  // namespace fendro::cli_test
