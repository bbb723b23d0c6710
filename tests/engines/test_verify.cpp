// TVerifier: each state a part can be in, the checksum file damaged or cut short, the
// other tools' forms, progress, and an abort from the message pump.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "Files.h"
#include "Gui.h"
#include "MChecksumFile.h"
#include "MVerify.h"
#include "Path.h"
#include "test_support.h"

#ifndef _WIN32
#include <sys/stat.h>

#include "SystemCalls.h"
#include "fake_system_calls.h"
#endif

namespace fendro::test {
namespace {

#ifndef _WIN32
// Reads made by threads other than the test's wait until Release.
class HeldWorkerReads : public SystemCalls {
 public:
  // Opens the gate for good: released_ is never set back, so reads that come later pass straight
  // through. The flag changes under the mutex, so a worker between its check and its wait cannot
  // miss the notification, which goes out after the lock is dropped.
  void Release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }
  ssize_t Read(int fd, void* buffer, std::size_t count) override {
    // Both read calls are held, so a worker stops at its first read whether it reads sequentially
    // or at an offset.
    Hold();
    return SystemCalls::Read(fd, buffer, count);
  }
  ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset) override {
    Hold();
    return SystemCalls::ReadAt(fd, buffer, count, offset);
  }

 private:
  // Lets the owner thread through at once and parks any other thread until Release. The owner must
  // not wait here: it is the thread that pumps messages and so the one that calls Release, and
  // holding it would deadlock the test.
  void Hold() {
    if (std::this_thread::get_id() == owner_)
      return;
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wakeups and also a thread that arrives after Release, which
    // then does not wait at all.
    changed_.wait(lock, [&] { return released_; });
  }

  // Taken when the object is constructed, so the object must be created on the thread whose reads
  // are to stay free.
  const std::thread::id owner_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
};
#endif

std::string Str(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

// Three parts of equal size and a shorter last one, 10234 bytes in all. The progress test expects
// exactly that total, and the size cases rely on 3000 as the common size and on 1234 being
// smaller.
const std::vector<std::size_t> kSizes = {3000, 3000, 3000, 1234};

class Verify : public EngineTest {
 protected:
  // Fills the parts with seeds 10 to 13, so equal sizes still have different contents, and writes
  // them as a set. No checksum file is written here; each test adds the one it needs.
  Verify() {
    for (std::size_t i = 0; i < kSizes.size(); ++i)
      parts.push_back(RandomBytes(kSizes[i], static_cast<std::uint32_t>(10 + i)));
    WriteSet(base, parts);
  }

  // The checksum file of the set as written, in the given kind.
  std::string ListText(TDigestKind kind) const {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      // Pads the number to three digits: i = 0 gives "001" and i = 9 gives "010". This holds up to
      // part 99.
      const std::string name = "m v.bin." + std::string(i < 9 ? "00" : "0") + std::to_string(i + 1);
      const std::string digest = DigestOf(kind, Str(parts[i]));
      // CRC32 lines put the name before the digest and end in CR LF, the .sfv layout. The other
      // kinds go through FormatChecksumLine, which takes the digest first.
      text += kind == dkCrc32 ? name + " " + digest + "\r\n" : FormatChecksumLine(digest, name);
    }
    return text;
  }

  // "NAME:STATE" of each part, in the order the result gives them.
  std::vector<std::string> States() const {
    std::vector<std::string> states;
    for (const TPartCheck& p : verifier.Parts)
      states.push_back(p.Name.substr(p.Name.rfind('.') + 1) + ":" +
                       std::string(PartStateText(p.State)));
    return states;
  }

  // Declared before parts and verifier, and so initialised before them; the constructor body needs
  // base and parts ready when it calls WriteSet.
  const std::string base = dir / "m v.bin";
  std::vector<Bytes> parts;
  TVerifier verifier;
};

// One way to spoil a set that starts out correct. The change callback may alter the files on disk
// through base, or the checksum text through list, because the test writes the list only after the
// callback has run.
struct StateCase {
  std::string label;
  std::function<void(const std::string& base, std::string& list)> change;
  std::vector<std::string> states;  // bad first, then good, each in part order
  // Line numbers in the checksum file count from 1, in file order.
  std::vector<std::int32_t> badLines;
};

void PrintTo(const StateCase& c, std::ostream* os) {
  *os << c.label;
}

