// The worker's side of every request other than the poll, over USB: one vendor request, the data
// over the bulk endpoints, and the answer stored in the mirrors before the waiter is told. Commands
// that write close the link on a failure; commands that read disconnect (which first tells an old
// interface that the link ends).

#include <algorithm>
#include <thread>

#include "link/TQzCommCore.h"
#include "link/usb/ByteOrder.h"

namespace {

using plat::Ms;

constexpr Ms kShortTimeout{100};
constexpr Ms kLongTimeout{5000};
constexpr Ms kBlockAnswerRequestTimeout{1000};
constexpr Ms kEcuBlockPause{50};
constexpr int kReadyPolls = 10000;
constexpr int kInterfaceBootDelayMs = 5000;

template <std::size_t N>
void StoreWords(std::array<std::int16_t, N>& words, std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < N; ++i) words[i] = static_cast<std::int16_t>(usb::Le16(bytes.data() + 2 * i));
}

}  // namespace

void TQzComm::Core::ExecuteUsbCommand(const Command& command) {
  if (command.code == ThreadCommand::FrameBlock) {
    ExchangeFrameBlock(command);
    return;
  }
  if (ExecuteExchange(command) && command.completion) command.completion->finish(true);
}

// True when the command was carried out (or, for a refresh, needed nothing).
bool TQzComm::Core::ExecuteExchange(const Command& command) {
  const std::uint32_t version = StatusVersion();
  const auto& data = command.data;

  // A write that fails closes the link; a completed one shows the ECU session as alive.
  const auto write = [&](std::uint32_t code, std::uint32_t argument2, Ms controlTimeout,
                         std::span<const std::uint8_t> bytes, bool inChunks) {
    const bool done = Request(code, argument2, controlTimeout) &&
                      (inChunks ? ChunksOut(bytes, kShortTimeout) : SingleOut(bytes, kShortTimeout));
    if (!done) {
      CloseLink();
      return false;
    }
    interfaceState_ = kLinkStateOnLine;
    return true;
  };
  // A read that fails disconnects; the caller stores what came.
  const auto read = [&](std::uint32_t code, std::span<std::uint8_t> out, bool collectRest) {
    const bool done = Request(code, 0, kShortTimeout) &&
                      (collectRest ? CollectRestIn(out, kShortTimeout) : CollectIn(out, kShortTimeout));
    if (!done) {
      Disconnect();
      return false;
    }
    interfaceState_ = kLinkStateOnLine;
    return true;
  };

  switch (command.code) {
    case ThreadCommand::SetClock: {
      std::array<std::uint8_t, usb::kClockSize> bytes{};
      usb::PutLe32(bytes.data(), command.clock);
      return write(usb::kRequestSetClock, usb::kClockSize, kShortTimeout, bytes, false);
    }
    case ThreadCommand::WriteCnf:
      return data.size() == usb::kCnfSize && write(usb::kRequestWriteCnf, 0, kLongTimeout, data, false);
    case ThreadCommand::WriteCnf2:
      return data.size() == usb::kCnf2Size && write(usb::kRequestWriteCnf2, 0, kLongTimeout, data, false);
    case ThreadCommand::WriteMap:
      return data.size() == usb::kMapSize && write(usb::kRequestWriteMap, 0, kShortTimeout, data, true);
    case ThreadCommand::SendEcuFrame:
      if (!IsEcuChannel(command.channel)) return false;  // nothing is sent
      if (!write(usb::kRequestEcuFrame + static_cast<std::uint32_t>(command.channel), 0, kShortTimeout,
                 command.frame, false))
        return false;
      if (command.bootFrameNumber != 0) NoteBootFrameSent(command.bootFrameNumber);
      return true;
    case ThreadCommand::ClearDtcs:
      if (version < usb::kVersionClearDtcs) return false;
      return write(usb::kRequestClearDtcs, 0, kShortTimeout, command.frame, false);
    case ThreadCommand::WriteAnalysisBlock:
      if (version < usb::kVersionWriteAnalysis) {
        interfaceState_ = kLinkStateOnLine;
        return false;
      }
      return data.size() == usb::kAnalysisBlockSize &&
             write(usb::kRequestWriteAnalysis, 0, kShortTimeout, data, true);

    case ThreadCommand::EnterInterfaceBoot: {
      InterfaceInfo info;
      {
        std::lock_guard lock(lock_);
        info = info_;
      }
      if (info.version() < usb::kVersionInterfaceBoot || !usb::IsBootablePlatform(info.platform()))
        return false;
      if (!Request(usb::kRequestEnterInterfaceBoot, 0, kShortTimeout)) {
        CloseLink();
        return false;
      }
      // The interface takes the record it sent back; some take only its first frame.
      const int moved = device_ ? device_->bulkWrite(endpoints_.out, info.bytes, kShortTimeout) : -1;
      const bool taken =
          moved == static_cast<int>(usb::kFrameSize) || moved == static_cast<int>(usb::kInterfaceInfoSize);
      if (!taken)
        NoteFailure(usb::DescribeRequest(usb::kRequestEnterInterfaceBoot) + ": writing the data moved " +
                    std::to_string(moved) + " bytes");
      CloseLink();
      if (!taken) return false;
      // The interface leaves the bus and comes back running its boot loader.
      SetTimeout(kInterfaceBootDelayMs);
      return true;
    }
    case ThreadCommand::LeaveInterfaceBoot:
      Request(usb::kRequestLeaveInterfaceBoot, 0, kLongTimeout);  // it leaves the bus whatever it answers
      failure_.clear();                                           // so its close is no drop
      CloseLink();
      SetTimeout(kInterfaceBootDelayMs);
      return true;

    case ThreadCommand::ReadCnf: {
      std::array<std::uint8_t, usb::kCnfSize> bytes{};
      if (!read(usb::kRequestReadCnf, bytes, false)) return false;
      std::lock_guard lock(lock_);
      StoreWords(records_[0].cnfIn, bytes);
      return true;
    }
    case ThreadCommand::ReadCnf2: {
      std::array<std::uint8_t, usb::kCnf2Size> bytes{};
      if (!read(usb::kRequestReadCnf2, bytes, false)) return false;
      std::lock_guard lock(lock_);
      StoreWords(records_[0].cnf2In, bytes);
      return true;
    }
    case ThreadCommand::ReadMap: {
      std::array<std::uint8_t, usb::kMapSize> bytes{};
      if (!read(usb::kRequestReadMap, bytes, true)) return false;
      std::lock_guard lock(lock_);
      records_[0].mapIn = bytes;
      return true;
    }
    case ThreadCommand::ReadAnalysisBlock: {
      // An interface that does not know the request has no block to give.
      if (version < usb::kVersionReadAnalysis || !command.completion) return false;
      std::vector<std::uint8_t> block(usb::kAnalysisBlockSize);
      if (!read(usb::kRequestReadAnalysis, block, true)) return false;
      // Only the worker finishes completions, so the block cannot land in one already given up on.
      if (command.completion->pending()) command.completion->data = std::move(block);
      return true;
    }
    case ThreadCommand::RefreshConfig:
      // Older interfaces keep their copies fresh by themselves.
      if (version >= usb::kVersionRefresh && !Request(usb::kRequestRefreshConfig, 0, kShortTimeout)) {
        Disconnect();
        return false;
      }
      return true;

    default:
      return false;
  }
}

