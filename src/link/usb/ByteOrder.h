/*
 * Stores and loads 16- and 32-bit values at a raw byte pointer, low byte first (Le) or high byte
 * first (Be); nothing checks bounds, so the caller supplies 2 or 4 valid bytes.
 */
#pragma once
// Little- and big-endian fields of the records that travel over the wire.

#include <cstdint>

namespace usb {

inline void PutLe16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void PutLe32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void PutBe32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

inline std::uint16_t Le16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

inline std::uint32_t Le32(const std::uint8_t* at) {
  // Byte 3 is widened before its shift by 24; bytes 01 02 03 04 read as 0x04030201.
  return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

inline std::uint32_t Be32(const std::uint8_t* at) {
  return (static_cast<std::uint32_t>(at[0]) << 24) | (at[1] << 16) | (at[2] << 8) | at[3];
}

}  // namespace usb