class VerifyStates : public Verify, public ::testing::WithParamInterface<StateCase> {};

// Builds a good list, lets the case spoil files or text, writes the list and only then names the
// set, so that the verifier sees the finished damage. Damage to a part is not a failed run: the
// result is rrDone in each case, and the states carry the bad news.
TEST_P(VerifyStates, NamesEachBadPart) {
  std::string list = ListText(dkSha256);
  GetParam().change(base, list);
  WriteFile(base + ".sha256", TextBytes(list));
  verifier.Workers = 2;
  verifier.SetFileName(base + ".001");
  // The checksum file is already chosen when SetFileName returns, before Verify runs.
  EXPECT_EQ(verifier.Checksums.Path, base + ".sha256");
  verifier.Verify();
  EXPECT_EQ(verifier.Outcome.Result, rrDone) << verifier.Outcome.Message;
  EXPECT_EQ(States(), GetParam().states);
  std::vector<std::int32_t> lines;
  for (const TChecksumLineError& e : verifier.Checksums.Errors)
    lines.push_back(e.Line);
  EXPECT_EQ(lines, GetParam().badLines);
  // The label decides what is expected, so exactly the undamaged case may be called "good". The
  // last case shows why the states alone are not enough: its four parts are OK, yet AllGood must
  // be false because two lines of the list are in error.
  const bool good = GetParam().label == "good";
  EXPECT_EQ(verifier.AllGood(), good);
  // A find result of 0 means that the message starts with this text. Comparing with good also
  // checks that no other case claims it.
  EXPECT_EQ(verifier.Outcome.Message.find("All 4 parts good") == 0, good)
      << verifier.Outcome.Message;
}

// Flips the lowest bit of one byte and keeps the size, so the digest is what gives the part away.
// A second call at the same offset restores the file, which a later test uses. An offset past the
// end throws from at().
void Poke(const std::string& path, std::size_t at) {
  Bytes data = ReadFile(path);
  data.at(at) ^= 1;
  WriteFile(path, data);
}

// Keeps the first size bytes. A size beyond the file's length would pad it with zero bytes instead
// of cutting it.
void Cut(const std::string& path, std::size_t size) {
  Bytes data = ReadFile(path);
  data.resize(size);
  WriteFile(path, data);
}

