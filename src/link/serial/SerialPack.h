#pragma once
// The serial packet codec: packets to byte-stuffed frames for the COM port, and the received byte
// stream back to packets, kept in a ring of 16 slots until the serial link thread takes them.
//
// Kind 9 frames are 0x03, escaped payload, 0x04 (escape: 0x10 then the byte XOR 0xFF for
// 0x01-0x04, 0x06, 0x10, 0x15). Kind 10 frames are 0x02, escaped payload (0x10 then the byte XOR
// 0x80 for bytes below 0x30 or from 0x80 up), the payload sum OR 0x80, 0x03; they are only sent.
// Bytes 0x01, 0x06, 0x15 and 0x02 outside a frame begin raw sequences (kinds 3 and 8) that are
// stored as received up to their 0x04 or 0x15.
//
// Thread use: the receive side is fed from the user-interface thread, packets are popped on the
// serial link thread, frames are sent from both link threads. Every entry point locks what it
// touches, so no pairing of threads can tear the receive state or the ring, and the port can be
// detached (then closed) without racing a send in progress.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>

enum SerialFrameKind : std::uint8_t {
  SerialKindRaw = 3,      // received only: begun by 0x01, 0x06 or a lone 0x15
  SerialKindRawStx = 8,   // received only: begun by 0x02
  SerialKindFrame = 9,    // sent and received: 0x03 ... 0x04
  SerialKindChecked = 10  // sent only: 0x02 ... check 0x03
};

inline constexpr int kSerialPayloadSize = 64;  // a frame's payload is 1 to 63 bytes
inline constexpr int kSerialRingSlots = 16;    // the ring holds at most 15 packets

struct SerialPacket {
  std::uint8_t kind = 0;
  std::uint8_t length = 0;  // payload bytes in use
  std::array<std::uint8_t, kSerialPayloadSize> payload{};

  std::span<const std::uint8_t> bytes() const { return {payload.data(), length}; }
};

// Builds a packet from bytes; a payload of 64 bytes or more is cut to 64 (which the send refuses).
SerialPacket MakeSerialPacket(SerialFrameKind kind, std::span<const std::uint8_t> bytes);

class serial_pack_t {
 public:
  // Writes one whole frame to the port; false when the port failed.
  using PortWriter = std::function<bool(std::span<const std::uint8_t>)>;

  serial_pack_t();
  serial_pack_t(const serial_pack_t&) = delete;
  serial_pack_t& operator=(const serial_pack_t&) = delete;

  // The port frames go to from now on. Attaching waits for a send in progress; detaching (an empty
  // writer) returns only when no send can still write to the old port, so the port may be closed
  // right after.
  void SerialPackSetPort(PortWriter writer);

  // Receive state, ring, transmit state and the ready flag back to their start.
  void SerialPackReset();

  // The receive state machine, fed one byte or a run of bytes at a time.
  void SerialPackRxByte(std::uint8_t byte);
  void SerialPackRxBytes(std::span<const std::uint8_t> bytes);

  // Takes the oldest received packet; false when there is none.
  bool SerialPackPop(SerialPacket& packet);

  // Encodes the packet as a frame of its kind (9 or 10) and writes it to the port. Refuses an
  // empty or over-long packet. True also when no port is attached and nothing was written; false
  // after a failed write, which leaves the codec not ready until the next reset.
  bool SerialPackSend(const SerialPacket& packet);

  // False once a port write failed, until the next reset. Sends are atomic under the codec's own
  // lock, so a send in progress never makes the codec look busy to another sender.
  bool SerialPackIsReady() const { return ready_.load(); }

  // The longest frame: kind 10 with 63 escaped bytes, check byte and both ends.
  static constexpr int kMaxFrameBytes = 2 * (kSerialPayloadSize - 1) + 3;
  using FrameBuffer = std::array<std::uint8_t, kMaxFrameBytes>;
  // The frame of a packet as SerialPackSend writes it; returns its length, 0 for a refused packet.
  static int EncodeFrame(const SerialPacket& packet, FrameBuffer& frame);

 private:
  // The receive side; rxMutex_ held.
  void rxByteLocked(std::uint8_t byte);
  void startRawLocked(std::uint8_t byte, SerialFrameKind kind, std::uint32_t state);
  void appendRawLocked(std::uint8_t byte, SerialFrameKind kind);
  void appendFrameByteLocked(std::uint8_t byte);
  void SerialPackStore(SerialFrameKind kind);

  // Guards the receive state and the ring.
  mutable std::mutex rxMutex_;
  std::uint32_t receiveState_ = 0;
  std::array<std::uint8_t, kSerialPayloadSize> receiveBuffer_{};
  int receiveLength_ = 0;
  std::array<SerialPacket, kSerialRingSlots> ring_{};
  std::uint32_t ringWrite_ = 0;
  std::uint32_t ringRead_ = 0;

  // Serialises sends and guards the port writer.
  std::mutex sendMutex_;
  PortWriter port_;
  std::atomic<bool> ready_{true};
};
