/*
 * Builds a serial record from owned vectors and plain integers and lends them to serial code
 * through view() as fixed-size spans; Connected() presets a connected session, and sameContent()
 * compares what the session read in.
 */
#pragma once
// A serial ECU record for tests.

#include <cstdint>
#include <vector>

#include "link/serial/SerialSession.h"

// The serial record's fields, each block in its own heap allocation so that AddressSanitizer sees a
// write that leaves its block.
struct SerialTestRecord {
  std::int32_t connected = 0;
  std::int32_t watchdog = 0;
  std::int32_t frameKind = 0;
  // Each vector is sized to its block's count up front, which matches the fixed extents of the
  // spans view() builds.
  std::vector<std::int16_t> vid = std::vector<std::int16_t>(kSerialVidWords);
  std::vector<std::int16_t> vid2 = std::vector<std::int16_t>(kSerialVid2Words);
  std::vector<std::int16_t> cnfIn = std::vector<std::int16_t>(kSerialCnfWords);
  std::vector<std::int16_t> cnf2In = std::vector<std::int16_t>(kSerialCnf2Words);
  std::vector<std::uint8_t> mapIn = std::vector<std::uint8_t>(kSerialMapBytes);
  std::vector<std::int16_t> cnfOut = std::vector<std::int16_t>(kSerialCnfWords);
  std::vector<std::int16_t> cnf2Out = std::vector<std::int16_t>(kSerialCnf2Words);
  std::vector<std::uint8_t> mapOut = std::vector<std::uint8_t>(kSerialMapBytes);
  AgreedIdentity identity;

  // The view refers into this record's own storage, so it holds only while the record lives and no
  // vector is resized; the In spans are writable, the Out spans read-only.
  SerialRecordView view() {
    return {connected,
            watchdog,
            frameKind,
            std::span<std::int16_t, kSerialVidWords>(vid.data(), kSerialVidWords),
            std::span<std::int16_t, kSerialVid2Words>(vid2.data(), kSerialVid2Words),
            std::span<std::int16_t, kSerialCnfWords>(cnfIn.data(), kSerialCnfWords),
            std::span<std::int16_t, kSerialCnf2Words>(cnf2In.data(), kSerialCnf2Words),
            std::span<std::uint8_t, kSerialMapBytes>(mapIn.data(), kSerialMapBytes),
            std::span<const std::int16_t, kSerialCnfWords>(cnfOut.data(), kSerialCnfWords),
            std::span<const std::int16_t, kSerialCnf2Words>(cnf2Out.data(), kSerialCnf2Words),
            std::span<const std::uint8_t, kSerialMapBytes>(mapOut.data(), kSerialMapBytes),
            identity};
  }
  // A connected session on kind-9 frames.
  static SerialTestRecord Connected() {
    SerialTestRecord record;
    record.connected = 1;
    record.frameKind = 1;
    return record;
  }
  // Compares only the received blocks (vid, vid2 and the In buffers), not the flags, the Out
  // buffers or the identity.
  bool sameContent(const SerialTestRecord& other) const {
    return vid == other.vid && vid2 == other.vid2 && cnfIn == other.cnfIn && cnf2In == other.cnf2In &&
           mapIn == other.mapIn;
  }
};
