// Presets, size texts with units, the size for N parts, and the set described before a split.
#ifndef _WIN32
#include <linux/magic.h>
#endif

#include <set>

#include "FileSystem.h"
#include "MPartSize.h"
#include "MSplit.h"
#include "test_support.h"

namespace fendro::test {
namespace {

// These are 64-bit so that products such as 2048 * GiB further down are worked out without
// overflowing an int.
constexpr std::int64_t KiB = 1024;
constexpr std::int64_t MiB = 1024 * KiB;
constexpr std::int64_t GiB = 1024 * MiB;

struct PresetCase {
  const char* id;
  std::int64_t capacity;  // from the medium's definition, worked out here on its own
};

// The cases are keyed by id and not by place in the preset list, so reordering the list does not
// disturb this suite.
class PresetSize : public ::testing::TestWithParam<PresetCase> {};

TEST_P(PresetSize, FollowsItsDefinition) {
  const PresetCase& c = GetParam();
  const TPreset* preset = FindPreset(c.id);
  // Asserted, not expected, because the lines below dereference the pointer.
  ASSERT_NE(preset, nullptr) << c.id;
  EXPECT_EQ(preset->CapacityBytes, c.capacity);
  // Kib is the capacity divided by 1024 and rounded down. For mail10, 10000000 / 1024 = 9765.6
  // gives 9765, which is 9999360 bytes and still fits. Rounding up would make parts the medium
  // cannot hold.
  EXPECT_EQ(preset->Kib, c.capacity / KiB);
  EXPECT_FALSE(preset->Label.empty());
  EXPECT_FALSE(preset->Source.empty());
  // The size the box receives reads back as the same size, and a split at it never writes a
  // part larger than the medium holds.
  EXPECT_EQ(ParsePartSizeText(std::to_string(preset->Kib)).Kib, preset->Kib);
  // A file ten times the capacity needs several parts, so the size checked is that of a full part
  // and not of one short file.
  EXPECT_LE(PlanSplit(10 * c.capacity, preset->Kib).PartBytes, c.capacity);
}

// Capacities are in bytes. The LL suffixes and GiB keep the arithmetic in 64 bits, which the
// larger ones need: 2295104 * 2048 is about 4.7 billion, past what an int holds.
INSTANTIATE_TEST_SUITE_P(Media, PresetSize,
                         ::testing::Values(PresetCase{"floppy", (2880 - 1 - 2 * 9 - 14) * 512},
                                           PresetCase{"mail10", 10 * 1000 * 1000},
                                           PresetCase{"mail25", 25 * 1000 * 1000},
                                           PresetCase{"cd650", 74 * 60 * 75 * 2048LL},
                                           PresetCase{"cd700", 80 * 60 * 75 * 2048LL},
                                           PresetCase{"upload2g", 2 * 1000 * 1000 * 1000LL},
                                           PresetCase{"fat32", 4 * GiB - 1},
                                           PresetCase{"dvd", 2295104 * 2048LL},
                                           PresetCase{"dvd-dl", 4171712 * 2048LL},
                                           PresetCase{"bd25", 12219392 * 2048LL}),
                         [](const auto& c) { return CaseName(c.index, c.param.id); });

TEST(Presets, FiguresGivenInWholeKilobytes) {
  // Both lose a fraction. The floppy's 2847 * 512 = 1457664 bytes are 1423.5 KiB, and fat32's 4
  // GiB - 1 falls one byte short of 4194304 KiB.
  EXPECT_EQ(FindPreset("floppy")->Kib, 1423);
  EXPECT_EQ(FindPreset("fat32")->Kib, 4194303);
  // An unknown id gives a null pointer, not a default preset, and the lookup minds upper and lower
  // case.
  EXPECT_EQ(FindPreset("nope"), nullptr);
  EXPECT_EQ(FindPreset("FAT32"), nullptr);
}

TEST(Presets, UniqueIdsSmallestFirst) {
  std::set<std::string_view> ids;
  // Starting from 0 also makes the first preset prove that its size is positive. The comparison is
  // strict, so two presets of equal size fail as well.
  std::int32_t previous = 0;
  for (const TPreset& preset : Presets()) {
    EXPECT_TRUE(ids.insert(preset.Id).second) << preset.Id;
    EXPECT_GT(preset.Kib, previous) << preset.Id;
    previous = preset.Kib;
  }
  // The same ten ids have a capacity case in the Media suite above. A new preset needs a case
  // there and a new count here.
  EXPECT_EQ(ids.size(), 10u);
}

// The id is padded and the figure is right-aligned, so both figures end in the same column
// although the ids and numbers differ in length.
TEST(Presets, ListLine) {
  EXPECT_EQ(PresetLine(*FindPreset("cd700")), "cd700       720000 KB  CD 700 MB (80 min)");
  EXPECT_EQ(PresetLine(*FindPreset("floppy")), "floppy        1423 KB  Floppy 1.44 MB");
}

struct SizeTextCase {
  const char* text;
  std::int32_t kib;   // 0: refused
  std::string error;  // the message, for refusals
};

class SizeText : public ::testing::TestWithParam<SizeTextCase> {};

// The message is compared in full, so an accepted size must leave Error empty and a reworded
// refusal must be changed here too. Ok() has to agree with a size other than 0.
TEST_P(SizeText, ParsesAsSplitDoes) {
  const SizeTextCase& c = GetParam();
  const TPartSizeResult result = ParsePartSizeText(c.text);
  EXPECT_EQ(result.Kib, c.kib);
  EXPECT_EQ(result.Error, c.error);
  EXPECT_EQ(result.Ok(), c.kib != 0);
}

// The tails shared by several refusals. The upper limit is the largest 32-bit signed integer, the
// type that holds a part size in kilobytes. The cases wrap them in std::string because two
// character arrays cannot be joined with +.
constexpr char kTooLarge[] = ": at most 2147483647 kilobytes";
constexpr char kTooSmall[] = ": at least 1 kilobyte (1024 bytes)";
constexpr char kUnits[] = " (use K, M, G, T or KB, MB, GB, TB)";

// A bare number counts units of 1024 bytes, and so do K and KiB, while KB, MB, GB and TB are
// powers of 1000 rounded down to whole KiB: 1mb is 1000000 / 1024 = 976. Hence 1KB comes to 0 and
// is refused as too small. At the top, 2199023255KB is 2147483647.5 KiB and passes, while
// 2199023256KB reaches 2147483648 and does not. Twenty digits overflow 64 bits and must still be
// reported as too large.
INSTANTIATE_TEST_SUITE_P(
    Units, SizeText,
    ::testing::Values(
        SizeTextCase{"1400", 1400, ""}, SizeTextCase{"1", 1, ""},
        SizeTextCase{"2147483647", 2147483647, ""}, SizeTextCase{"1K", 1, ""},
        SizeTextCase{"1k", 1, ""}, SizeTextCase{"1KiB", 1, ""}, SizeTextCase{"2KB", 1, ""},
        SizeTextCase{"1M", 1024, ""}, SizeTextCase{"1mb", 976, ""},
        SizeTextCase{"700M", 716800, ""}, SizeTextCase{"25MB", 24414, ""},
        SizeTextCase{"1G", 1048576, ""}, SizeTextCase{"4GB", 3906250, ""},
        SizeTextCase{"1T", 1073741824, ""}, SizeTextCase{"1TB", 976562500, ""},
        SizeTextCase{"", 0, "the part size is empty"},
        SizeTextCase{"0", 0, "invalid part size '0'" + std::string(kTooSmall)},
        SizeTextCase{"0K", 0, "invalid part size '0K'" + std::string(kTooSmall)},
        SizeTextCase{"1KB", 0, "invalid part size '1KB'" + std::string(kTooSmall)},
        SizeTextCase{"1.5G", 0, "invalid part size '1.5G': use a whole number"},
        SizeTextCase{"1,5G", 0, "invalid part size '1,5G': use a whole number"},
        SizeTextCase{"-1M", 0, "invalid part size '-1M': a size cannot be negative"},
        SizeTextCase{"10X", 0, "invalid part size '10X': unknown unit 'X'" + std::string(kUnits)},
        SizeTextCase{"10 M", 0,
                     "invalid part size '10 M': unknown unit ' M'" + std::string(kUnits)},
        SizeTextCase{"1KiBx", 0,
                     "invalid part size '1KiBx': unknown unit 'KiBx'" + std::string(kUnits)},
        SizeTextCase{"M", 0, "invalid part size 'M': not a number"},
        SizeTextCase{"+5", 0, "invalid part size '+5': not a number"},
        SizeTextCase{"2147483648", 0, "invalid part size '2147483648'" + std::string(kTooLarge)},
        SizeTextCase{"2T", 0, "invalid part size '2T'" + std::string(kTooLarge)},
        SizeTextCase{"2199023255KB", 2147483647, ""},
        SizeTextCase{"2199023256KB", 0,
                     "invalid part size '2199023256KB'" + std::string(kTooLarge)},
        SizeTextCase{"99999999999999999999K", 0,
                     "invalid part size '99999999999999999999K'" + std::string(kTooLarge)}),
    [](const auto& c) { return CaseName(c.index, c.param.text); });

// parts is the number asked for and count the number the split really makes, which can be smaller.
struct CountCase {
  std::int64_t fileSize;
  std::int64_t parts;
  std::int32_t kib;
  std::int64_t count;
};

class PartsForCount : public ::testing::TestWithParam<CountCase> {};

// The size is the file divided by N, rounded up to whole KiB. For 10 KiB in 4 parts, 2.5 becomes 3
// and the parts are 3, 3, 3 and 1 KiB. In 6 parts, 1.67 becomes 2, which already covers the file
// in 5.
TEST_P(PartsForCount, AtMostNEqualParts) {
  const CountCase& c = GetParam();
  const TPartSizeResult result = PartSizeForCount(c.fileSize, c.parts);
  ASSERT_TRUE(result.Ok()) << result.Error;
  EXPECT_EQ(result.Kib, c.kib);
  const TSplitPlan plan = PlanSplit(c.fileSize, result.Kib);
  EXPECT_EQ(plan.Count, c.count);
  EXPECT_LE(plan.Count, c.parts);
  // The full parts and the last one must add up to the file exactly, with no byte lost or counted
  // twice.
  EXPECT_EQ((plan.Count - 1) * plan.PartBytes + plan.LastBytes, c.fileSize);
  // The smallest whole KiB that stays within N parts: one less would make more.
  if (result.Kib > 1) {
    // Skipped at 1 KiB, since a size of 0 makes no valid plan to compare with.
    EXPECT_GT(PlanSplit(c.fileSize, result.Kib - 1).Count, c.parts);
  }
}

// The cases around 3 MiB show the rounding: one byte more raises the size to 1025 KiB, one byte
// less keeps 1024. An empty file still gets one part and the smallest size. The last case is the
// largest file that fits in a single part.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PartsForCount,
    ::testing::Values(CountCase{0, 1, 1, 1}, CountCase{0, 5, 1, 1}, CountCase{1, 1, 1, 1},
                      CountCase{3000000, 1, 2930, 1}, CountCase{3000000, 3, 977, 3},
                      CountCase{3 * MiB, 3, 1024, 3}, CountCase{3 * MiB + 1, 3, 1025, 3},
                      CountCase{3 * MiB - 1, 3, 1024, 3}, CountCase{10 * KiB, 4, 3, 4},
                      CountCase{10 * KiB, 6, 2, 5}, CountCase{5 * KiB, 100, 1, 5},
                      CountCase{5 * KiB + 1, 5, 2, 3}, CountCase{4 * GiB + 1, 1, 4194305, 1},
                      CountCase{2048 * GiB - 1024, 1, 2147483647, 1}));

TEST(PartsForCount, Refusals) {
  EXPECT_EQ(PartSizeForCount(100, 0).Error, "the number of parts must be at least 1");
  EXPECT_EQ(PartSizeForCount(100, -3).Error, "the number of parts must be at least 1");
  EXPECT_EQ(PartSizeForCount(-1, 2).Error, "the size of the file is not known");
  // One byte past 2048 GiB would need a part of 2147483649 KiB. Split in two, each part needs
  // about half of that, so the same file is accepted.
  EXPECT_EQ(PartSizeForCount(2048 * GiB + 1, 1).Error,
            "each part would be larger than 2147483647 kilobytes; choose more parts");
  EXPECT_TRUE(PartSizeForCount(2048 * GiB + 1, 2).Ok());
}

struct PlanCase {
  std::int64_t fileSize;
  std::int32_t kib;
  const char* text;
};

class PlanText : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanText, DescribesTheSet) {
  EXPECT_EQ(DescribePlan(PlanSplit(GetParam().fileSize, GetParam().kib)), GetParam().text);
}

