// Any answers the interface device may give, in any pieces, to the link's poll cycle, its block
// reads and a frame block of the interface's boot loader; the link's worker runs as in the program.
// What the link shows is what the device answered:
// - after an interface step: the interface version is the status record's first word; the
//   interface reports its boot loader exactly for version 27; a channel has an ECU exactly when its
//   presence word is 1; the information and OBD-II records are asked for exactly by the versions
//   that have them and are kept as they came;
// - after a channel step: a live frame whose check word is WordCrc32 of its challenge (or both all
//   ones) is an identity frame and leaves the live words alone, any other becomes them; the second
//   group is asked for exactly while the ECU is not in its boot loader, and becomes its words;
// - CNF, CNF2 and the map read are the blocks as they came, and a frame block's answer is its bytes;
// - an exchange that fails drops the link, and it then reports no ECU (no interface, when the
//   interface's own step failed).
// Only the first bytes of an answer count where a piece brings more than the record holds.
//
// Input: a script read from the front as the link and the device need it. The link's next action
// takes one byte (a poll, a read of CNF, CNF2 or the map, or a frame block of 1-4 frames). Each read
// of the IN pipe while the device owes an answer takes one byte, the piece's size (255: the read
// fails; above the size asked for: the size asked for), then the piece's bytes. Each status request
// takes one byte, the status word (255: the request fails). The device owes nothing before the
// first request and once an answer is whole; it takes every request and every write.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "FuzzSupport.h"
#include "link/TQzComm.h"
#include "link/WordCrc32.h"
#include "link/usb/UsbRequests.h"
#include "link/usb/UsbTransfers.h"
#include "platform/Log.h"

namespace {

constexpr plat::Ms kIdleLimit{5000};

std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}
std::uint32_t Be32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
}
std::int16_t Le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8);
}

// One request the device took, and what it answered to it.
struct Exchange {
  std::uint32_t code = 0;
  std::uint32_t argument2 = 0;
  std::vector<std::uint8_t> answer;  // every byte the device sent for it
  bool failed = false;               // a read (or a status request) of it failed
};

// The input, read from the front by the link's device (on the worker) and by the host's actions (on
// this thread, while the worker is idle).
struct Script {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
  std::vector<Exchange> exchanges;
  std::size_t owed = 0;  // bytes the device still owes the last request

  std::optional<std::uint8_t> Next() {
    if (at >= bytes.size()) return std::nullopt;
    return bytes[at++];
  }
  std::span<const std::uint8_t> Take(std::size_t count) {
    count = std::min(count, bytes.size() - at);
    const auto taken = bytes.subspan(at, count);
    at += count;
    return taken;
  }
};

// The answer's size in bytes that the device owes a request.
std::size_t AnswerSize(std::uint32_t code, std::uint32_t argument2) {
  if (code >= usb::kRequestLiveFrame && code < usb::kRequestLiveFrame + 4) return usb::kLiveFrameSize;
  if (code >= usb::kRequestVid2Frame && code < usb::kRequestVid2Frame + 4) return usb::kVid2FrameSize;
  switch (code) {
    case usb::kRequestReadTime:
      return usb::kTimeAnswerSize;
    case usb::kRequestInterfaceStatus:
      return usb::kInterfaceStatusSize;
    case usb::kRequestInterfaceInfo:
      return usb::kInterfaceInfoSize;
    case usb::kRequestObdStatus:
      return usb::kObdStatusSize;
    case usb::kRequestReadCnf:
      return usb::kCnfSize;
    case usb::kRequestReadCnf2:
      return usb::kCnf2Size;
    case usb::kRequestReadMap:
      return usb::kMapSize;
    case usb::kRequestBlockReadInterface:
      return argument2;
    default:
      return 0;
  }
}

class ScriptedDevice : public usb::Device {
 public:
  explicit ScriptedDevice(Script& script) : script_(script) {}

