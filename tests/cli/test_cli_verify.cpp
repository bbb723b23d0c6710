// fendro-cli tests. verify: broken sets named part by part, checksum files of other tools.
#include "CliHarness.h"

namespace fendro::cli_test {
namespace {

// One way to spoil a freshly split set, with what verify and join must then say. change gets the
// path of the source, to which it adds the suffix of the part or checksum file it alters.
// verifyFirst is compared as a prefix of stdout and warning as a substring of stderr, so an empty
// one matches whatever was printed.
struct BrokenSet {
  std::string label;
  std::function<void(const std::string& base)> change;
  std::string verifyFirst;  // verify's first lines: the bad parts
  std::string joinError;    // join's message after "fendro-cli: ", "@" for the set's base
  std::string warning;      // a part of stderr's warning of a bad line; empty: none
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter, so it
// must stay in the namespace of BrokenSet. Without it a case would be shown as raw bytes.
void PrintTo(const BrokenSet& c, std::ostream* os) {
  *os << c.label;
}

class CliBrokenSet : public CliTest, public ::testing::WithParamInterface<BrokenSet> {};

// Splits, breaks the set, then runs verify, a checked join and an unchecked one over the same
// broken set. The order matters: the checked join must leave "out" empty before the last join is
// allowed to write there.
TEST_P(CliBrokenSet, VerifyNamesThePartAndTheJoinStopsAtIt) {
  const BrokenSet& c = GetParam();
  // At 1 KiB a part this makes four: .001 to .003 of 1024 bytes and .004 of 5. The offsets and
  // names in the cases below count on that.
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
  // Each search starts again at the front, so the loop ends only if the source path itself holds
  // no "@".
  for (std::size_t at; (at = expected.find('@')) != std::string::npos;)
    expected.replace(at, 1, source);
  EXPECT_EQ(join.status, 1);
  EXPECT_EQ(join.out, "");
  // The newline is part of the match, so the message must end there, with nothing appended.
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
      // Test names may not hold blanks, so "one byte changed" becomes "one_byte_changed". Two
      // labels must not become equal this way, as GoogleTest rejects duplicate names.
      std::string name;
      for (const char c : i.param.label)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// CRC-32 as SFV files use it, bit by bit with the reflected polynomial. An empty input gives 0.
std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    // The cast keeps a byte of 0x80 or above from being sign-extended into the upper 24 bits.
    crc ^= static_cast<unsigned char>(c);
    // 0u - (crc & 1u) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

TEST_F(CliTest, ChecksumFilesOfOtherToolsAreChecked) {
  const std::string source = MakeFile("x.bin", 3 * 1024 + 5);
  // Split without a checksum file, so the only digests to check against are those each form makes.
  ASSERT_EQ(RunCli({"split", source, "-s", "1", "--no-checksum-file"}).status, 0);
  const std::vector<std::string> parts = {"x.bin.001", "x.bin.002", "x.bin.003", "x.bin.004"};
  // Runs in the set's directory, so the tool lists bare part names; its stdout becomes the
  // checksum file.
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
           // Eight digits and the terminating null; %08X keeps leading zeros.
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
    // The same flip again restores the part: the next form is made from these files and must first
    // verify as good.
    FlipBit(Path("x.bin.002"), 10);
    // Removed so that the next form is the only checksum file beside the parts.
    fs::remove(Path(file));
  }
}

}  // namespace
}  // namespace fendro::cli_test