// Each case gives label, change, expected states and expected bad lines. In the states the bad
// parts come before the good ones, each group in part order, so damaging 003 moves it ahead of
// 001.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyStates,
    ::testing::Values(StateCase{"good",
                                [](const std::string&, std::string&) {},
                                {"001:OK", "002:OK", "003:OK", "004:OK"},
                                {}},
                      StateCase{"one byte changed",
                                [](const std::string& b, std::string&) { Poke(b + ".003", 2999); },
                                {"003:DAMAGED", "001:OK", "002:OK", "004:OK"},
                                {}},
                      StateCase{"missing",
                                [](const std::string& b, std::string&) { DeleteFile(b + ".002"); },
                                {"002:MISSING", "001:OK", "003:OK", "004:OK"},
                                {}},
                      StateCase{"missing last",
                                [](const std::string& b, std::string&) { DeleteFile(b + ".004"); },
                                {"004:MISSING", "001:OK", "002:OK", "003:OK"},
                                {}},
                      StateCase{"first truncated",
                                [](const std::string& b, std::string&) { Cut(b + ".001", 2048); },
                                {"001:WRONG SIZE", "002:OK", "003:OK", "004:OK"},
                                {}},
                      StateCase{"last too long",
                                [](const std::string& b, std::string&) {
                                  // One byte more than the 3000 of the parts before it. The random
                                  // bytes do not match the listed digest either, yet the expected
                                  // state is WRONG SIZE, so the size takes precedence over the
                                  // digest.
                                  WriteFile(b + ".004", RandomBytes(3001, 1));
                                },
                                {"004:WRONG SIZE", "001:OK", "002:OK", "003:OK"},
                                {}},
                      StateCase{"last emptied",
                                [](const std::string& b, std::string&) { Cut(b + ".004", 0); },
                                {"004:WRONG SIZE", "001:OK", "002:OK", "003:OK"},
                                {}},
                      StateCase{
                          "unlisted extra parts",
                          [](const std::string& b, std::string&) {
                            // A part that continues the numbering but has no line in the list is
                            // reported as UNLISTED, not ignored.
                            WriteFile(b + ".005", TextBytes("stale"));
                            // Four digits make this another file than ".002", though both carry
                            // the number 2. It is reported under its own name and must not disturb
                            // the verdict on the listed part.
                            WriteFile(b + ".0002", TextBytes("foreign"));
                            // Too few digits for a part name, so the expected states do not
                            // mention this file at all.
                            WriteFile(b + ".01", TextBytes("two digits: not of the set"));
                          },
                          {"005:UNLISTED", "0002:UNLISTED", "001:OK", "002:OK", "003:OK", "004:OK"},
                          {}},
                      StateCase{"digest in the list damaged",
                                [](const std::string&, std::string& l) {
                                  // Swaps one hex digit for another: 'a' becomes 'b' and anything
                                  // else becomes 'a'. The character is thus sure to change while
                                  // the line stays readable, so the part is DAMAGED and no line
                                  // error is expected.
                                  l[5] = l[5] == 'a' ? 'b' : 'a';
                                },
                                {"001:DAMAGED", "002:OK", "003:OK", "004:OK"},
                                {}},
                      StateCase{
                          "line of the list unreadable",
                          [](const std::string&, std::string& l) { l[l.find('\n') + 3] = 'x'; },
                          {"002:UNLISTED", "001:OK", "003:OK", "004:OK"},
                          {2}},
                      StateCase{"list cut inside its third line",
                                [](const std::string&, std::string& l) {
                                  l.resize(l.find('\n', l.find('\n') + 1) + 20);
                                },
                                {"003:UNLISTED", "004:UNLISTED", "001:OK", "002:OK"},
                                {3}},
                      StateCase{"part neither listed nor present",
                                [](const std::string& b, std::string& l) {
                                  // With both the file and its line gone, only the gap between 002
                                  // and 004 tells that part 003 ever existed.
                                  DeleteFile(b + ".003");
                                  // The start of the third line, one past the second line break.
                                  // The erase below takes that line with its own line break, so
                                  // the remaining lines stay intact.
                                  const std::size_t third = l.find('\n', l.find('\n') + 1) + 1;
                                  l.erase(third, l.find('\n', third) + 1 - third);
                                },
                                {"003:MISSING", "001:OK", "002:OK", "004:OK"},
                                {}},
                      StateCase{"list claims a part far past the set",
                                [](const std::string&, std::string& l) {
                                  // With a higher number listed, part 004 is no longer the last
                                  // one, and its 1234 bytes against 3000 become a WRONG SIZE. The
                                  // gap is reported by its first number, 005, and by the listed
                                  // part itself, not by some two billion entries.
                                  l += FormatChecksumLine(std::string(64, '0'),
                                                          "m v.bin.2000000000");
                                },
                                {"004:WRONG SIZE", "005:MISSING", "2000000000:MISSING", "001:OK",
                                 "002:OK", "003:OK"},
                                {}},
                      StateCase{"list names a foreign file and a part twice",
                                [](const std::string&, std::string& l) {
                                  l += FormatChecksumLine(std::string(64, '0'), "../../etc/passwd");
                                  l += l.substr(0, l.find('\n') + 1);
                                },
                                {"001:OK", "002:OK", "003:OK", "004:OK"},
                                {5, 6}}),
    [](const auto& i) { return CaseName(i.index, i.param.label); });

