/*
 * Updates an EcuNodeRecord from each frame the link receives, and resets it to its starting state.
 */
#include "link/EcuNodeRecord.h"

#include "link/usb/ByteOrder.h"

void ResetNodeRecord(EcuNodeRecord& record) {
  record = EcuNodeRecord{};
}

void NoteIdentityFrame(EcuNodeRecord& record, std::uint32_t challenge) {
  record.challenge = challenge;
  if (record.identityCounter < EcuNodeRecord::kIdentityCounterReset)
    ++record.identityCounter;
  else
    record.identityFlag = true;
}

void NoteLiveFrame(EcuNodeRecord& record, std::span<const std::uint8_t, usb::kLiveFrameSize> frame) {
  // VID word i comes from frame bytes 2i and 2i+1, little-endian.
  for (std::size_t i = 0; i < record.VID.size(); ++i)
    record.VID[i] = static_cast<std::int16_t>(usb::Le16(frame.data() + 2 * i));
  // The counter stops at 0 rather than going negative.
  if (record.identityCounter < 1) {
    record.identityFlag = false;
    record.identityCounter = 0;
  } else {
    --record.identityCounter;
  }
}