// Sizes of parts are rounded down to whole KB, and those under 1 KB are given in bytes. Of 3000000
// bytes, two parts of 1433600 leave 132800, shown as 129 KB. A last part one byte short is listed
// apart as 1399 KB, so it is not taken for a full one. The total is left out when there is a
// single part, and a size of 0 or less gives the error text in place of a description.
INSTANTIATE_TEST_SUITE_P(
    Sets, PlanText,
    ::testing::Values(PlanCase{3000000, 1400,
                               "3 parts: 2 × 1400 KB and 1 × 129 KB (2.86 MiB in all)"},
                      PlanCase{3 * 1400 * KiB, 1400, "3 parts of 1400 KB (4.10 MiB in all)"},
                      PlanCase{1400 * KiB + 500, 1400,
                               "2 parts: 1 × 1400 KB and 1 × 500 bytes (1.37 MiB in all)"},
                      PlanCase{2 * 1400 * KiB - 1, 1400,
                               "2 parts: 1 × 1400 KB and 1 × 1399 KB (2.73 MiB in all)"},
                      PlanCase{2048, 1, "2 parts of 1 KB (2.00 KiB in all)"},
                      PlanCase{132800, 1400, "1 part of 129 KB"},
                      PlanCase{1400 * KiB, 1400, "1 part of 1400 KB"},
                      PlanCase{500, 1400, "1 part of 500 bytes"},
                      PlanCase{1, 1, "1 part of 1 byte"}, PlanCase{0, 1400, "1 empty part"},
                      PlanCase{5000, 0, kPartSizeTooSmall}, PlanCase{5000, -7, kPartSizeTooSmall}));

