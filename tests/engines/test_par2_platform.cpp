// The system calls beneath the PAR2 workers, on each system's own side: a file filled at
// offsets in any order, and a hash state copied to go on two ways from shared leading bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "PositionalFile.h"
#include "SystemHash.h"
#include "test_support.h"

namespace fendro::test {
namespace {

std::string Hex(const unsigned char* bytes, std::size_t n) {
  std::string hex;
  for (std::size_t i = 0; i < n; ++i) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    hex += two;
  }
  return hex;
}

std::string Finish(TSystemHash& hash) {
  unsigned char out[TSystemHash::kMaxSize];
  const std::size_t n = hash.Final(out);
  return Hex(out, n);
}

void Feed(TSystemHash& hash, const std::string& text) {
  hash.Update(text.data(), text.size());
}

struct HashCase {
  THashAlgorithm Algorithm;
  const char* Abc;     // of "abc"
  const char* Abcdef;  // of "abcdef"
  const char* Abcghi;  // of "abcghi"
};

// The copy takes the source's state and drops its own; after it the two go on apart; a
// finished hash starts over.
TEST(Par2Platform, HashCopyGoesOnApart) {
  for (const HashCase& c : {
           HashCase{THashAlgorithm::Md5, "900150983cd24fb0d6963f7d28e17f72",
                    "e80b5017098950fc58aad83c8c14978e", "db72a513d323ae10ebcea8892c566f3f"},
           HashCase{THashAlgorithm::Sha256,
                    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
                    "bef57ec7f53a6d40beb640a780a639c83bc29ac8a9816f1fc6c5c6dcd93c4721",
                    "88e62cc629dd01b00e848312fb079c80f82673dc29cdde22f155e71f60d72cb0"},
       }) {
    SCOPED_TRACE(c.Abc);
    TSystemHash source(c.Algorithm);
    TSystemHash copy(c.Algorithm);
    Feed(copy, "bytes the copy drops");
    Feed(source, "abc");
    copy.CopyFrom(source);
    Feed(source, "def");
    Feed(copy, "ghi");
    EXPECT_EQ(Finish(copy), c.Abcghi);
    EXPECT_EQ(Finish(source), c.Abcdef);
    Feed(source, "abc");
    EXPECT_EQ(Finish(source), c.Abc);
    copy.CopyFrom(source);  // a fresh state copies as one
    Feed(copy, "abc");
    EXPECT_EQ(Finish(copy), c.Abc);
  }
}

// Blocks written out of order land at their offsets, the gap between them reads as zeros,
// and the sync succeeds; a file that is not there is not made.
TEST(Par2Platform, WritesAtOffsetsInAnyOrder) {
  TempDir dir;
  const std::string path = dir / "out.tmp";
  WriteFile(path, {});
  const Bytes head = RandomBytes(4096, 3);
  const Bytes tail = RandomBytes(5000, 4);
  constexpr std::int64_t kTailAt = (std::int64_t{1} << 20) + 3;
  {
    TPositionalFile out;
    ASSERT_EQ(out.OpenWrite(path), 0) << out.ErrorText();
    ASSERT_EQ(out.WriteAt(tail.data(), tail.size(), kTailAt), 0) << out.ErrorText();
    ASSERT_EQ(out.WriteAt(head.data(), head.size(), 0), 0) << out.ErrorText();
    ASSERT_EQ(out.WriteAt(head.data(), 10, 100), 0) << out.ErrorText();  // over what is there
    EXPECT_EQ(out.Sync(), 0) << out.ErrorText();
  }
  Bytes want(static_cast<std::size_t>(kTailAt) + tail.size());
  std::copy(head.begin(), head.end(), want.begin());
  std::copy(head.begin(), head.begin() + 10, want.begin() + 100);
  std::copy(tail.begin(), tail.end(), want.begin() + kTailAt);
  EXPECT_EQ(ReadFile(path), want);

  TPositionalFile missing;
  EXPECT_NE(missing.OpenWrite(dir / "missing.tmp"), 0);
  EXPECT_FALSE(Exists(dir / "missing.tmp"));
}

}  // namespace
}  // namespace fendro::test