  int control(const usb::ControlSetup& setup, std::span<std::uint8_t> data, usb::Ms) override {
    if (setup.requestType == usb::kVendorOutRequestType && data.size() == usb::kRequestDataSize) {
      script_.exchanges.push_back({Le32(data, 0), Le32(data, 8), {}, false});
      script_.owed = AnswerSize(script_.exchanges.back().code, script_.exchanges.back().argument2);
      return static_cast<int>(data.size());
    }
    if (setup.requestType == usb::kVendorInRequestType && setup.request == usb::kStatusRequest) {
      const auto status = script_.Next();
      if (!status || *status == 0xFF) {
        if (!script_.exchanges.empty()) script_.exchanges.back().failed = true;
        return -1;
      }
      std::fill(data.begin(), data.end(), std::uint8_t{0});
      if (!data.empty()) data[0] = *status;
      return static_cast<int>(data.size());
    }
    return -1;
  }

  int bulkRead(std::uint8_t, std::span<std::uint8_t> buffer, usb::Ms) override {
    // The pipe is empty before the first request and once an answer is whole. Only the link's drain
    // of what an earlier request left asks for pieces of kDrainPiece: the device left nothing.
    if (script_.exchanges.empty() || script_.owed == 0 || buffer.size() == usb::kDrainPiece) return 0;
    Exchange& exchange = script_.exchanges.back();
    const auto size = script_.Next();
    const std::size_t count = size ? std::min<std::size_t>(*size, buffer.size()) : 0;
    const auto piece = script_.Take(count);
    if (!size || *size == 0xFF || piece.size() < count) {
      exchange.failed = true;
      return -1;
    }
    std::copy(piece.begin(), piece.end(), buffer.begin());
    exchange.answer.insert(exchange.answer.end(), piece.begin(), piece.end());
    script_.owed -= std::min(script_.owed, count);
    return static_cast<int>(count);
  }

  int bulkWrite(std::uint8_t, std::span<const std::uint8_t> data, usb::Ms) override {
    return static_cast<int>(data.size());
  }

  usb::FoundEndpoints endpoints() const override {
    return {usb::kDefaultInEndpoint, usb::kDefaultOutEndpoint};
  }

 private:
  Script& script_;
};

class ScriptedBackend : public usb::Backend {
 public:
  explicit ScriptedBackend(Script& script) : script_(script) {}
  usb::OpenOutcome open() override {
    return {usb::OpenResult::Ok, std::make_unique<ScriptedDevice>(script_)};
  }

 private:
  Script& script_;
};

bool IsIdentity(std::span<const std::uint8_t> frame) {
  const std::uint32_t challenge = Be32(frame, 8);
  const std::uint32_t check = Be32(frame, 12);
  return check == WordCrc32(&challenge, 1) || (challenge == 0xFFFFFFFFu && check == 0xFFFFFFFFu);
}

// Whether an exchange brought its whole answer. The time is read in one piece of any size.
bool Whole(const Exchange& e) {
  return !e.failed && (e.code == usb::kRequestReadTime || e.answer.size() >= AnswerSize(e.code, e.argument2));
}
bool AllWhole(std::span<const Exchange> exchanges) {
  return std::all_of(exchanges.begin(), exchanges.end(), Whole);
}

template <std::size_t N>
bool WordsAre(const std::array<std::int16_t, N>& words, std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < N; ++i)
    if (words[i] != Le16(bytes, 2 * i)) return false;
  return true;
}