TEST(PlanSplit, PartSizes) {
  const TSplitPlan plan = PlanSplit(3000000, 1400);
  EXPECT_EQ(plan.Count, 3);
  // Parts are numbered from 1, as in the file names, and the last one takes the remainder: 3000000
  // - 2 * 1433600 = 132800.
  EXPECT_EQ(plan.BytesOfPart(1), 1433600);
  EXPECT_EQ(plan.BytesOfPart(2), 1433600);
  EXPECT_EQ(plan.BytesOfPart(3), 132800);
  EXPECT_EQ(PlanSplit(0, 1).BytesOfPart(1), 0);
  // A file of many times the largest part size still counts its parts exactly.
  const TSplitPlan huge = PlanSplit(INT64_MAX, 1);
  // Here the count is 2^53, far beyond 32 bits. Rounding up by first adding 1023 to the file size
  // would overflow.
  EXPECT_EQ(huge.Count, INT64_MAX / 1024 + 1);
  EXPECT_EQ(huge.LastBytes, 1023);
}

TEST(PlanSplit, PlannedNamesAndSizes) {
  using Parts = std::vector<std::pair<std::string, std::int64_t>>;
  // Collects what the callback is given and checks the return value against fits on the way.
  const auto planned = [](const TSplitPlan& plan, bool fits) {
    Parts parts;
    EXPECT_EQ(ForEachPlannedPart(plan, "/out/x.bin",
                                 [&](const std::string& name, std::int64_t bytes) {
                                   parts.emplace_back(name, bytes);
                                 }),
              fits);
    return parts;
  };
  EXPECT_EQ(planned(PlanSplit(3000000, 1400), true), (Parts{{"/out/x.bin.001", 1433600},
                                                            {"/out/x.bin.002", 1433600},
                                                            {"/out/x.bin.003", 132800}}));
  EXPECT_EQ(planned(PlanSplit(0, 1400), true), (Parts{{"/out/x.bin.001", 0}}));
  // Numbers have at least three digits and grow when needed, so part 1001 gets four. It holds the
  // one byte left after 1000 full parts.
  EXPECT_EQ(planned(PlanSplit(1000 * KiB + 1, 1), true).back(),
            (std::pair<std::string, std::int64_t>{"/out/x.bin.1001", 1}));
  // A plan with an invalid size has no parts to name, yet this still counts as success.
  EXPECT_TRUE(planned(PlanSplit(5000, 0), true).empty());
  // One part more than a 32-bit number can count is refused before the first callback, so a caller
  // never gets half a list.
  EXPECT_TRUE(planned(PlanSplit((INT32_MAX + 1LL) * KiB, 1), false).empty());
}