// Adds one checksum file after another beside the same set, and names the set again after each so
// that the choice is made anew: .sfv alone, then .md5 over .sfv, then .sha256 over both.
TEST_F(Verify, OtherToolsFormsAndTheSha256FileFirst) {
  WriteFile(base + ".sfv", TextBytes(ListText(dkCrc32)));
  verifier.SetFileName(base + ".001");
  EXPECT_EQ(verifier.Checksums.Kind, dkCrc32);
  verifier.Verify();
  EXPECT_TRUE(verifier.AllGood()) << verifier.Outcome.Message;

  WriteFile(base + ".md5", TextBytes(ListText(dkMd5)));
  // Damages part 002 after the MD5 list was computed from the undamaged bytes in memory. The same
  // call further down undoes it.
  Poke(base + ".002", 0);
  verifier.SetFileName(base + ".001");
  EXPECT_EQ(verifier.Checksums.Path, base + ".md5");
  verifier.Verify();
  EXPECT_EQ(States(), (std::vector<std::string>{"002:DAMAGED", "001:OK", "003:OK", "004:OK"}));

  // The checksum file named directly; a .sha256 beside it wins at the first part.
  Poke(base + ".002", 0);
  // Builds the tagged form, "SHA256 (name) = digest". The fixed "00" before the number is enough
  // for sets of up to nine parts.
  std::string tagged;
  for (std::size_t i = 0; i < parts.size(); ++i)
    tagged += "SHA256 (m v.bin.00" + std::to_string(i + 1) +
              ") = " + DigestOf(dkSha256, Str(parts[i])) + "\n";
  WriteFile(base + ".sha256", TextBytes(tagged));
  // Naming the checksum file itself must find the parts just as naming the first part does.
  verifier.SetFileName(base + ".sha256");
  verifier.Verify();
  EXPECT_TRUE(verifier.AllGood()) << verifier.Outcome.Message;
  verifier.SetFileName(base + ".001");
  EXPECT_EQ(verifier.Checksums.Path, base + ".sha256");
}

// Written through a UTF-8 path on every system (the test helpers take the ANSI one on Windows).
void WriteUtf8(const std::string& path, const Bytes& data) {
  // A path built from char8_t text is taken as UTF-8 on every platform; built from a plain
  // std::string it would go through the ANSI code page on Windows.
  std::ofstream out(std::filesystem::path(std::u8string(path.begin(), path.end())),
                    std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // A fatal assertion needs a function returning void, and it leaves only this helper: the calling
  // test carries on with the failure recorded.
  ASSERT_TRUE(out) << path;
}

// A name no ANSI code page holds reaches Windows only as a wide path: the directory listing,
// the parts, the checksum file and its replacement must all go through one.
TEST_F(EngineTest, VerifiesASetNamedOutsideTheAnsiCodePage) {
  // Besides letters of several scripts the name holds a space and a four-byte UTF-8 sequence,
  // which needs a surrogate pair in UTF-16.
  const std::string name = "\xCE\xA9\xCE\xBC\xE6\x97\xA5 \xF0\x9F\x98\x80.bin";
  ASSERT_TRUE(CreateDir(dir / "\xE6\x97\xA5"));
  const std::string base = dir / ("\xE6\x97\xA5" + std::string(1, kPathDelim) + name);
  std::vector<Bytes> parts = {RandomBytes(2000, 1), RandomBytes(2000, 2), RandomBytes(700, 3)};
  std::vector<TChecksumEntry> entries;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string part = PartName(base, static_cast<int>(i + 1));
    WriteUtf8(part, parts[i]);
    entries.push_back({ExtractFileName(part), DigestOf(dkSha256, Str(parts[i])), 0});
  }
  // The list must already exist, so that SaveChecksumFile has to replace a file under this name
  // and not merely create one.
  WriteUtf8(base + ".sha256", TextBytes("an older list"));
  SaveChecksumFile(base + ".sha256", FormatChecksumFile(entries));
  // Changed only after the entries took their digests, so the list describes the original bytes
  // and the rewritten part 2 no longer matches it.
  parts[1][5] ^= 1;
  WriteUtf8(PartName(base, 2), parts[1]);
  WriteUtf8(PartName(base, 4), TextBytes("not listed"));

  TVerifier verifier;
  verifier.Workers = 2;
  verifier.SetFileName(PartName(base, 1));
  EXPECT_EQ(verifier.Checksums.Path, base + ".sha256");
  verifier.Verify();
  EXPECT_EQ(verifier.Outcome.Result, rrDone) << verifier.Outcome.Message;
  std::vector<std::string> states;
  for (const TPartCheck& p : verifier.Parts)
    states.push_back(p.Name + ":" + std::string(PartStateText(p.State)));
  EXPECT_EQ(states, (std::vector<std::string>{name + ".002:DAMAGED", name + ".004:UNLISTED",
                                              name + ".001:OK", name + ".003:OK"}));
}

