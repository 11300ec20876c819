#pragma once
// The interface device's vendor requests, the sizes of what each one moves, and the firmware
// versions from which the interface knows a request. Shared by the link (which sends them) and the
// simulated device (which answers them).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace usb {

enum RequestCode : std::uint8_t {
  kRequestLiveFrame = 3,  // 3 + channel: the channel's live frame
  kRequestReadTime = 7,
  kRequestSetClock = 8,
  kRequestReadCnf = 9,
  kRequestWriteCnf = 13,
  kRequestEcuFrame = 17,  // 17 + channel: one command frame to the channel's ECU
  kRequestReadMap = 21,
  kRequestWriteMap = 25,
  kRequestInterfaceStatus = 29,
  kRequestLinkEnds = 30,
  kRequestBlockWriteChannel0 = 32,
  kRequestBlockReadChannel0 = 33,
  kRequestClearDtcs = 44,
  kRequestVid2Frame = 45,  // 45 + channel: the channel's second live group
  kRequestReadCnf2 = 49,
  kRequestWriteCnf2 = 53,
  kRequestInterfaceInfo = 57,
  kRequestEnterInterfaceBoot = 58,
  kRequestBlockWriteInterface = 60,
  kRequestBlockReadInterface = 61,
  kRequestLeaveInterfaceBoot = 62,
  kRequestObdStatus = 63,
  kRequestBlockWriteChannel1 = 64,
  kRequestBlockReadChannel1 = 65,
  kRequestBlockWriteChannel2 = 66,
  kRequestBlockReadChannel2 = 67,
  kRequestBlockWriteChannel3 = 68,
  kRequestBlockReadChannel3 = 69,
  kRequestReadAnalysis = 72,
  kRequestWriteAnalysis = 73,
  kRequestRefreshConfig = 76,
};

inline constexpr int kChannelCount = 4;
inline constexpr int kInterfaceTarget = 255;  // the interface itself, where a channel is expected

// Sizes on the wire.
inline constexpr std::size_t kLiveFrameSize = 144;  // 72 words
inline constexpr std::size_t kVidWords = 72;
inline constexpr std::size_t kVid2FrameSize = 256;  // 128 words
inline constexpr std::size_t kVid2Words = 128;
inline constexpr std::size_t kCnfSize = 160;  // 80 words
inline constexpr std::size_t kCnfWords = 80;
inline constexpr std::size_t kCnf2Size = 128;  // 64 words
inline constexpr std::size_t kCnf2Words = 64;
inline constexpr std::size_t kMapSize = 256;  // 16 x 16 bytes, row after row
inline constexpr std::size_t kTimeAnswerSize = 4;
inline constexpr std::size_t kClockSize = 4;
inline constexpr std::size_t kInterfaceStatusSize = 20;
inline constexpr std::size_t kInterfaceInfoSize = 64;
inline constexpr std::size_t kObdStatusSize = 128;
inline constexpr std::size_t kEcuFrameSize = 8;
inline constexpr std::size_t kAnalysisBlockSize = 9244;
inline constexpr std::size_t kFrameSize = 8;             // one frame of a frame block
inline constexpr std::size_t kMaxFrameBlockSize = 2048;  // 256 frames

// Interface firmware versions (the first word of the interface status).
inline constexpr std::uint32_t kVersionBootLoader = 27;        // the interface runs its boot loader
inline constexpr std::uint32_t kVersionBelowLinkEnds = 80;     // request 30 only below this
inline constexpr std::uint32_t kVersionClearDtcs = 0x114;      // request 44 from this
inline constexpr std::uint32_t kVersionAboveInfo = 0x117;      // request 57 above this (or at 27)
inline constexpr std::uint32_t kVersionInterfaceBoot = 0x118;  // request 58 from this
inline constexpr std::uint32_t kVersionAboveObd = 0x121;       // request 63 above this
inline constexpr std::uint32_t kVersionReadAnalysis = 0x134;   // request 72 from this
inline constexpr std::uint32_t kVersionWriteAnalysis = 0x140;  // request 73 from this
inline constexpr std::uint32_t kVersionRefresh = 0x252;        // request 76 from this

// Interface platforms whose boot loader can be started (request 58).
inline constexpr std::uint16_t kBootablePlatforms[] = {0x11, 0x2A, 0x2B, 0x3A, 0x3F, 0x40, 0x42};
bool IsBootablePlatform(std::uint16_t platform);

// The write and read request of a frame block for a target (channel 0-3 or kInterfaceTarget).
struct FrameBlockRequests {
  std::uint8_t write;
  std::uint8_t read;
};
std::optional<FrameBlockRequests> FrameBlockRequestsFor(int target);
// The other way round: the target of a frame-block request code, if it is one.
std::optional<int> FrameBlockTarget(std::uint8_t code, bool* isWrite = nullptr);

// For the link's log: the request's code, what it asks for and whom, for example "request 3 (live
// frame, channel 0)" or "request 29 (interface status, interface)".
std::string DescribeRequest(std::uint32_t code);

// A live frame is an identity frame (its ECU runs the boot loader) when its check word (bytes 12 to
// 15) equals WordCrc32 of its challenge word (bytes 8 to 11), both most significant byte first, or
// when both words are all ones.
bool IsIdentityFrame(std::span<const std::uint8_t, kLiveFrameSize> frame);

}  // namespace usb
