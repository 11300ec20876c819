#pragma once
// CRC-32 over 32-bit words, as the ECU boot loaders, identity frames and firmware packages use it:
// polynomial 0x04C11DB7, register starts at all ones, each word fed from bit 31 down to bit 0, no
// reflection and no final XOR. The words are values, not bytes in memory, so the result does not
// depend on the host's byte order.

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::uint32_t kWordCrc32Initial = 0xFFFFFFFFu;

// Feeds `count` words into a running register (start with kWordCrc32Initial) and returns the new
// register, so that long inputs can be checked piece by piece.
std::uint32_t WordCrc32Update(std::uint32_t crc, const std::uint32_t* words, std::size_t count);

// The CRC of `count` words; 0xFFFFFFFF for none.
std::uint32_t WordCrc32(const std::uint32_t* words, std::size_t count);

inline std::uint32_t WordCrc32(std::span<const std::uint32_t> words) {
  return WordCrc32(words.data(), words.size());
}
