// The notices timer's decisions for the firmware upgrade entries and the old interface notice, tick by
// tick.

#include <gtest/gtest.h>

#include "app/UpgradeEntries.h"

namespace {

struct Tick {
  int linkState;
  bool slow;
  bool enabled;  // the ECU entry after this tick
};

void Follow(const std::vector<Tick>& ticks, UpgradeEntries& entries) {
  for (std::size_t i = 0; i < ticks.size(); ++i)
    EXPECT_EQ(entries.EcuEntryEnabled(ticks[i].linkState, ticks[i].slow), ticks[i].enabled) << "tick " << i;
}

}  // namespace

TEST(UpgradeEntries, EcuEntryFollowsTheLinkStateAndTheCountdown) {
  UpgradeEntries entries;
  Follow({{0, false, false},
          {1, false, false},
          {2, false, false},  // the first tick on line keeps the entry as it was
          {2, false, true},   // decided on the second
          {2, false, true},
          {1, false, false},
          {3, false, true},  // the boot loader enables it at once
          {2, false, true}},
         entries);

  UpgradeEntries slow;
  Follow({{2, true, false}, {2, true, false}}, slow);  // decided: stays disabled, re-armed with 10
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(slow.EcuEntryEnabled(1, false));
  // The countdown is not reset while no ECU is on line: the next ECU waits out the ten ticks.
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(slow.EcuEntryEnabled(2, false)) << i;
  EXPECT_TRUE(slow.EcuEntryEnabled(2, false));
}

TEST(UpgradeEntries, OldInterfaceNoticeComesOncePerRun) {
  UpgradeEntries entries;
  bool needed = false;
  EXPECT_FALSE(entries.TakeNotice(needed));
  needed = true;
  EXPECT_TRUE(entries.TakeNotice(needed));
  EXPECT_FALSE(needed);
  needed = true;  // unplugged and plugged in again: the session asks once more
  EXPECT_FALSE(entries.TakeNotice(needed));
}

TEST(UpgradeEntries, CaptionsShowTheDescriptorVersion) {
  const struct {
    std::uint16_t version;
    const char* ecu;
    const char* interface;
  } cases[] = {
      {0x0105, "DOLVEX           V-1.05", "TRELLIK  V-1.05"},
      {0x1A0F, "DOLVEX           V-1a.0f", "TRELLIK  V-1a.0f"},
      {0x037A, "DOLVEX           V-3.7a", "TRELLIK  V-3.7a"},
      {0, "DOLVEX", "TRELLIK"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpgradeEntries::EcuCaption(c.version), c.ecu);
    EXPECT_EQ(UpgradeEntries::InterfaceCaption(c.version), c.interface);
  }
  EXPECT_FALSE(UpgradeEntries::InterfaceEntryEnabled(0x1A));
  EXPECT_TRUE(UpgradeEntries::InterfaceEntryEnabled(0x1B));
}

TEST(UpgradeEntries, InterfaceEntryIsSetOnlyWhenSomethingChanged) {
  UpgradeEntries entries;
  int shown = -1;
  EXPECT_TRUE(entries.InterfaceEntryChanged(0x105, true, shown));
  EXPECT_FALSE(entries.InterfaceEntryChanged(0x105, true, shown));
  EXPECT_TRUE(entries.InterfaceEntryChanged(0x105, false, shown));
  EXPECT_TRUE(entries.InterfaceEntryChanged(0x106, false, shown));
  shown = -1;  // the language switch asks for the caption again
  EXPECT_TRUE(entries.InterfaceEntryChanged(0x106, false, shown));
}
