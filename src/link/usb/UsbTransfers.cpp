#include "link/usb/UsbTransfers.h"

#include <algorithm>
#include <vector>

#include "link/usb/ByteOrder.h"

namespace usb {
namespace {

// The reads of both collecting disciplines; `pieceFor` says how much each read asks for.
template <typename PieceFor>
bool collect(Device& device, std::uint8_t endpoint, std::span<std::uint8_t> out, Ms timeout, bool* tooLong,
             PieceFor pieceFor) {
  if (tooLong) *tooLong = false;
  const std::size_t wanted = out.size();
  // Room for a last read of a full piece that starts just before the end.
  std::vector<std::uint8_t> buffer(wanted + kPieceSize - 1);
  std::size_t got = 0;
  int emptyInARow = 0;
  while (got < wanted) {
    const std::size_t ask = pieceFor(wanted - got);
    const int moved = device.bulkRead(endpoint, std::span(buffer).subspan(got, ask), timeout);
    if (moved < 0 || static_cast<std::size_t>(moved) > ask) return false;
    if (moved == 0) {
      if (++emptyInARow >= kMaxEmptyReadsInARow) return false;
      continue;
    }
    emptyInARow = 0;
    got += static_cast<std::size_t>(moved);
  }
  if (got > wanted) {
    if (tooLong) *tooLong = true;
    return false;
  }
  std::copy_n(buffer.begin(), wanted, out.begin());
  return true;
}

}  // namespace

std::array<std::uint8_t, kRequestDataSize> VendorRequestData(std::uint32_t code, std::uint32_t argument2) {
  std::array<std::uint8_t, kRequestDataSize> data{};
  PutLe32(data.data(), code);
  PutLe32(data.data() + 4, 0);
  PutLe32(data.data() + 8, argument2);
  return data;
}

bool VendorRequest(Device& device, std::uint32_t code, std::uint32_t argument2, Ms timeout) {
  if (code > 0xFF) return false;
  auto data = VendorRequestData(code, argument2);
  const ControlSetup setup{kVendorOutRequestType, static_cast<std::uint8_t>(code), 0, 0};
  return device.control(setup, data, timeout) >= 0;
}

ReadyStatus UsbReady(Device& device) {
  std::array<std::uint8_t, kRequestDataSize> reply{};
  const ControlSetup setup{kVendorInRequestType, kStatusRequest, 0, 0};
  const int moved = device.control(setup, reply, kStatusTimeout);
  if (moved < 0) return ReadyStatus::Failed;
  // Only what arrived counts; a reply without a whole status word says nothing about readiness.
  if (moved < 4) return ReadyStatus::NotReady;
  const std::uint32_t status =
      reply[0] | (reply[1] << 8) | (reply[2] << 16) | (static_cast<std::uint32_t>(reply[3]) << 24);
  return status == 0 ? ReadyStatus::Ready : ReadyStatus::NotReady;
}

bool CollectRead(Device& device, std::uint8_t endpoint, std::span<std::uint8_t> out, Ms timeout,
                 bool* tooLong) {
  return collect(device, endpoint, out, timeout, tooLong, [](std::size_t) { return kPieceSize; });
}

bool CollectRest(Device& device, std::uint8_t endpoint, std::span<std::uint8_t> out, Ms timeout,
                 bool* tooLong) {
  return collect(device, endpoint, out, timeout, tooLong, [](std::size_t missing) { return missing; });
}

std::size_t DrainIn(Device& device, std::uint8_t endpoint, Ms timeout) {
  std::array<std::uint8_t, kDrainPiece> piece{};
  std::size_t dropped = 0;
  for (int read = 0; read < kMaxDrainReads; ++read) {
    const int moved = device.bulkRead(endpoint, piece, timeout);
    if (moved < 0) break;
    // A zero-length packet is something too: a stray one ends no answer.
    dropped += static_cast<std::size_t>(moved);
  }
  return dropped;
}

bool ReadExactChunks(Device& device, std::uint8_t endpoint, std::span<std::uint8_t> out, Ms timeout) {
  for (std::size_t at = 0; at < out.size(); at += kPieceSize) {
    const auto piece = out.subspan(at, std::min(kPieceSize, out.size() - at));
    if (device.bulkRead(endpoint, piece, timeout) != static_cast<int>(piece.size())) return false;
  }
  return true;
}

bool WriteExactChunks(Device& device, std::uint8_t endpoint, std::span<const std::uint8_t> data, Ms timeout) {
  for (std::size_t at = 0; at < data.size(); at += kPieceSize) {
    const auto piece = data.subspan(at, std::min(kPieceSize, data.size() - at));
    if (device.bulkWrite(endpoint, piece, timeout) != static_cast<int>(piece.size())) return false;
  }
  return true;
}

bool SingleWrite(Device& device, std::uint8_t endpoint, std::span<const std::uint8_t> data, Ms timeout) {
  return device.bulkWrite(endpoint, data, timeout) == static_cast<int>(data.size());
}

}  // namespace usb
