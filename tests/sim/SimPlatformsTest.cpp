// The simulator's platform table against the program's: the two are written apart, so that a wrong
// flash layout, keyword or boot signature on one side shows here instead of being mirrored.
#include <gtest/gtest.h>

#include "session/PlatformTable.h"
#include "sim/SimPlatforms.h"

TEST(SimPlatforms, EveryEntryMatchesTheProgramsTable) {
  static_assert(sim::kSimPlatformCount == kPlatformCount);
  for (int number = 0; number < kPlatformCount; ++number) {
    SCOPED_TRACE(number);
    const FirmwarePlatform& program = PlatformTable[static_cast<std::size_t>(number)];
    const sim::SimPlatform& simulated = sim::SimPlatformOf(number);
    EXPECT_EQ(static_cast<std::uint32_t>(simulated.number), program.PlatformNumber);
    EXPECT_STREQ(simulated.code, program.PlatformCode);
    EXPECT_EQ(simulated.appStart, program.AppStart);
    EXPECT_EQ(simulated.appEnd, program.AppEnd);
    EXPECT_EQ(simulated.recordCount(), program.RecordCount());
    EXPECT_EQ(simulated.signature, program.BootSignature);
  }
}
