/*
 * Checks Crc8 against fixed results, and WordCrc32 against a bitwise reference CRC. The reference
 * runs over the same words split into bytes with the most significant byte first, on 200 random
 * word lists.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "link/WordCrc32.h"
#include "session/Crc8.h"

namespace {

// CRC-32/MPEG-2 over bytes, written out bit by bit as the catalogue defines it.
std::uint32_t Mpeg2Crc(const std::vector<std::uint8_t>& bytes) {
  // The register starts at all ones, shifts most significant bit first and gets no final XOR.
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::uint8_t byte : bytes) {
    crc ^= static_cast<std::uint32_t>(byte) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// The terminating null is not included.
std::vector<std::uint8_t> Bytes(const char* text) {
  return {text, text + std::char_traits<char>::length(text)};
}

}  // namespace

TEST(Checksums, Crc8CheckValues) {
  EXPECT_EQ(Crc8(Bytes("123456789")), 0x4B);
  EXPECT_EQ(Crc8(std::vector<std::uint8_t>(4, 0)), 0x59);
  EXPECT_EQ(Crc8(std::vector<std::uint8_t>(15, 0)), 0x95);
}

TEST(Checksums, WordCrc32IsMpeg2OverTheWordsMostSignificantByteFirst) {
  ASSERT_EQ(Mpeg2Crc(Bytes("123456789")), 0x0376E6E7u);  // the reference itself
  // With no words, the starting value comes back unchanged.
  EXPECT_EQ(WordCrc32(nullptr, 0), 0xFFFFFFFFu);
  const std::uint32_t word = 0x12345678;
  EXPECT_EQ(WordCrc32(&word, 1), 0xDF8A8A2Bu);

  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    // Between 0 and 39 words, so empty lists are covered too.
    std::vector<std::uint32_t> words(random() % 40);
    std::vector<std::uint8_t> bytes;
    for (auto& w : words) {
      w = random();
      // Shift 24 comes first, so 0x12345678 gives bytes 12 34 56 78.
      for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(w >> shift));
    }
    ASSERT_EQ(WordCrc32(words.data(), words.size()), Mpeg2Crc(bytes)) << "round " << round;
  }
}
