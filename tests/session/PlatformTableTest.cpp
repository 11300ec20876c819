/*
 * Checks the platform table. Entries 0, 29 and 67 up are empty placeholders with a fixed layout.
 * Each other entry carries its own number, code, record count and layout, and some entries change
 * display name with the cylinder count. FindPlatform returns only real entries for any 64-bit
 * number, and every entry's boot signature differs.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "session/PlatformTable.h"

namespace {

// Entries that hold no platform: 0, 29 and every index from 67 on.
bool IsEmptyEntry(int entry) {
  return entry == 0 || entry == 29 || entry >= 67;
}

}  // namespace

TEST(PlatformTable, EmptyEntriesHoldNoPlatform) {
  for (int entry = 0; entry < kPlatformCount; ++entry) {
    const FirmwarePlatform& platform = PlatformTable[entry];
    // Every entry, empty or real, has the same flash base and no firmware image.
    EXPECT_EQ(platform.FlashBase, 0x08000000u) << entry;
    EXPECT_EQ(platform.FirmwareImage, nullptr) << entry;
    if (!IsEmptyEntry(entry)) continue;
    EXPECT_FALSE(platform.IsRealPlatform()) << entry;
    EXPECT_EQ(platform.PlatformNumber, 0u) << entry;
    EXPECT_STREQ(platform.PlatformCode, "NO_PLATFORM") << entry;
    EXPECT_STREQ(platform.DisplayNameUpTo4, "") << entry;
    EXPECT_STREQ(platform.DisplayNameOver4, "") << entry;
    EXPECT_EQ(platform.AppStart, 0x08001000u) << entry;
    EXPECT_EQ(platform.AppEnd, 0x0800F3FCu) << entry;
  }
}

TEST(PlatformTable, RealEntriesHaveTheirLayoutAndRecordCount) {
  const std::map<int, std::uint32_t> recordCounts = {
      {1, 14592},  {2, 14592},   {3, 14592},  {4, 14592},   {5, 14592},   {6, 14592},   {7, 13824},
      {8, 13824},  {9, 13824},   {10, 59904}, {11, 13824},  {12, 13824},  {13, 14592},  {14, 13824},
      {15, 55808}, {16, 55808},  {17, 55808}, {18, 13824},  {19, 13824},  {20, 13824},  {21, 13824},
      {22, 59904}, {23, 245760}, {24, 59904}, {25, 59904},  {26, 61440},  {27, 61440},  {28, 61440},
      {30, 14592}, {31, 59904},  {32, 59904}, {33, 14592},  {34, 14592},  {35, 59904},  {36, 59904},
      {37, 14592}, {38, 14592},  {39, 61440}, {40, 61440},  {41, 61440},  {42, 55808},  {43, 55808},
      {44, 59904}, {45, 61440},  {46, 61440}, {47, 258048}, {48, 258048}, {49, 28672},  {50, 28672},
      {51, 28672}, {52, 61440},  {53, 14592}, {54, 59904},  {55, 59904},  {56, 59904},  {57, 28672},
      {58, 55808}, {59, 59904},  {60, 61440}, {61, 59904},  {62, 61440},  {63, 253952}, {64, 57344},
      {65, 61440}, {66, 55808},
  };
  std::set<std::string> codes;
  for (int entry = 0; entry < kPlatformCount; ++entry) {
    const FirmwarePlatform& platform = PlatformTable[entry];
    if (IsEmptyEntry(entry)) continue;
    EXPECT_TRUE(platform.IsRealPlatform()) << entry;
    // A real entry's platform number equals its index, matching FindPlatform returning the entry
    // at that same index.
    EXPECT_EQ(platform.PlatformNumber, static_cast<std::uint32_t>(entry));
    EXPECT_EQ(platform.RecordCount(), recordCounts.at(entry)) << entry;
    EXPECT_STRNE(platform.DisplayNameUpTo4, "") << entry;
    codes.insert(platform.PlatformCode);
  }
  // One code per real entry: a shared code would shrink the set below the 65 record counts.
  EXPECT_EQ(codes.size(), recordCounts.size());  // every real platform has its own code

  struct Layout {
    int entry;
    const char* code;
    std::uint32_t appStart, appEnd;
  };
  // Sample entries covering each start address the table uses and several end addresses.
  const Layout layouts[] = {
      {1, "DOLVEX_V1", 0x08001000, 0x0800F3FC},           {7, "DOLVEX_V4_105", 0x08001000, 0x0800E7FC},
      {10, "DOLVEX_V7_105_RC", 0x08004000, 0x0803E7FC},   {15, "QZSLV1_107RC", 0x08008000, 0x0803E7FC},
      {23, "DOLVEX_TT_V0", 0x08010000, 0x080FFFFC},       {26, "DOLVEX_V18_ID", 0x08004000, 0x0803FFFC},
      {30, "DOLVEX_V18_103", 0x08001000, 0x0800F3FC},     {47, "VARNEL_V21_405", 0x08004000, 0x080FFFFC},
      {49, "DOLVEX_V21_205", 0x08004000, 0x0801FFFC},     {63, "VARNEL_V30_405", 0x08008000, 0x080FFFFC},
      {64, "VARNEL_V30_205_USB", 0x08008000, 0x0803FFFC}, {66, "VARNEL_PAVRIN_2", 0x08008000, 0x0803E7FC},
  };
  for (const Layout& layout : layouts) {
    const FirmwarePlatform& platform = PlatformTable[layout.entry];
    EXPECT_STREQ(platform.PlatformCode, layout.code) << layout.entry;
    EXPECT_EQ(platform.AppStart, layout.appStart) << layout.entry;
    EXPECT_EQ(platform.AppEnd, layout.appEnd) << layout.entry;
  }
}

TEST(PlatformTable, DisplayNamesByCylinderCount) {
  std::set<int> twoNames;
  for (int entry = 1; entry < kPlatformCount; ++entry)
    if (std::string(PlatformTable[entry].DisplayNameUpTo4) != PlatformTable[entry].DisplayNameOver4)
      twoNames.insert(entry);
  // Only these entries change name above four cylinders. The rest show one name for any count.
  EXPECT_EQ(twoNames, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 9, 10, 37, 62}));

  struct Case {
    int entry;
    int cylinders;
    const char* name;
  };
  // Entry 4 shows its 4C name at four cylinders and its 6C name at six, and entry 37 changes name
  // above four. Entry 8 has one name, so eight cylinders still show 4C.
  const Case cases[] = {
      {4, 4, "DOLVEX-4C (HV 4.0x 5.0x 6.0x)"},
      {4, 6, "DOLVEX-6C (HV 4.0x 5.0x 6.0x)"},
      {8, 8, "DOLVEX-4C (HV 6.90 E)"},
      {10, 5, "DOLVEX-6C (HV-7.0x-C)"},
      {24, 4, "DOLVEX-4C OBD-II (HV-16.x, HV-18.x)"},
      {27, 0, "DOLVEX-6C OBD-II (HV-19.xx HV-24.xx)"},
      {37, 4, "QZ-48 A (HV-25.5x)"},
      {37, 5, "QZ-48 (HV-25.5x)"},
      {62, 3, "VEK-200 (HV-30.0x)"},
      {62, 8, "VEK-200 (HV-30.xx)"},
      {63, 6, "VEK-200 (HV-30.4x) USB"},
      {66, 4, "VEK-110 USB"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(PlatformTable[c.entry].DisplayName(c.cylinders), c.name) << c.entry << " " << c.cylinders;
}

TEST(PlatformTable, NumbersFromADeviceFindOnlyRealPlatforms) {
  // Numbers outside 1..66, and 29 within it, must find nothing. That includes 0x10001, whose low
  // 16 bits would be a valid index.
  const std::pair<std::int64_t, bool> cases[] = {
      {1, true},     {28, true},      {30, true},       {66, true},         {0, false},
      {29, false},   {67, false},     {255, false},     {256, false},       {-1, false},
      {-128, false}, {0xFF80, false}, {0x10001, false}, {INT64_MIN, false}, {INT64_MAX, false},
  };
  for (const auto& [number, found] : cases) {
    const FirmwarePlatform* platform = FindPlatform(number);
    EXPECT_EQ(platform != nullptr, found) << number;
    if (platform) {
      EXPECT_EQ(platform, &PlatformTable[static_cast<std::size_t>(number)]);
    }
  }

  std::set<std::int64_t> interfaces;
  // Scanning -1 to 0x1FF finds interface platforms at these seven numbers only.
  for (std::int64_t p = -1; p <= 0x1FF; ++p)
    if (IsInterfacePlatform(p)) interfaces.insert(p);
  EXPECT_EQ(interfaces, (std::set<std::int64_t>{17, 42, 43, 58, 63, 64, 66}));
}

TEST(PlatformTable, BootSignaturesAreDistinct) {
  std::set<std::array<std::uint8_t, 8>> signatures;
  // The set keeps one copy per signature, so its size reaches kPlatformCount only if all entries
  // differ, empty ones included.
  for (const FirmwarePlatform& platform : PlatformTable) signatures.insert(platform.BootSignature);
  EXPECT_EQ(signatures.size(), static_cast<std::size_t>(kPlatformCount));
}
