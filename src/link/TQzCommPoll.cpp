// The poll cycle: one step per poll command. The interface step reads the interface's status and
// picks the first channel with an ECU; each channel step reads one ECU's two live groups and moves
// on to the next channel, and after the last one back to the interface.

#include <algorithm>

#include "link/LiveWords.h"
#include "link/TQzCommCore.h"
#include "link/usb/ByteOrder.h"
#include "platform/Log.h"

namespace {

constexpr plat::Ms kTimeRequestTimeout{5000};
constexpr plat::Ms kTimeAnswerTimeout{1000};
constexpr plat::Ms kShortRequestTimeout{100};
constexpr plat::Ms kRecordReadTimeout{2000};
constexpr plat::Ms kLiveReadTimeout{100};

}  // namespace

void TQzComm::Core::PollInterface(const Command& command) {
  if (command.code == ThreadCommand::Poll)
    InterfaceStep();
  else
    ExecuteUsbCommand(command);
}

void TQzComm::Core::PollEcu(const Command& command) {
  const int channel = currentChannel_;
  if (!IsEcuChannel(channel)) {
    linkKind_ = LinkKind::UsbInterface;
    return;
  }
  if (command.code == ThreadCommand::Poll)
    ChannelStep(channel);
  else
    ExecuteUsbCommand(command);
}

void TQzComm::Core::InterfaceStep() {
  if (!Request(usb::kRequestReadTime, 0, kTimeRequestTimeout)) {
    CloseLink();
    interfaceState_ = kLinkStateOffLine;
    return;
  }
  const auto loseInterface = [this] {
    Disconnect();
    interfaceState_ = kLinkStateOffLine;
  };
  std::array<std::uint8_t, usb::kTimeAnswerSize> time{};
  if (!ReadOnceIn(time, kTimeAnswerTimeout)) return loseInterface();

  InterfaceStatus status;
  if (!Request(usb::kRequestInterfaceStatus, 0, kShortRequestTimeout) ||
      !CollectIn(status.bytes, kRecordReadTimeout))
    return loseInterface();
  {
    std::lock_guard lock(lock_);
    timeAnswer_ = time;
    status_ = status;
  }
  const std::uint32_t version = status.version();
  const bool bootLoader = version == usb::kVersionBootLoader;

  if (bootLoader || version > usb::kVersionAboveInfo) {
    InterfaceInfo info;
    if (!Request(usb::kRequestInterfaceInfo, 0, kShortRequestTimeout) ||
        !CollectIn(info.bytes, kRecordReadTimeout))
      return loseInterface();
    std::lock_guard lock(lock_);
    info_ = info;
  }
  if (bootLoader) {
    // The interface runs its own boot loader: no channel is looked at.
    linkKind_ = LinkKind::UsbInterface;
    interfaceState_ = kLinkStateInterfaceOnly;
    return;
  }
  if (version > usb::kVersionAboveObd) {
    ObdStatusRecord obd{};
    if (!Request(usb::kRequestObdStatus, 0, kShortRequestTimeout) || !CollectIn(obd, kRecordReadTimeout))
      return loseInterface();
    std::lock_guard lock(lock_);
    obd_ = obd;
  }

  int current = kNoChannel;
  {
    std::lock_guard lock(lock_);
    // From the top down, so that the lowest channel with an ECU is read first.
    for (int channel = kEcuChannels - 1; channel >= 0; --channel) {
      const auto presence = static_cast<std::int32_t>(status.presence(channel));
      EcuNodeRecord& record = records_[static_cast<std::size_t>(channel)];
      if (presence == 1) {
        current = channel;
        // An ECU that was not on this channel at the last look begins a connection of its own.
        if (record.connected != 1) {
          record.connection = NextConnectionNumber();
          record.identity.settled = false;
        }
      } else if (record.connected != presence) {
        ResetNodeRecord(record);
        if (boot_.BootTarget == channel) {
          boot_.BootTarget = kNoChannel;
          boot_.identityArrived = false;
          boot_.newIdentity = false;
        }
      }
    }
    for (int channel = 0; channel < kEcuChannels; ++channel)
      records_[static_cast<std::size_t>(channel)].connected =
          static_cast<std::int32_t>(status.presence(channel));
    currentChannel_ = current;
  }
  if (current == kNoChannel) {
    linkKind_ = LinkKind::UsbInterface;
    interfaceState_ = kLinkStateInterfaceOnly;
  } else {
    linkKind_ = LinkKind::UsbChannel;
    interfaceState_ = kLinkStateOnLine;
  }
}

