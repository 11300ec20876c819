#pragma once
// The link's mirror of one ECU channel: what the poll cycle and the reads last brought from the ECU,
// the blocks the serial link is to write, and whether the ECU answers with identity frames (runs its
// boot loader). Plain data; the link that holds it guards it with its lock.

#include <array>
#include <cstdint>
#include <span>

#include "link/LinkTypes.h"
#include "link/usb/UsbRequests.h"

struct EcuNodeRecord {
  // The identity counter after a reset: a fresh record takes the first identity frame at once.
  static constexpr std::int32_t kIdentityCounterReset = 3;

  std::int32_t connected = 0;  // 1 while an ECU answers on this channel
  std::int32_t watchdog = 0;   // serial link only, milliseconds
  std::array<std::int16_t, usb::kVidWords> VID{};
  std::array<std::int16_t, usb::kVid2Words> VID2{};
  std::array<std::int16_t, usb::kCnfWords> cnfIn{};
  std::array<std::int16_t, usb::kCnf2Words> cnf2In{};
  std::array<std::int16_t, usb::kCnfWords> cnfOut{};    // serial link only
  std::array<std::int16_t, usb::kCnf2Words> cnf2Out{};  // serial link only
  std::array<std::uint8_t, usb::kMapSize> mapIn{};      // byte (row, column) at row x 16 + column
  std::array<std::uint8_t, usb::kMapSize> mapOut{};     // serial link only
  bool identityFlag = false;
  std::int32_t identityCounter = kIdentityCounterReset;
  std::uint32_t challenge = 0;
  std::int32_t serialFrameKind = 0;  // serial link only: 1 packets of kind 9, 2 of kind 10, 0 none
  // The ECU connection this record mirrors (kNoConnection while none), and the platform and firmware
  // two successive identity frames of it agreed on.
  ConnectionNumber connection = kNoConnection;
  AgreedIdentity identity;
};

// Clears every field, then sets the identity counter to its reset value.
void ResetNodeRecord(EcuNodeRecord& record);

// The identity hysteresis. An identity frame counts the counter up to 3 and, once it is there, sets
// the flag; a live frame counts it down and, below 1, clears the flag. So from a counter of 0 the
// fourth identity frame in a row sets the flag, and from 3 the fourth live frame in a row clears it.
void NoteIdentityFrame(EcuNodeRecord& record, std::uint32_t challenge);
void NoteLiveFrame(EcuNodeRecord& record, std::span<const std::uint8_t, usb::kLiveFrameSize> frame);