// The parts go to the workers a slice at a time: each digest must still be ruled on as the
// one of its own part, across every slice, with listed parts missing among them.
TEST_F(EngineTest, EveryPartOfAManySliceSetIsRuledOnByItsOwnDigest) {
  // Writes 3000 parts of 16 bytes, each from its own seed, so that a digest credited to the wrong
  // part cannot match by chance.
  const std::string base = dir / "many.bin";
  constexpr int kParts = 3000;
  std::vector<Bytes> parts;
  for (int i = 0; i < kParts; ++i)
    parts.push_back(RandomBytes(16, static_cast<std::uint32_t>(1000 + i)));
  WriteSet(base, parts);
  std::vector<TChecksumEntry> entries;
  for (int i = 0; i < kParts; ++i)
    entries.push_back({ExtractFileName(PartName(base, i + 1)),
                       DigestOf(dkSha256, Str(parts[static_cast<std::size_t>(i)])), 0});
  SaveChecksumFile(base + ".sha256", FormatChecksumFile(entries));
  // The bad parts lie near the start, close around 1024 and 2048, and at the very end, with the
  // missing ones next to damaged ones. A result shifted by one place would therefore mark the
  // wrong numbers.
  const std::vector<int> damaged = {2, 1024, 1025, 2047, 2048, 2049, kParts};
  const std::vector<int> missing = {1023, 2050};
  for (const int n : damaged) {
    // A reference into parts: the digests in the list were taken before this, so changing the
    // bytes here does not change what the list expects.
    Bytes& part = parts[static_cast<std::size_t>(n - 1)];
    part[3] ^= 1;
    WriteFile(PartName(base, n), part);
  }
  for (const int n : missing)
    ASSERT_TRUE(DeleteFile(PartName(base, n)));
  TVerifier verifier;
  verifier.Workers = 3;
  verifier.SetFileName(PartName(base, 1));
  verifier.Verify();
  ASSERT_EQ(verifier.Outcome.Result, rrDone) << verifier.Outcome.Message;
  // Missing parts keep their entry, so the count equals the number listed and not the number of
  // files found.
  ASSERT_EQ(verifier.Parts.size(), static_cast<std::size_t>(kParts));
  std::vector<std::pair<std::int32_t, std::string>> bad;
  for (const TPartCheck& p : verifier.Parts) {
    if (p.State != psGood)
      bad.emplace_back(p.Number, std::string(PartStateText(p.State)));
  }
  // Damaged and missing parts come back in one sequence ordered by number, not grouped by state.
  EXPECT_EQ(bad, (std::vector<std::pair<std::int32_t, std::string>>{{2, "DAMAGED"},
                                                                    {1023, "MISSING"},
                                                                    {1024, "DAMAGED"},
                                                                    {1025, "DAMAGED"},
                                                                    {2047, "DAMAGED"},
                                                                    {2048, "DAMAGED"},
                                                                    {2049, "DAMAGED"},
                                                                    {2050, "MISSING"},
                                                                    {kParts, "DAMAGED"}}));
}

// Failure here means that nothing could be checked, unlike a damaged part, which still gives
// rrDone. Verify may be called with no checksum file found and then reports rrFailed.
TEST_F(Verify, NoUsableChecksumFileFailsTheRun) {
  verifier.SetFileName(base + ".001");
  EXPECT_FALSE(verifier.Checksums.Found());
  verifier.Verify();
  EXPECT_EQ(verifier.Outcome.Result, rrFailed);
  EXPECT_FALSE(verifier.AllGood());

  // An empty file, an unreadable line, and a well-formed line about another set: none of them says
  // anything about these parts.
  for (const std::string& text : {std::string(), std::string("garbage\n"),
                                  FormatChecksumLine(std::string(64, 'a'), "other.001")}) {
    WriteFile(base + ".sha256", TextBytes(text));
    // Named again on each pass so that the rewritten checksum file is taken up.
    verifier.SetFileName(base + ".001");
    verifier.Verify();
    EXPECT_EQ(verifier.Outcome.Result, rrFailed) << text;
    EXPECT_NE(verifier.Outcome.Message.find("m v.bin.sha256"), std::string::npos);
    EXPECT_TRUE(verifier.Parts.empty());
    EXPECT_FALSE(verifier.AllGood());
  }

  // The list about another set, written by the last pass of the loop, still lies beside the parts;
  // starting from the second part must fail as well.
  verifier.SetFileName(base + ".002");
  verifier.Verify();
  EXPECT_EQ(verifier.Outcome.Result, rrFailed);
}

