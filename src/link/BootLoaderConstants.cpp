/*
 * Builds the challenge-dependent bytes of the boot-loader exchange, each pairing challenge bytes
 * with a WordCrc32 over them.
 */
#include "link/BootLoaderConstants.h"

#include "link/WordCrc32.h"

namespace boot {

EcuCommandFrame HandshakeFrame(std::uint32_t challenge) {
  const auto high = static_cast<std::uint8_t>(challenge >> 8);
  const auto low = static_cast<std::uint8_t>(challenge);
  // The four frame bytes are packed lowest first, and the challenge's upper 16 bits are dropped.
  // Challenge 0x12345678 gives high 0x56, low 0x78 and word 0x7856A55A.
  const std::uint32_t word = kHandshakeByte0 | (std::uint32_t{kHandshakeByte1} << 8) |
                             (std::uint32_t{high} << 16) | (std::uint32_t{low} << 24);
  const std::uint32_t crc = WordCrc32(&word, 1);
  return {kHandshakeByte0,
          kHandshakeByte1,
          high,
          low,
          static_cast<std::uint8_t>(crc),
          static_cast<std::uint8_t>(crc >> 8),
          static_cast<std::uint8_t>(crc >> 16),
          static_cast<std::uint8_t>(crc >> 24)};
}

std::array<std::uint8_t, 8> IdentityCheckBytes(std::uint32_t challenge) {
  const std::uint32_t crc = WordCrc32(&challenge, 1);
  // Unlike the handshake, both the challenge and the CRC go most significant byte first.
  return {static_cast<std::uint8_t>(challenge >> 24), static_cast<std::uint8_t>(challenge >> 16),
          static_cast<std::uint8_t>(challenge >> 8),  static_cast<std::uint8_t>(challenge),
          static_cast<std::uint8_t>(crc >> 24),       static_cast<std::uint8_t>(crc >> 16),
          static_cast<std::uint8_t>(crc >> 8),        static_cast<std::uint8_t>(crc)};
}

}  // namespace boot
