/*
 * Checks WordCrc32 against CRC-32/MPEG-2 reference values, and checks that chaining
 * WordCrc32Update word by word from kWordCrc32Initial matches one call over all the words.
 */
#include <gtest/gtest.h>

#include <array>

#include "link/WordCrc32.h"

// Reference values: CRC-32/MPEG-2 over the same words written out most significant byte first.
TEST(WordCrc32, MatchesMpeg2OverTheWordsBigEndian) {
  const std::array<std::uint32_t, 1> digits1234{0x31323334u};  // "1234"
  EXPECT_EQ(WordCrc32(digits1234.data(), digits1234.size()), 0xA695C4AAu);

  const std::array<std::uint32_t, 2> digits1To8{0x31323334u, 0x35363738u};  // "12345678"
  EXPECT_EQ(WordCrc32(digits1To8), 0x49E3C2FBu);

  EXPECT_EQ(WordCrc32(nullptr, 0), 0xFFFFFFFFu);
}

TEST(WordCrc32, RunningUpdateEqualsTheWholeInput) {
  const std::array<std::uint32_t, 4> words{0xDEADBEEFu, 0x00000000u, 0xFFFFFFFFu, 0x12345678u};
  std::uint32_t crc = kWordCrc32Initial;
  for (std::uint32_t word : words) crc = WordCrc32Update(crc, &word, 1);
  EXPECT_EQ(crc, WordCrc32(words));
  // Dropping the last word changes the result, so the word count passed is honoured.
  EXPECT_NE(WordCrc32(words.data(), 3), WordCrc32(words));
}