#ifndef _WIN32
// The workers hash the listed parts while the directory is read. Here the first read of one
// part puts another file of the same bytes in its place, and the directory is read only then:
// the digest, though it matches, is of a file the scan never saw.
class ReplacedWhileHashed : public SystemCalls {
 public:
  ReplacedWhileHashed(std::string part, std::string replacement)
      : part_(std::move(part)), replacement_(std::move(replacement)) {}
  // Open and OpenIn both report to Opened, so the part is recognised whichever way a worker opens
  // it.
  int Open(const char* path, int flags, mode_t mode) override {
    return Opened(SystemCalls::Open(path, flags, mode), path);
  }
  int OpenIn(int directory, const std::string& directoryPath, const char* name, int flags,
             mode_t mode) override {
    return Opened(SystemCalls::OpenIn(directory, directoryPath, name, flags, mode),
                  directoryPath + name);
  }
  ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset) override {
    {
      std::lock_guard lock(mutex_);
      // Acts once, at the first positioned read of the part. The rename changes only what the name
      // points to: the open descriptor still reads the old file, so the digest is complete and
      // correct, but for a file no longer in the set.
      if (fd == fd_ && !replaced_) {
        std::filesystem::rename(replacement_, part_);
        replaced_ = true;
        changed_.notify_all();
      }
    }
    return SystemCalls::ReadAt(fd, buffer, count, offset);
  }
  // Holds the directory scan until the swap has happened, so the scan is sure to see the new file.
  // The wait gives up the mutex while it sleeps, which lets the worker in ReadAt take it.
  int ListDirectory(const char* path, const DirectoryVisitor& visit) override {
    {
      std::unique_lock lock(mutex_);
      // A fail-safe only: the part is read as soon as a worker gets to it.
      if (!changed_.wait_for(lock, std::chrono::minutes(1), [&] { return replaced_; }))
        ADD_FAILURE() << "no worker read " << part_ << " before the directory was read";
    }
    // Called after the lock is released, since workers opening or reading other files need the
    // same mutex while the listing runs.
    return SystemCalls::ListDirectory(path, visit);
  }

 private:
  // Remembers the descriptor of the part and passes every result through unchanged. A failed open
  // stores -1, which matches no real descriptor, and nothing is recorded after the swap.
  int Opened(int fd, const std::string& path) {
    std::lock_guard lock(mutex_);
    if (path == part_ && !replaced_)
      fd_ = fd;
    return fd;
  }

  const std::string part_;
  const std::string replacement_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int fd_ = -1;
  bool replaced_ = false;
};

TEST_F(Verify, ADigestOfAnotherFileThanTheScanFoundIsNoVerdict) {
  WriteFile(base + ".sha256", TextBytes(ListText(dkSha256)));
  // The same bytes as part 2 in a different file, so neither size nor digest can tell them apart;
  // only the identity of the file can.
  WriteFile(base + ".new", parts[1]);
  verifier.Workers = 2;
  verifier.SetFileName(base + ".001");
  ReplacedWhileHashed calls(base + ".002", base + ".new");
  {
    // The inner scope ends the interception before the results are checked. SetFileName ran before
    // it, so only the work of Verify is intercepted.
    ScopedCalls installed(calls);
    verifier.Verify();
  }
  EXPECT_EQ(verifier.Outcome.Result, rrDone) << verifier.Outcome.Message;
  EXPECT_EQ(States(), (std::vector<std::string>{"002:UNREADABLE", "001:OK", "003:OK", "004:OK"}));
  // Stops the test before front() is called on an empty vector, which would be undefined
  // behaviour.
  ASSERT_FALSE(verifier.Parts.empty());
  EXPECT_EQ(verifier.Parts.front().Detail, "replaced by another file while it was checked");
  EXPECT_FALSE(verifier.AllGood());
}
#endif

#ifndef _WIN32
// Counts the opens of one path, from whatever thread.
class CountedOpens : public SystemCalls {
 public:
  explicit CountedOpens(std::string path) : path_(std::move(path)) {}
  int Open(const char* path, int flags, mode_t mode) override {
    Count(path);
    return SystemCalls::Open(path, flags, mode);
  }
  // The directory path and the name are joined as they come, so a match depends on directoryPath
  // ending in its delimiter.
  int OpenIn(int directory, const std::string& directoryPath, const char* name, int flags,
             mode_t mode) override {
    Count(directoryPath + name);
    return SystemCalls::OpenIn(directory, directoryPath, name, flags, mode);
  }
  int Opens() const { return opens_.load(); }