void CheckInterfaceStep(TQzComm& link, std::span<const Exchange> step) {
  const bool whole = AllWhole(step);
  if (!whole) {
    fuzz::Require(link.GetLinkState(255) == 0 && link.GetLinkState(0) == 0,
                  "a failed interface step leaves no interface");
    return;
  }
  fuzz::Require(step.size() >= 2 && step[1].code == usb::kRequestInterfaceStatus,
                "the interface step asks for the status after the time");
  const std::span<const std::uint8_t> status = step[1].answer;
  const std::uint32_t version = Le32(status, 0);
  const bool bootLoader = version == usb::kVersionBootLoader;
  const bool info = bootLoader || version > usb::kVersionAboveInfo;
  const bool obd = !bootLoader && version > usb::kVersionAboveObd;
  fuzz::Require(step.size() == 2 + info + obd, "the step asks for exactly the records the version has");
  fuzz::Require(link.GetInterfaceVersion() == (version & 0xFFFF), "the interface version is the status's");
  fuzz::Require(link.GetLinkState(255) == (bootLoader ? 3 : 2),
                "the interface reports its boot loader by version");
  if (info) {
    fuzz::Require(step[2].code == usb::kRequestInterfaceInfo, "the information record follows the status");
    std::array<std::uint8_t, usb::kInterfaceInfoSize> kept{};
    link.GetInterfaceInfo(kept);
    fuzz::Require(std::equal(kept.begin(), kept.end(), step[2].answer.begin()),
                  "the information record is kept as it came");
  }
  if (obd) {
    fuzz::Require(step.back().code == usb::kRequestObdStatus, "the OBD-II record comes last");
    std::array<std::uint8_t, usb::kObdStatusSize> kept{};
    link.GetObdStatus(kept);
    fuzz::Require(std::equal(kept.begin(), kept.end(), step.back().answer.begin()),
                  "the OBD-II record is kept as it came");
  }
  for (int channel = 0; channel < 4; ++channel) {
    const int state = link.GetLinkState(channel);
    const bool present = !bootLoader && Le32(status, 4 + 4 * static_cast<std::size_t>(channel)) == 1;
    fuzz::Require(present ? state == 2 || state == 3 : state == 1,
                  "a channel has an ECU exactly when its presence word is 1");
  }
}

void CheckChannelStep(TQzComm& link, std::span<const Exchange> step,
                      const std::array<std::array<std::int16_t, usb::kVidWords>, 2>& vidBefore) {
  const int channel = static_cast<int>(step[0].code - usb::kRequestLiveFrame);
  if (!AllWhole(step)) {
    fuzz::Require(link.GetLinkState(channel) == 1 && link.GetLinkState(255) == 2,
                  "a failed channel step drops the ECU and keeps the interface");
    return;
  }
  const int state = link.GetLinkState(channel);
  fuzz::Require(state == 2 || state == 3, "a channel read to the end keeps its ECU");
  const bool second = step.size() > 1;
  fuzz::Require(second == (state == 2) && step.size() <= 2,
                "the second group is read exactly outside the boot loader");
  if (second)
    fuzz::Require(step[1].code == usb::kRequestVid2Frame + static_cast<std::uint32_t>(channel),
                  "the second group is the same channel's");
  if (channel > 1) return;  // only units 1 and 2 are read out
  std::array<std::int16_t, usb::kVidWords> vid{};
  link.CopyVid(channel, vid);
  const auto frame = std::span<const std::uint8_t>(step[0].answer).first(usb::kLiveFrameSize);
  if (IsIdentity(frame))
    fuzz::Require(vid == vidBefore[static_cast<std::size_t>(channel)],
                  "an identity frame leaves the live words");
  else
    fuzz::Require(WordsAre(vid, frame), "a live frame becomes the live words");
  std::array<std::int16_t, usb::kVid2Words> vid2{};
  link.CopyVid2(channel, vid2);
  if (second)
    fuzz::Require(WordsAre(vid2, step[1].answer), "the second group becomes its words");
  else
    fuzz::Require(vid2 == std::array<std::int16_t, usb::kVid2Words>{},
                  "a boot loader's second group is zero");
}

