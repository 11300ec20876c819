#include "link/usb/UsbTransfers.h"

#include <algorithm>
#include <vector>

#include "link/usb/ByteOrder.h"

namespace usb {
namespace {

// The caller's tally, or `own` where the caller keeps none, started afresh for a block of `wanted`
// bytes.
TransferTally& startTally(TransferTally* given, TransferTally& own, std::size_t wanted) {
  TransferTally& tally = given ? *given : own;
  tally = {.wanted = wanted};
  return tally;
}

// Counts one transfer of `asked` bytes that returned `result`; false when it failed or overran.
bool tallied(TransferTally& tally, std::size_t asked, int result) {
  ++tally.transfers;
  if (result < 0) {
    tally.transferFailed = true;
    return false;
  }
  if (static_cast<std::size_t>(result) > asked) {
    tally.overran = true;
    return false;
  }
  tally.moved += static_cast<std::size_t>(result);
  return true;
}

// The reads of both collecting disciplines; `pieceFor` says how much each read asks for.
template <typename PieceFor>
bool collect(Device& device, std::uint8_t endpoint, std::span<std::uint8_t> out, Ms timeout,
             TransferTally* given, PieceFor pieceFor) {
  TransferTally own;
  TransferTally& tally = startTally(given, own, out.size());
  const std::size_t wanted = out.size();
  // Room for a last read of a whole piece that starts just before the end.
  std::vector<std::uint8_t> buffer(wanted + kPieceSize - 1);
  int emptyInARow = 0;
  while (tally.moved < wanted) {
    const std::size_t ask = pieceFor(wanted - tally.moved);
    const std::size_t before = tally.moved;
    if (!tallied(tally, ask, device.bulkRead(endpoint, std::span(buffer).subspan(before, ask), timeout)))
      return false;
    if (tally.moved == before) {
      if (++emptyInARow >= kMaxEmptyReadsInARow) return false;
      continue;
    }
    emptyInARow = 0;
  }
  std::copy_n(buffer.begin(), wanted, out.begin());
  return true;
}

// Pieces of 128 and the remainder, each of which must move whole.
template <typename Move>
bool inChunks(std::size_t size, TransferTally* given, Move move) {
  TransferTally own;
  TransferTally& tally = startTally(given, own, size);
  for (std::size_t at = 0; at < size; at += kPieceSize) {
    const std::size_t piece = std::min(kPieceSize, size - at);
    const std::size_t before = tally.moved;
    if (!tallied(tally, piece, move(at, piece)) || tally.moved - before != piece) return false;
  }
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
                 TransferTally* tally) {
  return collect(device, endpoint, out, timeout, tally, [](std::size_t) { return kPieceSize; });
}

bool CollectRest(Device& device, std::uint8_t endpoint, std::span<std::uint8_t> out, Ms timeout,
                 TransferTally* tally) {
  return collect(device, endpoint, out, timeout, tally, [](std::size_t missing) { return missing; });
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

bool ReadExactChunks(Device& device, std::uint8_t endpoint, std::span<std::uint8_t> out, Ms timeout,
                     TransferTally* tally) {
  return inChunks(out.size(), tally, [&](std::size_t at, std::size_t piece) {
    return device.bulkRead(endpoint, out.subspan(at, piece), timeout);
  });
}

bool WriteExactChunks(Device& device, std::uint8_t endpoint, std::span<const std::uint8_t> data, Ms timeout,
                      TransferTally* tally) {
  return inChunks(data.size(), tally, [&](std::size_t at, std::size_t piece) {
    return device.bulkWrite(endpoint, data.subspan(at, piece), timeout);
  });
}

bool SingleWrite(Device& device, std::uint8_t endpoint, std::span<const std::uint8_t> data, Ms timeout,
                 TransferTally* given) {
  TransferTally own;
  TransferTally& tally = startTally(given, own, data.size());
  return tallied(tally, data.size(), device.bulkWrite(endpoint, data, timeout)) && tally.moved == data.size();
}

}  // namespace usb
