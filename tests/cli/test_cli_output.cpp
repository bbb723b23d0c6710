// fendro-cli tests. What reaches stdout and stderr: a failed write to stdout, the progress line.
#include <regex>

#include "CliHarness.h"

namespace fendro::cli_test {
namespace {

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
       "100% \xC2\xB7 3.0 MiB of 3.0 MiB",
       dot + "part 3 of 3",
       ""},
      {{"join", source + ".001", "-o", Path("out"), "--progress"},
       Path("out") + "/p.bin\n",
       "100% \xC2\xB7 3.0 MiB of 3.0 MiB",
       dot + "part 3 of 3",
       checked},
      {{"checksum", source + ".001", "--progress"},
       "",
       "100% \xC2\xB7 3.0 MiB of 3.0 MiB",
       dot + "part 3 of 3",
       ""},
      {{"checksum", source, "-q", "--progress"},
       "",
       "100% \xC2\xB7 3.0 MiB of 3.0 MiB",
       "",
       ""},  // no part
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
    // Every state, the first one too, begins with the share done.
    for (std::size_t at = r.err.find('\r'); at != std::string::npos;
         at = r.err.find('\r', at + 1)) {
      const std::string state = r.err.substr(at + 1, r.err.find_first_of("\r\n", at + 1) - at - 1);
      EXPECT_TRUE(std::regex_search(state, std::regex("^[0-9]{1,3}% \xC2\xB7 ")))
          << shown << ": " << state;
    }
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

}  // namespace
}  // namespace fendro::cli_test