 private:
  void Count(const std::string& path) {
    if (path == path_)
      ++opens_;
  }
  const std::string path_;
  // Atomic because several workers may open files at once; no lock is needed for a lone counter.
  std::atomic<int> opens_{0};
};

// The workers start on the listed parts before the scan has looked at them: what stands under
// a part's name and is no regular file (a FIFO here, a device elsewhere) is never opened.
TEST_F(Verify, WhatIsNoRegularFileIsNeverOpened) {
  WriteFile(base + ".sha256", TextBytes(ListText(dkSha256)));
  std::filesystem::remove(base + ".002");
  // The regular part is removed first because mkfifo fails on an existing name. A blocking open of
  // a FIFO for reading waits until a writer appears, and none ever does here, so a worker that
  // tried could hang the run.
  ASSERT_EQ(::mkfifo((base + ".002").c_str(), 0600), 0);
  verifier.Workers = 2;
  verifier.SetFileName(base + ".001");
  CountedOpens calls(base + ".002");
  {
    ScopedCalls installed(calls);
    verifier.Verify();
  }
  EXPECT_EQ(verifier.Outcome.Result, rrDone) << verifier.Outcome.Message;
  // What is not a regular file counts as no part at all, hence MISSING and not UNREADABLE.
  EXPECT_EQ(States(), (std::vector<std::string>{"002:MISSING", "001:OK", "003:OK", "004:OK"}));
  EXPECT_EQ(calls.Opens(), 0);
}
#endif

TEST_F(Verify, ProgressAndAbortFromTheMessagePump) {
  WriteFile(base + ".sha256", TextBytes(ListText(dkSha256)));
  std::vector<std::string> progress;
  verifier.OnProgress = [&](const std::string& path) { progress.push_back(path); };
  verifier.SetFileName(base + ".001");
  verifier.Verify();
  ASSERT_TRUE(verifier.AllGood());
  // The total of the set: 3 x 3000 + 1234 = 10234. Done equals total only when every part was read
  // to its end.
  EXPECT_EQ(verifier.Progress.BytesDone, 10234);
  EXPECT_EQ(verifier.Progress.BytesTotal, 10234);
  EXPECT_EQ(verifier.Progress.PartCount, 4);
  EXPECT_EQ(progress,
            (std::vector<std::string>{base + ".001", base + ".002", base + ".003", base + ".004"}));

  // Large parts, so that the abort lands while the workers are busy.
  std::vector<Bytes> big(6, RandomBytes(4 * 1024 * 1024, 9));
  // Overwrites the small set with six equal parts of 4 MiB. Since their contents are the same, the
  // digest of the first serves for every line of the list.
  WriteSet(base, big);
  std::string list;
  for (int i = 1; i <= 6; ++i)
    list += FormatChecksumLine(DigestOf(dkSha256, Str(big[0])), "m v.bin.00" + std::to_string(i));
  WriteFile(base + ".sha256", TextBytes(list));
  int passes = 0;
#ifndef _WIN32
  // The worker's reads wait until the abort, so that it lands while the worker is busy
  // however the threads are scheduled.
  HeldWorkerReads held;
  // Declared after held, so it is destroyed first and the hooks never refer to a dead object. The
  // files were written before this point, and held was created on this thread, whose own reads
  // stay free.
  ScopedCalls installed(held);
#endif
  // Runs on the thread that waits for the workers. Aborted is set before the reads are released,
  // so the worker cannot get ahead of the abort.
  SetProcessMessagesHook([&] {
    if (++passes == 1) {
      verifier.Aborted = true;
#ifndef _WIN32
      held.Release();
#endif
    }
  });
  verifier.Workers = 1;
  verifier.SetFileName(base + ".001");
  verifier.Verify();
  // A single pass means that the verifier did not go back to pumping messages once the abort was
  // set.
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(verifier.Outcome.Result, rrAborted);
  EXPECT_TRUE(verifier.Aborted);
  EXPECT_FALSE(verifier.AllGood());
#ifndef _WIN32
  // Compared only where the reads were held until the abort; elsewhere the worker's progress at
  // that moment depends on scheduling.
  EXPECT_LT(verifier.Progress.BytesDone, verifier.Progress.BytesTotal);
#endif
}

}  // namespace
}  // namespace fendro::test
