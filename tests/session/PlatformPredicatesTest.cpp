/*
 * Checks each platform predicate against the exact set of platform numbers it must hold for, over
 * every number from -300 to 599. It then checks the firmware and lock-word conditions that two of
 * the predicates add.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "session/PlatformPredicates.h"

namespace {

// Inclusive set from first to last.
std::set<int> Range(int first, int last) {
  std::set<int> out;
  for (int p = first; p <= last; ++p) out.insert(p);
  return out;
}

// Union of the given sets.
std::set<int> Join(std::initializer_list<std::set<int>> parts) {
  std::set<int> out;
  for (const auto& part : parts) out.insert(part.begin(), part.end());
  return out;
}

}  // namespace

// Each predicate over every platform number, in and beyond the table.
TEST(PlatformPredicates, EachPredicateHoldsForItsPlatformsOnly) {
  // At firmware 0x379 the lock word plays no part, so the OBD platforms and those offering other
  // emulations are one set.
  const std::set<int> emulations = {0x16, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x23, 0x24, 0x27, 0x2D, 0x2E,
                                    0x31, 0x32, 0x33, 0x36, 0x37, 0x38, 0x39, 0x3B, 0x3C, 0x3D};
  struct Case {
    const char* name;
    std::function<bool(int)> predicate;
    std::set<int> platforms;
  };
  const Case cases[] = {
      {"HasAddOnInjection",
       [](int p) { return HasAddOnInjection(p, 0x379); },
       {0x16, 0x18, 0x1A, 0x1B, 0x1C, 0x1E, 0x1F, 0x20, 0x23, 0x24, 0x25, 0x26, 0x27,
        0x2D, 0x2E, 0x31, 0x32, 0x33, 0x36, 0x37, 0x38, 0x39, 0x3B, 0x3C, 0x3D}},
      {"HasAutoCalibration", HasAutoCalibration,
       Join({Range(0x04, 0x0C), Range(0x13, 0x1C), Range(0x1E, 0x20), Range(0x23, 0x27), Range(0x2D, 0x2E),
             Range(0x31, 0x33), Range(0x35, 0x39), Range(0x3B, 0x3D)})},
      {"HasOtherEmulations", [](int p) { return HasOtherEmulations(p, 0x379, 0xFFFF); }, emulations},
      {"IsObdPlatform", IsObdPlatform, emulations},
      {"HasReferenceSource", HasReferenceSource, {0x19, 0x1A, 0x1C, 0x27, 0x3C}},
      {"UsesAlternateDefaults", UsesAlternateDefaults, {0x13, 0x19}},
      {"IsIdPlatform", IsIdPlatform, {0x1A, 0x1C, 0x27, 0x3C}},
      {"HasThreeMapPages", [](int p) { return HasThreeMapPages(p, 0x500); }, {}},
      {"IsSlowPlatform", IsSlowPlatform, {0x21, 0x22, 0x35}},
  };
  // HasThreeMapPages holds for no platform at firmware 0x500, so its set is empty.
  for (const Case& c : cases) {
    for (int platform = -300; platform < 600; ++platform)
      EXPECT_EQ(c.predicate(platform), c.platforms.count(platform) == 1) << c.name << " " << platform;
  }
}

TEST(PlatformPredicates, FirmwareAndLockWordConditions) {
  // Platform 0x35 has add-on injection from firmware 0x450 on, the word counted as signed.
  EXPECT_FALSE(HasAddOnInjection(0x35, 0x44F));
  // The firmware word is signed, so 0x8000 is negative and falls below 0x450.
  EXPECT_TRUE(HasAddOnInjection(0x35, 0x450));
  EXPECT_TRUE(HasAddOnInjection(0x35, 0x7FFF));
  EXPECT_FALSE(HasAddOnInjection(0x35, 0x8000));
  EXPECT_FALSE(HasAddOnInjection(0x34, 0x450));

  // The emulations go away for good once firmware 0x452 or later reports lock bit 1.
  struct Case {
    std::uint32_t firmware;
    std::uint16_t lockWord;
    bool offered;
  };
  // Lock bit 1 (0x0002) removes the emulations only from firmware 0x452 on. At 0x451 the set bit
  // still leaves them offered.
  const Case cases[] = {{0x452, 0x0002, false},
                        {0x452, 0x0000, true},
                        {0x452, 0x0001, true},
                        {0x451, 0x0002, true},
                        {0x9999, 0xFFFF, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(HasOtherEmulations(0x16, c.firmware, c.lockWord), c.offered) << c.firmware << " " << c.lockWord;
    // Platform 0x17 never offers them, whatever the firmware and lock word.
    EXPECT_FALSE(HasOtherEmulations(0x17, c.firmware, c.lockWord));
  }
}