void TQzComm::Core::ExchangeFrameBlock(const Command& command) {
  const int target = command.channel;
  const std::span<const std::uint8_t> frames = command.data;
  const std::size_t length = std::min(frames.size(), usb::kMaxFrameBlockSize);
  {
    std::lock_guard lock(lock_);
    lastError_ = LinkErrorCode::None;
  }
  const auto requests = usb::FrameBlockRequestsFor(target);
  if (!requests) {
    std::lock_guard lock(lock_);
    std::fill_n(frameBlockIn_.begin(), length, std::uint8_t{0});
    blockDone_ = true;
    interfaceState_ = kLinkStateOnLine;
    EndFrameBlock(command);
    return;
  }
  // The link closes, and its state says so at once, as after a failed status request: nothing
  // may take the interface for open (or in its boot loader) until the link has opened it again.
  const auto fail = [this](LinkErrorCode code) {
    CloseLink();
    interfaceState_ = kLinkStateOffLine;
    std::lock_guard lock(lock_);
    lastError_ = code;
  };
  const auto length32 = static_cast<std::uint32_t>(length);
  if (!Request(requests->write, length32, kShortTimeout)) return fail(LinkErrorCode::WriteRequestFailed);
  if (!ChunksOut(frames.first(length), kShortTimeout)) return fail(LinkErrorCode::FramesNotWritten);
  if (IsEcuChannel(target)) std::this_thread::sleep_for(kEcuBlockPause);

  for (int poll = 0; poll < kReadyPolls; ++poll) {
    if (worker_.StopRequested()) return fail(LinkErrorCode::InterfaceLost);
    const usb::ReadyStatus ready = UsbReady();
    if (ready == usb::ReadyStatus::Ready) break;
    if (ready == usb::ReadyStatus::Failed) {
      // The status request closed the link.
      std::lock_guard lock(lock_);
      lastError_ = LinkErrorCode::InterfaceLost;
      return;
    }
  }
  if (!Request(requests->read, length32, kBlockAnswerRequestTimeout))
    return fail(LinkErrorCode::ReadRequestFailed);
  std::vector<std::uint8_t> answer(length);
  if (!ChunksIn(answer, kShortTimeout)) return fail(LinkErrorCode::AnswerNotRead);
  {
    std::lock_guard lock(lock_);
    std::copy(answer.begin(), answer.end(), frameBlockIn_.begin());
    blockDone_ = true;
    interfaceState_ = kLinkStateOnLine;
  }
  EndFrameBlock(command);
}

void TQzComm::Core::EndFrameBlock(const Command& command) {
  {
    std::lock_guard lock(pollMutex_);
    blockEndPoll_ = polls_;
  }
  if (command.completion) command.completion->finish(true);
}
