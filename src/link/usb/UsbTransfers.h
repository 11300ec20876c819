#pragma once
// The exchanges every request to the interface device is built from: the vendor request that opens
// it, the status request that says whether a frame block's answer is ready, and the ways blocks are
// read and written over the bulk endpoints. Plain functions over a usb::Device; they report results
// and change no link state.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/usb/UsbTransport.h"

namespace usb {

inline constexpr std::uint8_t kVendorOutRequestType = 0x40;  // vendor, host to device, device
inline constexpr std::uint8_t kVendorInRequestType = 0xC0;   // vendor, device to host, device
inline constexpr std::uint8_t kStatusRequest = 0x25;
inline constexpr std::size_t kRequestDataSize = 12;  // three little-endian 32-bit words
inline constexpr Ms kStatusTimeout{5000};
inline constexpr std::size_t kPieceSize = 128;  // the size of every bulk read and chunk

// A collecting read gives up after this many empty reads in a row: a device that sends nothing but
// zero-length packets would otherwise hold the link thread for ever.
inline constexpr int kMaxEmptyReadsInARow = 16;

// The data stage of a vendor request: code, argument 1 (always 0) and argument 2 (the byte count
// that follows, where the request announces one), each little-endian.
std::array<std::uint8_t, kRequestDataSize> VendorRequestData(std::uint32_t code, std::uint32_t argument2);

// Sends the vendor request `code` (bRequest = code, wValue 0, wIndex 0, 12 data bytes). True when
// the transfer succeeded; a device that took fewer than 12 bytes still counts as done. Codes above
// 255 do not fit bRequest and send nothing.
bool VendorRequest(Device& device, std::uint32_t code, std::uint32_t argument2, Ms timeout);

enum class ReadyStatus {
  Ready,     // status word 0: the last frame block's answer can be read
  NotReady,  // any other status word, or a reply too short to hold one
  Failed,    // the status request itself failed: the link must close
};

// The status request (0xC0, 0x25, 12 bytes, 5,000 ms).
ReadyStatus UsbReady(Device& device);

// What the transfers of one block did, for the link's account of a failure: how many were made, and
// whether one of them failed (the device's last error says why) or they moved too few bytes.
struct TransferTally {
  int transfers = 0;
  std::size_t wanted = 0;  // the bytes the block needed
  std::size_t moved = 0;   // the bytes that arrived or went out
  bool transferFailed = false;
  bool overran = false;  // a transfer reported more bytes than it asked for
};

// Collect N: reads of 128 bytes each at the position reached so far, into a buffer of N + 127
// bytes, until at least out.size() bytes have arrived; short and empty reads go on, a failed read
// fails. Only the first out.size() bytes are used: an interface may send more than an answer has.
bool CollectRead(Device& device, std::uint8_t endpoint, std::span<std::uint8_t> out, Ms timeout,
                 TransferTally* tally = nullptr);

// Collect the rest: like CollectRead, but each read asks for the bytes still missing.
bool CollectRest(Device& device, std::uint8_t endpoint, std::span<std::uint8_t> out, Ms timeout,
                 TransferTally* tally = nullptr);

// Reads and drops whatever waits in the IN pipe: reads of kDrainPiece bytes until one brings
// nothing within `timeout` (or fails), at most kMaxDrainReads of them. Returns the bytes dropped.
inline constexpr std::size_t kDrainPiece = 512;
inline constexpr int kMaxDrainReads = 64;
std::size_t DrainIn(Device& device, std::uint8_t endpoint, Ms timeout);

// Exact chunks of 128: pieces of 128 bytes and a last piece of the remainder, each of which must
// move exactly its size.
bool ReadExactChunks(Device& device, std::uint8_t endpoint, std::span<std::uint8_t> out, Ms timeout,
                     TransferTally* tally = nullptr);
bool WriteExactChunks(Device& device, std::uint8_t endpoint, std::span<const std::uint8_t> data, Ms timeout,
                      TransferTally* tally = nullptr);

// Single write: one write of the whole block, which must move exactly its size.
bool SingleWrite(Device& device, std::uint8_t endpoint, std::span<const std::uint8_t> data, Ms timeout,
                 TransferTally* tally = nullptr);

}  // namespace usb
