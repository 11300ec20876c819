/*
 * Implements the codec declared in the header. Incoming bytes drive a state machine that collects
 * a raw sequence or an unescaped frame body in receiveBuffer_, and SerialPackStore copies each
 * finished one into the ring, which SerialPackPop drains oldest first. Sends encode into a stack
 * buffer and call the port writer under sendMutex_; sending a checked frame also moves the
 * receiver into the skipping state. The receive helpers expect rxMutex_ to be held by their
 * caller, and SerialPackSend takes sendMutex_ before rxMutex_.
 */
#include "link/serial/SerialPack.h"

#include <algorithm>

namespace {

// Receive states.
constexpr std::uint32_t kIdle = 0;
constexpr std::uint32_t kInRaw = 1;
constexpr std::uint32_t kInRawStx = 2;
constexpr std::uint32_t kInFrame = 3;
constexpr std::uint32_t kAfterEscape = 4;
// Entered only from SerialPackSend for a checked frame: every byte up to and including the next
// 0x03 is discarded.
constexpr std::uint32_t kSkipping = 5;

constexpr std::uint8_t kEscape = 0x10;

// These bytes begin kind 3 sequences; 0x02 begins kind 8 and is tested on its own.
bool beginsRaw(std::uint8_t byte) {
  return byte == 0x01 || byte == 0x06 || byte == 0x15;
}

bool escapedInFrame(std::uint8_t byte) {
  switch (byte) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x06:
    case 0x10:
    case 0x15:
      return true;
    default:
      return false;
  }
}

// Checked frames escape control bytes and every byte with the top bit set, so only 0x30 to 0x7F
// travel plain.
bool escapedInChecked(std::uint8_t byte) {
  return byte < 0x30 || byte >= 0x80;
}

}  // namespace

SerialPacket MakeSerialPacket(SerialFrameKind kind, std::span<const std::uint8_t> bytes) {
  SerialPacket packet;
  packet.kind = kind;
  const std::size_t count = std::min<std::size_t>(bytes.size(), kSerialPayloadSize);
  std::copy_n(bytes.begin(), count, packet.payload.begin());
  packet.length = static_cast<std::uint8_t>(count);
  return packet;
}

serial_pack_t::serial_pack_t() {
  SerialPackReset();
}

void serial_pack_t::SerialPackSetPort(PortWriter writer) {
  std::lock_guard lock(sendMutex_);
  port_ = std::move(writer);
}

void serial_pack_t::SerialPackReset() {
  std::scoped_lock lock(sendMutex_, rxMutex_);
  receiveState_ = kIdle;
  receiveLength_ = 0;
  ringWrite_ = 0;
  ringRead_ = 0;
  ready_ = true;
}

void serial_pack_t::SerialPackRxByte(std::uint8_t byte) {
  std::lock_guard lock(rxMutex_);
  rxByteLocked(byte);
}

void serial_pack_t::SerialPackRxBytes(std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(rxMutex_);
  for (std::uint8_t byte : bytes) rxByteLocked(byte);
}

// A lone 0x15 is a complete one-byte sequence and is stored at once; any other start byte opens
// the given state with itself as the first stored byte.
void serial_pack_t::startRawLocked(std::uint8_t byte, SerialFrameKind kind, std::uint32_t state) {
  receiveLength_ = 0;
  receiveBuffer_[receiveLength_++] = byte;
  if (byte == 0x15) {
    SerialPackStore(kind);
    receiveState_ = kIdle;
  } else {
    receiveState_ = state;
  }
}

void serial_pack_t::appendRawLocked(std::uint8_t byte, SerialFrameKind kind) {
  receiveBuffer_[receiveLength_++] = byte;
  if (byte == 0x04 || byte == 0x15) {
    SerialPackStore(kind);
    receiveState_ = kIdle;
  } else if (receiveLength_ >= kSerialPayloadSize) {
    // A raw sequence that never ends would run past the buffer: drop it and look for a new start.
    receiveLength_ = 0;
    receiveState_ = kIdle;
    // Taken again from idle, the byte begins something new only if it is a start byte; otherwise
    // it is dropped.
    rxByteLocked(byte);
  }
}

void serial_pack_t::appendFrameByteLocked(std::uint8_t byte) {
  receiveBuffer_[receiveLength_++] = byte;
  receiveState_ = kInFrame;
}