struct HumanCase {
  std::int64_t bytes;
  const char* text;
};

class HumanSize : public ::testing::TestWithParam<HumanCase> {};

TEST_P(HumanSize, ThreeDigits) {
  EXPECT_EQ(FormatHumanSize(GetParam().bytes), GetParam().text);
}

// Pairs of neighbouring values pin where the format changes. 10234 / 1024 = 9.994 keeps two
// decimals, but 9.995 would round to 10.00 and so becomes 10.0. In the same way 1048064 bytes are
// 1023.5 KiB, which would round to 1024 and moves up to 1.00 MiB. PiB is the last unit used, so
// the largest value shows four digits.
INSTANTIATE_TEST_SUITE_P(
    Sizes, HumanSize,
    ::testing::Values(HumanCase{0, "0 bytes"}, HumanCase{1, "1 byte"},
                      HumanCase{1023, "1023 bytes"}, HumanCase{1024, "1.00 KiB"},
                      HumanCase{1535, "1.50 KiB"}, HumanCase{10234, "9.99 KiB"},
                      HumanCase{10235, "10.0 KiB"}, HumanCase{102348, "99.9 KiB"},
                      HumanCase{102349, "100 KiB"}, HumanCase{1048063, "1023 KiB"},
                      HumanCase{1048064, "1.00 MiB"}, HumanCase{1048576, "1.00 MiB"},
                      HumanCase{1288490189, "1.20 GiB"}, HumanCase{3 * GiB, "3.00 GiB"},
                      HumanCase{1024 * GiB, "1.00 TiB"}, HumanCase{INT64_MAX, "8192 PiB"}));

