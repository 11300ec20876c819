#pragma once
// CRC-8 over bytes: polynomial 0x1D, initial value 0xFF, most significant bit first, no reflection,
// final XOR 0xFF. It guards the records kept in map page 1.

#include <cstdint>
#include <span>

std::uint8_t Crc8(std::span<const std::uint8_t> bytes);
