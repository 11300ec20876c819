#pragma once
// The fixed frames and answers of the ECU boot loaders, in one place for the link and the simulator.
//
// PLACEHOLDERS: the real values belong to the device maker and are not known to this program. No real
// ECU accepts these bytes; upgrading a real device needs the real values here first. The simulated
// boot loaders use the same table, so that the link and its tests agree with each other.

#include <array>
#include <cstdint>

#include "link/LinkTypes.h"

namespace boot {

// The two bytes that open the handshake (placeholder).
inline constexpr std::uint8_t kHandshakeByte0 = 0x5A;
inline constexpr std::uint8_t kHandshakeByte1 = 0xA5;

// The frame that asks an ECU application for a fresh challenge.
inline constexpr EcuCommandFrame kChallengeRequestFrame = {0x0C, 0, 0, 0, 0, 0, 0, 0};
// The frame that makes a boot loader start its application (placeholder: "LEAVE").
inline constexpr EcuCommandFrame kLeaveFrame = {0x4C, 0x45, 0x41, 0x56, 0x45, 0x00, 0x00, 0x00};
// The frame that erases the application region (placeholder: "ERASE").
inline constexpr EcuCommandFrame kEraseFrame = {0x45, 0x52, 0x41, 0x53, 0x45, 0x00, 0x00, 0x00};
// What the boot loader answers once the erase has finished (placeholder: "ERASEOK").
inline constexpr std::array<std::uint8_t, 8> kEraseAnswer = {0x45, 0x52, 0x41, 0x53, 0x45, 0x4F, 0x4B, 0x00};
// What the simulated boot loader answers to a record it cannot program (placeholder: "NAK").
inline constexpr std::array<std::uint8_t, 8> kRefusedAnswer = {0x4E, 0x41, 0x4B, 0x00,
                                                               0x00, 0x00, 0x00, 0x00};

// The handshake for `challenge`: the two fixed bytes, the challenge's low 16 bits high byte first,
// then WordCrc32 of the little-endian word made of those four bytes, least significant byte first.
// The same frame asks a boot loader for its identity.
EcuCommandFrame HandshakeFrame(std::uint32_t challenge);

// Bytes 8-15 of an identity frame for `challenge`: the challenge and WordCrc32 of it, both big-endian.
std::array<std::uint8_t, 8> IdentityCheckBytes(std::uint32_t challenge);

}  // namespace boot
