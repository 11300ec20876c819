/*
 * Maps targets to their frame-block write and read request codes and back, and turns any request
 * code into a line for the link's log. The two lookups share kChannelBlocks and kInterfaceBlock,
 * so a change to either table changes both directions. DescribeRequest tries the per-channel code
 * groups, then the frame-block codes, and falls back to the interface requests' names.
 * IsIdentityFrame decodes two words of a live frame and compares them.
 */
#include "link/usb/UsbRequests.h"

#include <algorithm>

#include "link/WordCrc32.h"
#include "link/usb/ByteOrder.h"
#include "link/usb/UsbTransfers.h"

namespace usb {
namespace {

// Indexed by channel number, so entry order must follow channels 0 to 3.
constexpr FrameBlockRequests kChannelBlocks[kChannelCount] = {
    {kRequestBlockWriteChannel0, kRequestBlockReadChannel0},
    {kRequestBlockWriteChannel1, kRequestBlockReadChannel1},
    {kRequestBlockWriteChannel2, kRequestBlockReadChannel2},
    {kRequestBlockWriteChannel3, kRequestBlockReadChannel3},
};
constexpr FrameBlockRequests kInterfaceBlock = {kRequestBlockWriteInterface, kRequestBlockReadInterface};

// The requests of one channel each: the first code of each group of four.
struct ChannelRequests {
  std::uint8_t first;
  const char* name;
};
// Each group covers first to first + 3, one code per channel: 17 to 20 are the ECU command frames
// of channels 0 to 3.
constexpr ChannelRequests kPerChannel[] = {
    {kRequestLiveFrame, "live frame"},
    {kRequestEcuFrame, "ECU command frame"},
    {kRequestVid2Frame, "second live group"},
};

const char* InterfaceRequestName(std::uint32_t code) {
  switch (code) {
    case kRequestReadTime:
      return "time";
    case kRequestSetClock:
      return "set the clock";
    case kRequestReadCnf:
      return "read the configuration";
    case kRequestWriteCnf:
      return "write the configuration";
    case kRequestReadMap:
      return "read the map";
    case kRequestWriteMap:
      return "write the map";
    case kRequestInterfaceStatus:
      return "interface status";
    case kRequestLinkEnds:
      return "link ends";
    case kRequestClearDtcs:
      return "clear trouble codes";
    case kRequestReadCnf2:
      return "read the second configuration";
    case kRequestWriteCnf2:
      return "write the second configuration";
    case kRequestInterfaceInfo:
      return "interface information";
    case kRequestEnterInterfaceBoot:
      return "start the interface's boot loader";
    case kRequestLeaveInterfaceBoot:
      return "leave the interface's boot loader";
    case kRequestObdStatus:
      return "OBD-II status";
    case kRequestReadAnalysis:
      return "read the analysis block";
    case kRequestWriteAnalysis:
      return "write the analysis block";
    case kRequestRefreshConfig:
      return "refresh the configuration";
    case kStatusRequest:
      return "frame block status";
    default:
      return "unknown";
  }
}

}  // namespace

bool IsBootablePlatform(std::uint16_t platform) {
  return std::find(std::begin(kBootablePlatforms), std::end(kBootablePlatforms), platform) !=
         std::end(kBootablePlatforms);
}

// Target 255 gets the interface pair; negative numbers, 4 to 254 and anything above 255 give
// nothing.
std::optional<FrameBlockRequests> FrameBlockRequestsFor(int target) {
  if (target >= 0 && target < kChannelCount) return kChannelBlocks[target];
  if (target == kInterfaceTarget) return kInterfaceBlock;
  return std::nullopt;
}

// isWrite is set only when the code is found and left alone otherwise.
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

std::string DescribeRequest(std::uint32_t code) {
  const std::string number = "request " + std::to_string(code) + " (";
  const auto target = [](int channel) {
    return channel == kInterfaceTarget ? std::string("interface") : "channel " + std::to_string(channel);
  };
  // Code 18 lies in 17 to 20, so it reads request 18 (ECU command frame, channel 1); code 33
  // matches no group and falls through to the frame-block lookup as channel 0's read.
  for (const ChannelRequests& group : kPerChannel)
    if (code >= group.first && code < group.first + std::uint32_t{kChannelCount})
      return number + group.name + ", " + target(static_cast<int>(code - group.first)) + ")";
  bool isWrite = false;
  // FrameBlockTarget sees only the low byte, so without this guard code 289 would be taken for 33,
  // channel 0's frame-block read; above 255 the name comes from InterfaceRequestName, which gives
  // unknown.
  if (code <= 0xFF)
    if (const auto blockTarget = FrameBlockTarget(static_cast<std::uint8_t>(code), &isWrite))
      return number + (isWrite ? "write a frame block, " : "read a frame block's answer, ") +
             target(*blockTarget) + ")";
  return number + InterfaceRequestName(code) + ", interface)";
}

bool IsIdentityFrame(std::span<const std::uint8_t, kLiveFrameSize> frame) {
  const std::uint32_t challenge = Be32(frame.data() + 8);
  const std::uint32_t check = Be32(frame.data() + 12);
  // WordCrc32 gets the decoded challenge as one word, not the frame's raw bytes.
  return check == WordCrc32(&challenge, 1) || (challenge == 0xFFFFFFFFu && check == 0xFFFFFFFFu);
}

}  // namespace usb
