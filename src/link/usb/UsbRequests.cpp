#include "link/usb/UsbRequests.h"

#include <algorithm>

#include "link/WordCrc32.h"
#include "link/usb/ByteOrder.h"

namespace usb {
namespace {

constexpr FrameBlockRequests kChannelBlocks[kChannelCount] = {
    {kRequestBlockWriteChannel0, kRequestBlockReadChannel0},
    {kRequestBlockWriteChannel1, kRequestBlockReadChannel1},
    {kRequestBlockWriteChannel2, kRequestBlockReadChannel2},
    {kRequestBlockWriteChannel3, kRequestBlockReadChannel3},
};
constexpr FrameBlockRequests kInterfaceBlock = {kRequestBlockWriteInterface, kRequestBlockReadInterface};

}  // namespace

bool IsBootablePlatform(std::uint16_t platform) {
  return std::find(std::begin(kBootablePlatforms), std::end(kBootablePlatforms), platform) !=
         std::end(kBootablePlatforms);
}

std::optional<FrameBlockRequests> FrameBlockRequestsFor(int target) {
  if (target >= 0 && target < kChannelCount) return kChannelBlocks[target];
  if (target == kInterfaceTarget) return kInterfaceBlock;
  return std::nullopt;
}

std::optional<int> FrameBlockTarget(std::uint8_t code, bool* isWrite) {
  auto found = [&](int target, bool write) -> std::optional<int> {
    if (isWrite) *isWrite = write;
    return target;
  };
  for (int channel = 0; channel < kChannelCount; ++channel) {
    if (code == kChannelBlocks[channel].write) return found(channel, true);
    if (code == kChannelBlocks[channel].read) return found(channel, false);
  }
  if (code == kInterfaceBlock.write) return found(kInterfaceTarget, true);
  if (code == kInterfaceBlock.read) return found(kInterfaceTarget, false);
  return std::nullopt;
}

bool IsIdentityFrame(std::span<const std::uint8_t, kLiveFrameSize> frame) {
  const std::uint32_t challenge = Be32(frame.data() + 8);
  const std::uint32_t check = Be32(frame.data() + 12);
  return check == WordCrc32(&challenge, 1) || (challenge == 0xFFFFFFFFu && check == 0xFFFFFFFFu);
}

}  // namespace usb