TEST(PlanWarnings, FatLimitAndFreeSpace) {
#ifdef _WIN32
  // The limit is looked up by file system name here and by type number in the other branch; the
  // expected warnings are the same.
  const TVolumeInfo fat{true, 100 * GiB, FileSizeLimitOfName("FAT32")};
#else
  const TVolumeInfo fat{true, 100 * GiB, FileSizeLimitOfType(MSDOS_SUPER_MAGIC)};
#endif
  const std::string dir = "/media/usb/";
  EXPECT_EQ(PlanWarnings(PlanSplit(5 * GiB, 4194304), dir, fat),
            std::vector<std::string>{"Parts of 4194304 KB are too large for /media/usb/ (FAT32: "
                                     "files below 4 GiB); use at most 4194303 KB"});
  // What counts is the size of the files really written. A part size of 8 GiB gives one part of 4
  // GiB here, and the warning names that. A file one byte smaller passes below with the same
  // setting.
  EXPECT_EQ(PlanWarnings(PlanSplit(4 * GiB, 8388608), dir, fat),
            std::vector<std::string>{"A part of 4194304 KB is too large for /media/usb/ (FAT32: "
                                     "files below 4 GiB); use at most 4194303 KB"});
  EXPECT_TRUE(PlanWarnings(PlanSplit(5 * GiB, 4194303), dir, fat).empty());
  EXPECT_TRUE(PlanWarnings(PlanSplit(4 * GiB - 1, 8388608), dir, fat).empty());

  const TVolumeInfo small{true, 1288490189, {}};
  EXPECT_EQ(PlanWarnings(PlanSplit(3 * GiB, 1400), dir, small),
            std::vector<std::string>{"Only 1.20 GiB free in /media/usb/; the set needs 3.00 GiB"});
  // A set that takes exactly the free space fits; the warning needs at least one byte more.
  EXPECT_TRUE(PlanWarnings(PlanSplit(1288490189, 1400), dir, small).empty());
  EXPECT_EQ(PlanWarnings(PlanSplit(3 * GiB, 1400), "", small),
            std::vector<std::string>{
                "Only 1.20 GiB free in the current directory; the set needs 3.00 GiB"});

  // The two checks are independent: a single part of 5 GiB breaks the file size limit and also
  // exceeds the 1 GiB free.
  const TVolumeInfo both{true, 1 * GiB, fat.Limit};
  EXPECT_EQ(PlanWarnings(PlanSplit(5 * GiB, 5 * 1024 * 1024), dir, both).size(), 2u);
  // With nothing known about the volume there is no warning, although the plan is the one that has
  // just drawn two.
  EXPECT_TRUE(PlanWarnings(PlanSplit(5 * GiB, 5 * 1024 * 1024), dir, TVolumeInfo{}).empty());
}

TEST(PlanWarnings, AnOlderSetDeletedCountsAsFree) {
  TempDir dir;
  const std::string base = dir / "x.bin";
  WriteSet(base, {RandomBytes(3000, 1), RandomBytes(3000, 2), RandomBytes(100, 3)});
  WriteFile(base + ".005", RandomBytes(7000, 4));  // behind a gap: deleted all the same
  WriteFile(base + ".0006", RandomBytes(500, 5));  // no part's name: stays
  const TVolumeInfo volume{true, 1000, {}};
  // However few parts the new set has.
  EXPECT_EQ(VolumeForSplit(volume, base).FreeBytes, 1000 + 13100);
  EXPECT_EQ(VolumeForSplit(volume, dir / "y.bin").FreeBytes, 1000);
  // Unknown free space is -1 and must stay so. Adding the old parts to it would turn it into a
  // believable figure.
  EXPECT_EQ(VolumeForSplit(TVolumeInfo{}, base).FreeBytes, -1);
  // The new set needs 7000 bytes, more than the 1000 free but less than the 14100 there will be
  // once the old parts are gone.
  EXPECT_TRUE(PlanWarnings(PlanSplit(7000, 3), dir.Path(), VolumeForSplit(volume, base)).empty());
}

}  // namespace
}  // namespace fendro::test