void CheckBlockRead(TQzComm& link, LinkResult result, std::span<const Exchange> step) {
  fuzz::Require(!step.empty(), "a block read asks for its block");
  const bool whole = Whole(step[0]);
  fuzz::Require((result == LinkResult::Done) == whole, "a block read is done exactly when the block came");
  if (!whole) {
    fuzz::Require(link.GetLinkState(0) == 1, "a failed block read drops the ECU");
    return;
  }
  fuzz::Require(step.size() == 1, "a block read is one exchange");
  const std::span<const std::uint8_t> answer = step[0].answer;
  if (step[0].code == usb::kRequestReadCnf) {
    std::array<std::int16_t, usb::kCnfWords> cnf{};
    link.CopyCnf(cnf);
    fuzz::Require(WordsAre(cnf, answer), "CNF read is the block as it came");
  } else if (step[0].code == usb::kRequestReadCnf2) {
    std::array<std::int16_t, usb::kCnf2Words> cnf2{};
    link.CopyCnf2(cnf2);
    fuzz::Require(WordsAre(cnf2, answer), "CNF2 read is the block as it came");
  } else {
    fuzz::Require(step[0].code == usb::kRequestReadMap, "a block read asks for its block");
    for (int i = 0; i < static_cast<int>(usb::kMapSize); ++i)
      fuzz::Require(link.GetMapByte(i / 16, i % 16) == answer[static_cast<std::size_t>(i)],
                    "the map read is the block as it came");
  }
}

void CheckFrameBlock(TQzComm& link, std::span<const Exchange> step, std::size_t length) {
  std::vector<std::uint8_t> answer(length);
  const bool done = link.TakeFrameBlockAnswer(answer);
  const bool whole = step.size() == 2 && AllWhole(step);
  fuzz::Require(done == whole, "a frame block is answered exactly when its answer came");
  if (!whole) {
    fuzz::Require(link.GetLinkState(255) == 0 && link.GetLastError() != LinkErrorCode::None,
                  "a failed frame block closes the link and says why");
    return;
  }
  fuzz::Require(step[0].code == usb::kRequestBlockWriteInterface &&
                    step[1].code == usb::kRequestBlockReadInterface && step[1].argument2 == length,
                "a frame block is written, then its answer of the same length is asked for");
  fuzz::Require(std::equal(answer.begin(), answer.end(), step[1].answer.begin()),
                "a frame block's answer is its bytes as they came");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    plat::SetLogSink([](std::string_view, plat::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  Script script;
  script.bytes = std::span<const std::uint8_t>(data, size);
  TQzComm link(std::make_unique<ScriptedBackend>(script), nullptr);
  link.SetLockstep(true);
  const auto settle = [&] { fuzz::Require(link.WaitIdle(kIdleLimit), "the link settles"); };

  for (;;) {
    const auto action = script.Next();
    if (!action) break;
    if (link.GetLinkKind() == LinkKind::NoLink) {
      link.PostCommand(ThreadCommand::WatchdogExpired);
      settle();
    }
    const std::size_t first = script.exchanges.size();
    const auto step = [&] { return std::span<const Exchange>(script.exchanges).subspan(first); };
    switch (*action % 6) {
      case 0:
      case 1: {
        std::array<std::array<std::int16_t, usb::kVidWords>, 2> vid{};
        link.CopyVid(0, vid[0]);
        link.CopyVid(1, vid[1]);
        link.PostCommand(ThreadCommand::Poll);
        settle();
        if (step().empty()) break;
        if (step()[0].code == usb::kRequestReadTime)
          CheckInterfaceStep(link, step());
        else
          CheckChannelStep(link, step(), vid);
        break;
      }
      case 2:
      case 3:
      case 4: {
        if (link.GetLinkState(0) != 2) break;
        const LinkResult result = *action % 6 == 2   ? link.ReadCnf()
                                  : *action % 6 == 3 ? link.ReadCnf2()
                                                     : link.ReadMap();
        settle();
        CheckBlockRead(link, result, step());
        break;
      }
      default: {
        if (link.GetLinkState(255) == 0) break;
        const std::size_t frames = 1 + *action / 6 % 4;
        std::vector<std::uint8_t> block(frames * usb::kFrameSize);
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 29 + 3);
        fuzz::Require(link.PostFrameBlock(usb::kInterfaceTarget, block),
                      "a frame block of 1-4 frames is taken");
        settle();
        CheckFrameBlock(link, step(), block.size());
      }
    }
  }
  link.Stop();
  return 0;
}
