/*
 * Computes the word CRC-32 declared in the header a byte at a time, using a 256-entry table built
 * at compile time. Each word is fed as four bytes from the most significant down, so the update
 * function can be called piece by piece on long inputs.
 */
#include "link/WordCrc32.h"

#include <array>

namespace {

constexpr std::uint32_t kPolynomial = 0x04C11DB7u;

// One entry per value of the register's top byte: what shifting that byte out does to the rest.
constexpr std::array<std::uint32_t, 256> makeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t top = 0; top < 256; ++top) {
    std::uint32_t reg = top << 24;
    // Eight most-significant-bit-first shifts of the lone top byte; for top = 1 the set bit
    // reaches bit 31 after seven shifts, and the eighth leaves 0x04C11DB7, so table[1] is the
    // polynomial.
    for (int bit = 0; bit < 8; ++bit) reg = (reg & 0x80000000u) ? (reg << 1) ^ kPolynomial : reg << 1;
    table[top] = reg;
  }
  return table;
}

constexpr auto kTable = makeTable();

}  // namespace

std::uint32_t WordCrc32Update(std::uint32_t crc, const std::uint32_t* words, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t word = words[i];
    for (int shift = 24; shift >= 0; shift -= 8) {
      const std::uint32_t byte = (word >> shift) & 0xFFu;
      crc = (crc << 8) ^ kTable[((crc >> 24) ^ byte) & 0xFFu];
    }
  }
  return crc;
}

std::uint32_t WordCrc32(const std::uint32_t* words, std::size_t count) {
  return WordCrc32Update(kWordCrc32Initial, words, count);
}