void serial_pack_t::rxByteLocked(std::uint8_t byte) {
  switch (receiveState_) {
    case kIdle:
      if (beginsRaw(byte)) {
        startRawLocked(byte, SerialKindRaw, kInRaw);
      } else if (byte == 0x02) {
        startRawLocked(byte, SerialKindRawStx, kInRawStx);
      } else {
        // Any other byte outside a frame is dropped; 0x03 opens a kind 9 frame with an empty
        // buffer.
        receiveLength_ = 0;
        if (byte == 0x03) receiveState_ = kInFrame;
      }
      return;
    case kInRaw:
      if (byte == 0x02) {
        startRawLocked(byte, SerialKindRawStx, kInRawStx);
        return;
      }
      // A further 0x01 or 0x06 restarts the sequence in place as kind 3, so only the latest start
      // and what follows it are stored.
      if (beginsRaw(byte)) receiveLength_ = 0;
      appendRawLocked(byte, SerialKindRaw);
      return;
    case kInRawStx:
      if (byte == 0x01) {
        startRawLocked(byte, SerialKindRaw, kInRaw);
        return;
      }
      // 0x02, 0x06 or 0x15 restart a kind 8 sequence; a 0x15 that restarts it is then stored as a
      // one-byte kind 8 packet.
      if (byte == 0x02 || byte == 0x06 || byte == 0x15) receiveLength_ = 0;
      appendRawLocked(byte, SerialKindRawStx);
      return;
    case kInFrame:
      if (byte == 0x04) {
        // 0x03 directly followed by 0x04 stores nothing.
        if (receiveLength_ > 0) SerialPackStore(SerialKindFrame);
        receiveLength_ = 0;
        receiveState_ = kIdle;
        return;
      }
      if (byte == kEscape) {
        receiveState_ = kAfterEscape;
        return;
      }
      if (beginsRaw(byte) || byte == 0x02) {
        // A control byte inside a frame ends it unfinished and starts what the byte begins.
        receiveLength_ = 0;
        receiveState_ = kIdle;
        rxByteLocked(byte);
        return;
      }
      appendFrameByteLocked(byte);
      break;
    case kAfterEscape:
      // The byte after 0x10 is flipped back: 0x10 0xFC gives 0x03.
      appendFrameByteLocked(static_cast<std::uint8_t>(byte ^ 0xFF));
      break;
    case kSkipping:
      if (byte == 0x03) receiveState_ = kIdle;
      return;
    default:
      receiveLength_ = 0;
      receiveState_ = kIdle;
      return;
  }
  // A frame that reached 64 bytes is too long for a packet: drop it and take the byte afresh.
  if (receiveLength_ >= kSerialPayloadSize) {
    receiveLength_ = 0;
    receiveState_ = kIdle;
    rxByteLocked(byte);
  }
}

void serial_pack_t::SerialPackStore(SerialFrameKind kind) {
  if (receiveLength_ <= 0) {
    receiveLength_ = 0;
    return;
  }
  const std::uint32_t next = (ringWrite_ + 1) % kSerialRingSlots;
  // One slot always stays empty so that equal indices mean an empty ring, which caps it at 15
  // packets; when full, the new packet is dropped.
  if (next != ringRead_) {
    SerialPacket& slot = ring_[ringWrite_];
    slot.kind = kind;
    slot.length = static_cast<std::uint8_t>(receiveLength_);
    std::copy_n(receiveBuffer_.begin(), receiveLength_, slot.payload.begin());
    ringWrite_ = next;
  }
  receiveLength_ = 0;
}

bool serial_pack_t::SerialPackPop(SerialPacket& packet) {
  std::lock_guard lock(rxMutex_);
  if (ringRead_ == ringWrite_) return false;
  packet = ring_[ringRead_];
  ringRead_ = (ringRead_ + 1) % kSerialRingSlots;
  return true;
}

int serial_pack_t::EncodeFrame(const SerialPacket& packet, FrameBuffer& frame) {
  // Only 1 to 63 payload bytes are encoded, matching what the receiver accepts before it drops a
  // frame at 64.
  if (packet.length == 0 || packet.length >= kSerialPayloadSize) return 0;
  int size = 0;
  const auto payload = packet.bytes();
  if (packet.kind == SerialKindFrame) {
    frame[size++] = 0x03;
    for (std::uint8_t byte : payload) {
      if (escapedInFrame(byte)) {
        frame[size++] = kEscape;
        // For example, payload 0x03 0x20 becomes 03 10 FC 20 04.
        frame[size++] = static_cast<std::uint8_t>(byte ^ 0xFF);
      } else {
        frame[size++] = byte;
      }
    }
    frame[size++] = 0x04;
    return size;
  }
  if (packet.kind == SerialKindChecked) {
    std::uint8_t check = 0;
    frame[size++] = 0x02;
    for (std::uint8_t byte : payload) {
      check = static_cast<std::uint8_t>(check + byte);
      if (escapedInChecked(byte)) {
        frame[size++] = kEscape;
        frame[size++] = static_cast<std::uint8_t>(byte ^ 0x80);
      } else {
        frame[size++] = byte;
      }
    }
    // For example, payload 0x05 0x41 sums to 0x46 and becomes 02 10 85 41 C6 03; the top bit keeps
    // the check byte from ever being 0x03.
    frame[size++] = static_cast<std::uint8_t>(check | 0x80);
    frame[size++] = 0x03;
    return size;
  }
  return 0;  // raw sequences are received, never sent
}

bool serial_pack_t::SerialPackSend(const SerialPacket& packet) {
  FrameBuffer frame;
  const int size = EncodeFrame(packet, frame);
  if (size == 0) return false;

  std::lock_guard lock(sendMutex_);
  if (packet.kind == SerialKindChecked) {
    // A checked frame's answer starts after the next 0x03; what comes before it is not ours.
    std::lock_guard rxLock(rxMutex_);
    // Set before the frame is written, so whatever was half-received is abandoned along with
    // everything up to the next 0x03.
    receiveState_ = kSkipping;
  }
  // With no port attached nothing is written and the send counts as done; a failed write clears
  // ready_ until SerialPackReset.
  if (port_ && !port_(std::span<const std::uint8_t>(frame.data(), static_cast<std::size_t>(size)))) {
    ready_ = false;
    return false;
  }
  return true;
}