void TQzComm::Core::ChannelStep(int channel) {
  if (!ReadLiveFrame(channel)) {
    Disconnect();
    return;
  }
  bool identity = false;
  {
    std::lock_guard lock(lock_);
    identity = records_[static_cast<std::size_t>(channel)].identityFlag;
    // A boot loader sends no second group.
    if (identity) records_[static_cast<std::size_t>(channel)].VID2.fill(0);
  }
  if (!identity && !ReadVid2Frame(channel)) {
    Disconnect();
    return;
  }
  interfaceState_ = kLinkStateOnLine;

  bool another = false;
  {
    std::lock_guard lock(lock_);
    another = !identity && NoteEcuIdentity(channel);
    NextChannel(channel);
  }
  if (another)
    plat::Log(plat::kLogLink, plat::LogLevel::Info,
              "Another ECU answers on channel " + std::to_string(channel) + ": a new connection.");
}

// Under the lock: the channel the next poll reads.
void TQzComm::Core::NextChannel(int channel) {
  // While a boot-loader exchange waits on its target in boot mode, the cycle stays on that channel.
  const int target = boot_.BootTarget;
  if (boot_.pollTargetPending && IsEcuChannel(target) &&
      records_[static_cast<std::size_t>(target)].identityFlag) {
    if (channel == target) boot_.pollTargetPending = false;
    currentChannel_ = target;
    return;
  }
  int next = channel + 1;
  while (next < kEcuChannels && records_[static_cast<std::size_t>(next)].connected != 1) ++next;
  currentChannel_ = next;
  linkKind_ = next < kEcuChannels ? LinkKind::UsbChannel : LinkKind::UsbInterface;
}

// Under the lock. Another ECU can take the channel's place between two looks at the interface's
// status, its presence never dropping: what its frames agree on tells it apart, and it is a new
// connection exactly as after a drop. True when that happened.
bool TQzComm::Core::NoteEcuIdentity(int channel) {
  EcuNodeRecord& record = records_[static_cast<std::size_t>(channel)];
  AgreedIdentity& identity = record.identity;
  const auto word = [](std::int16_t value) { return static_cast<std::uint16_t>(value); };
  bool another = identity.note(record.VID2[kVid2PlatformNumber], word(record.VID[kVidFirmwareVersion]));
  another = identity.noteSerial(word(record.VID2[kVid2SerialLow]) |
                                (std::uint32_t{word(record.VID2[kVid2SerialHigh])} << 16)) ||
            another;
  identity.noteStatusWord(word(record.VID[kVidStatusWord]));
  if (!another || record.connected != 1) return false;
  record.connection = NextConnectionNumber();
  identity.settled = false;
  return true;
}

bool TQzComm::Core::ReadLiveFrame(int channel) {
  if (!IsEcuChannel(channel)) return false;
  std::array<std::uint8_t, usb::kLiveFrameSize> frame{};
  if (!Request(usb::kRequestLiveFrame + static_cast<std::uint32_t>(channel), 0, kShortRequestTimeout) ||
      !CollectIn(frame, kLiveReadTimeout))
    return false;
  std::lock_guard lock(lock_);
  EcuNodeRecord& record = records_[static_cast<std::size_t>(channel)];
  if (usb::IsIdentityFrame(frame)) {
    // Only a frame read after the awaited boot-loader frame went out can answer it.
    if (boot_.BootTarget == channel && boot_.frameSent >= boot_.frameAwaited) {
      boot_.identityArrived = true;
      if (!std::equal(boot_.lastIdentity.begin(), boot_.lastIdentity.end(), frame.begin())) {
        std::copy_n(frame.begin(), boot_.lastIdentity.size(), boot_.lastIdentity.begin());
        boot_.newIdentity = true;
      }
    }
    NoteIdentityFrame(record, usb::Be32(frame.data() + 8));
  } else {
    NoteLiveFrame(record, frame);
  }
  return true;
}

bool TQzComm::Core::ReadVid2Frame(int channel) {
  if (!IsEcuChannel(channel)) return false;
  std::array<std::uint8_t, usb::kVid2FrameSize> frame{};
  if (!Request(usb::kRequestVid2Frame + static_cast<std::uint32_t>(channel), 0, kShortRequestTimeout) ||
      !CollectIn(frame, kLiveReadTimeout))
    return false;
  std::lock_guard lock(lock_);
  auto& vid2 = records_[static_cast<std::size_t>(channel)].VID2;
  for (std::size_t i = 0; i < vid2.size(); ++i)
    vid2[i] = static_cast<std::int16_t>(usb::Le16(frame.data() + 2 * i));
  return true;
}
