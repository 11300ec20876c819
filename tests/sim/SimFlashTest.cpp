/*
 * Checks the simulated flash's rules. A region of words must be erased before each word takes a
 * single program, and only word addresses inside the region count. intact() holds before any
 * erase, and again once every word is programmed after the latest one.
 */
#include <gtest/gtest.h>

#include "sim/SimFlash.h"

using sim::SimFlash;
using Result = SimFlash::ProgramResult;

TEST(SimFlash, EachWordTakesOneProgramPerEraseAndOnlyInsideItsRegion) {
  // Both bounds are word addresses and the end one is included: 0x1000, 0x1004, 0x1008 and 0x100C
  // make the four words.
  SimFlash flash(0x1000, 0x100C);  // four words
  ASSERT_EQ(flash.wordCount(), 4u);
  EXPECT_TRUE(flash.intact()) << "as it came from the factory";
  EXPECT_EQ(flash.program(0x1000, 1), Result::NotErased) << "nothing is programmed before an erase";

  flash.erase();
  EXPECT_FALSE(flash.intact());
  EXPECT_EQ(flash.word(0x1008), sim::kErasedWord);
  const struct {
    std::uint32_t address;
    Result result;
  } cases[] = {
      {0x1000, Result::Programmed},    {0x1000, Result::NotErased},      // a second program of a word
      {0x0FFC, Result::OutsideRegion}, {0x1010, Result::OutsideRegion},  // either side of the region
      {0x1002, Result::OutsideRegion},                                   // not a word address
      {0x100C, Result::Programmed},    {0x1004, Result::Programmed},
  };
  // Each word gets its address plus 7, so 0x1000 holds 0x1007, as checked below.
  for (const auto& c : cases)
    EXPECT_EQ(flash.program(c.address, c.address + 7), c.result) << std::hex << c.address;
  EXPECT_FALSE(flash.intact()) << "one word still erased";
  EXPECT_EQ(flash.program(0x1008, sim::kErasedWord), Result::Programmed);
  EXPECT_TRUE(flash.intact()) << "every word programmed, even with the erased value";
  EXPECT_EQ(flash.word(0x1000), 0x1007u);
  EXPECT_EQ(flash.word(0x1010), std::nullopt);

  flash.erase();
  EXPECT_FALSE(flash.intact()) << "a new erase ends the image again";
  EXPECT_EQ(flash.programmedCount(), 0u);
  EXPECT_EQ(flash.program(0x1000, 5), Result::Programmed);
}
