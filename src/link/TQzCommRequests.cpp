// The operations windows and upgrade threads call: readers of the mirrors, requests that post a
// command and return, and requests that wait for the worker while the calling thread's loop runs.

#include <algorithm>

#include "link/LiveWords.h"
#include "link/TQzCommCore.h"
#include "link/usb/ByteOrder.h"

namespace {

using plat::Ms;

// Returned by GetMapPage when no page can be read: the channel number is out of range, or the ECU
// on it sent an identity frame instead of live groups.
constexpr int kNoMapPage = 9;
constexpr std::uint8_t kClearDtcsCode = 0x14;
constexpr std::uint8_t kSelectMapPageCode = 0x9A;

// The WriteMap wait is at most 100 rounds of 5 ms, so about half a second of sleeping plus the
// time the calling thread's loop takes.
constexpr int kWriteMapRounds = 100;
constexpr int kWriteMapMinRounds = 6;  // the written flag counts from the seventh round on
constexpr Ms kWriteMapPause{5};
// The analysis wait is up to 1000 rounds of 10 ms; the interface boot wait is up to 1500 rounds of
// 20 ms, about 30 seconds of sleeping.
constexpr int kAnalysisRounds = 1000;
constexpr Ms kAnalysisPause{10};
constexpr int kInterfaceBootRounds = 1500;
constexpr Ms kInterfaceBootPause{20};

// Up to `rounds` times: let the calling thread's loop run, ask `settled`, pause `pause` on the
// calling thread's clock. Empty when the rounds ran out.
template <typename Settled>
std::optional<LinkResult> Await(int rounds, Ms pause, Settled settled) {
  for (int round = 0; round < rounds; ++round) {
    // Lets a window thread keep handling its messages while it waits. A thread with no event loop
    // only sleeps between checks.
    if (plat::EventLoop* loop = plat::EventLoop::current()) loop->processMessages();
    if (std::optional<LinkResult> result = settled(round)) return result;
    // The pause comes after the check, so a result that is already there on round 0 returns
    // without sleeping.
    plat::currentClock().sleep(pause);
  }
  return std::nullopt;
}

// Maps a finished completion to its result. Any other state, such as one still pending, gives
// nothing, and the wait goes on.
std::optional<LinkResult> Outcome(const TQzComm::Completion& completion) {
  switch (completion.state.load(std::memory_order_acquire)) {
    case TQzComm::Completion::Done:
      return LinkResult::Done;
    case TQzComm::Completion::Failed:
      return LinkResult::Failed;
    case TQzComm::Completion::Unanswered:
      return LinkResult::Unanswered;
    default:
      return std::nullopt;
  }
}

// Packs each word little-endian into 2*N bytes. For example, the word -2 is 0xFFFE and becomes the
// bytes FE FF.
template <std::size_t N>
std::vector<std::uint8_t> WordBytes(std::span<const std::int16_t, N> words) {
  std::vector<std::uint8_t> bytes(2 * N);
  for (std::size_t i = 0; i < N; ++i)
    usb::PutLe16(bytes.data() + 2 * i, static_cast<std::uint16_t>(words[i]));
  return bytes;
}

template <typename Array>
auto WordAt(const Array& words, int index) -> typename Array::value_type {
  // An index out of range reads as 0, so a caller cannot tell a bad index from a word that really
  // is zero.
  if (index < 0 || static_cast<std::size_t>(index) >= words.size()) return 0;
  return words[static_cast<std::size_t>(index)];
}

}  // namespace

// --- readers

std::int16_t TQzComm::Core::GetVidWord(int index) const {
  std::lock_guard lock(lock_);
  return WordAt(records_[0].VID, index);
}

std::int16_t TQzComm::Core::GetSecondVidWord(int index) const {
  std::lock_guard lock(lock_);
  return WordAt(records_[1].VID, index);
}

std::int16_t TQzComm::Core::GetVid2Word(int index) const {
  std::lock_guard lock(lock_);
  return WordAt(records_[0].VID2, index);
}

std::int16_t TQzComm::Core::GetSecondVid2Word(int index) const {
  std::lock_guard lock(lock_);
  return WordAt(records_[1].VID2, index);
}

std::int16_t TQzComm::Core::GetCnf2Word(int index) const {
  std::lock_guard lock(lock_);
  return WordAt(records_[0].cnf2In, index);
}

std::uint8_t TQzComm::Core::GetMapByte(int row, int column) const {
  // The map is 16 by 16 bytes, stored row by row. Row 2, column 3 is byte 2*16+3 = 35; any
  // coordinate outside 0..15 reads as 0.
  if (row < 0 || row > 15 || column < 0 || column > 15) return 0;
  std::lock_guard lock(lock_);
  return records_[0].mapIn[static_cast<std::size_t>(row * 16 + column)];
}

std::uint16_t TQzComm::Core::GetEcuTableWord(int, int) const {
  return 0;
}

void TQzComm::Core::CopyCnf(std::span<std::int16_t, usb::kCnfWords> destination) const {
  std::lock_guard lock(lock_);
  std::copy(records_[0].cnfIn.begin(), records_[0].cnfIn.end(), destination.begin());
}

void TQzComm::Core::CopyCnf2(std::span<std::int16_t, usb::kCnf2Words> destination) const {
  std::lock_guard lock(lock_);
  std::copy(records_[0].cnf2In.begin(), records_[0].cnf2In.end(), destination.begin());
}

void TQzComm::Core::CopyVid(int channel, std::span<std::int16_t, usb::kVidWords> destination) const {
  // Only channels 0 and 1 are copied; any other channel fills the destination with zeros rather
  // than leaving it untouched.
  if (channel != 0 && channel != 1) {
    std::ranges::fill(destination, std::int16_t{0});
    return;
  }
  std::lock_guard lock(lock_);
  std::ranges::copy(records_[std::size_t(channel)].VID, destination.begin());
}

void TQzComm::Core::CopyVid2(int channel, std::span<std::int16_t, usb::kVid2Words> destination) const {
  if (channel != 0 && channel != 1) {
    std::ranges::fill(destination, std::int16_t{0});
    return;
  }
  std::lock_guard lock(lock_);
  std::ranges::copy(records_[std::size_t(channel)].VID2, destination.begin());
}

bool TQzComm::Core::GetObdStatus(std::span<std::uint8_t, usb::kObdStatusSize> destination) const {
  std::lock_guard lock(lock_);
  std::copy(obd_.begin(), obd_.end(), destination.begin());
  return true;
}

void TQzComm::Core::GetInterfaceInfo(std::span<std::uint8_t, usb::kInterfaceInfoSize> destination) const {
  // The destination is zeroed first, so an interface that is off line yields an all-zero record,
  // never stale info.
  std::fill(destination.begin(), destination.end(), std::uint8_t{0});
  std::lock_guard lock(lock_);
  if (GetLinkState(kInterfaceChannel) != kLinkStateOffLine)
    std::copy(info_.bytes.begin(), info_.bytes.end(), destination.begin());
}

ConnectionNumber TQzComm::Core::GetConnection() const {
  // The serial link's own number: it changes the moment that link has a new connection, even while
  // this worker is busy with a request and has not copied its record yet.
  if (linkKind_ == LinkKind::Serial) return serial_ ? serial_->Connection() : kNoConnection;
  std::lock_guard lock(lock_);
  // The connection number counts only while the channel's presence is exactly 1. A record kept
  // from an ECU that has left gives kNoConnection.
  return records_[0].connected == 1 ? records_[0].connection : kNoConnection;
}

EcuIdentity TQzComm::Core::GetEcuIdentity() const {
  std::lock_guard lock(lock_);
  const EcuNodeRecord& record = records_[0];
  const AgreedIdentity& agreed = record.identity;
  return {record.connected == 1 ? record.connection : kNoConnection, agreed.platform, agreed.firmware,
          agreed.serial, agreed.statusWord};
}

// Settling is tied to a connection number. A number from an earlier connection no longer matches
// records_[0].connection, so a late call cannot settle the identity of a newer ECU.
void TQzComm::Core::SettleIdentity(ConnectionNumber connection) {
  if (connection == kNoConnection) return;
  if (linkKind_ == LinkKind::Serial) {
    if (serial_) serial_->SettleIdentity(connection);
    return;
  }
  std::lock_guard lock(lock_);
  EcuNodeRecord& record = records_[0];
  if (record.connected == 1 && record.connection == connection) record.identity.settled = true;
}

ConnectionNumber TQzComm::Core::CurrentLink() const {
  if (linkKind_ == LinkKind::Serial) return serial_ ? serial_->Connection() : kNoConnection;
  return usbLink_.load();
}

LinkTie TQzComm::Core::GetTie() const {
  // The tie pairs the link's own number with the ECU's connection. Posted commands carry both, so
  // they can be matched against the link and the ECU as they were when the request was made.
  return {CurrentLink(), GetConnection()};
}

bool TQzComm::Core::StillOn(ConnectionNumber connection) const {
  // kNoConnection means the caller is bound to no ECU, and it always counts as still on.
  return connection == kNoConnection || GetConnection() == connection;
}

std::uint16_t TQzComm::Core::GetInterfaceVersion() const {
  return static_cast<std::uint16_t>(StatusVersion());
}

int TQzComm::Core::GetMapPage(int channel) const {
  if (!IsEcuChannel(channel)) return kNoMapPage;
  std::lock_guard lock(lock_);
  const EcuNodeRecord& record = records_[static_cast<std::size_t>(channel)];
  if (record.identityFlag) return kNoMapPage;
  // Takes bits 2 to 6 of the lock word's low byte. For example, a low byte of 0x2C (44) gives 44
  // >> 2 = 11, and 11 & 0x1F = 11, so the result is 0..31.
  return ((record.VID2[kVid2LockWord] & 0xFF) >> 2) & 0x1F;
}

std::uint32_t TQzComm::Core::GetSerialNumber(int channel) const {
  if (channel == kInterfaceChannel) {
    std::array<std::uint8_t, usb::kInterfaceInfoSize> info{};
    GetInterfaceInfo(info);
    // The interface's serial is the little-endian word at bytes 4..7 of its info, which is all
    // zeros while the interface is off line.
    return usb::Le32(info.data() + 4);
  }
  if ((channel != 0 && channel != 1) || GetLinkState(channel) != kLinkStateOnLine) return 0;
  std::lock_guard lock(lock_);
  const auto& vid2 = records_[static_cast<std::size_t>(channel)].VID2;
  // Each half goes through uint16 so that a negative word is not sign-extended. For example, low =
  // -1 (0xFFFF) and high = 1 give 0x0001FFFF.
  return static_cast<std::uint16_t>(vid2[kVid2SerialLow]) |
         (static_cast<std::uint32_t>(static_cast<std::uint16_t>(vid2[kVid2SerialHigh])) << 16);
}

namespace {

// Ranges are inclusive, and zero words are skipped as empty. For example, 100, 0, 103 gives
// (100+103)/2 = 101 by integer division. All zeros gives 0, not a division by zero.
template <typename Array>
std::int32_t MeanOfNonZero(const Array& words, std::initializer_list<std::pair<int, int>> ranges) {
  std::int32_t sum = 0;
  std::int32_t count = 0;
  for (const auto& [first, last] : ranges)
    for (int i = first; i <= last; ++i)
      if (const std::int16_t word = words[static_cast<std::size_t>(i)]; word != 0) {
        sum += word;
        ++count;
      }
  return count ? sum / count : 0;
}

}  // namespace

std::int32_t TQzComm::Core::GetAveragePetrolTime() const {
  std::lock_guard lock(lock_);
  // The petrol mean covers the eight words 16..19 and 24..27. The gas mean below covers words
  // 20..23.
  return MeanOfNonZero(records_[0].VID, {{16, 19}, {24, 27}});
}

std::int32_t TQzComm::Core::GetAverageGasTime() const {
  std::lock_guard lock(lock_);
  return MeanOfNonZero(records_[0].VID, {{20, 23}});
}

LinkErrorCode TQzComm::Core::GetLastError() const {
  std::lock_guard lock(lock_);
  return lastError_;
}

void TQzComm::Core::SetLastError(LinkErrorCode code) {
  std::lock_guard lock(lock_);
  lastError_ = code;
}

// --- requests that return at once

void TQzComm::Core::SyncTime(std::uint32_t seconds) {
  // The requests in this group post a command and return at once. They have no completion, so the
  // caller never learns whether the worker carried them out.
  Command command(ThreadCommand::SetClock);
  command.clock = seconds;
  Post(std::move(command));
}

void TQzComm::Core::WriteCnf(std::span<const std::int16_t, usb::kCnfWords> words,
                             ConnectionNumber connection) {
  Command command(ThreadCommand::WriteCnf);
  command.data = WordBytes(words);
  command.connection = connection;
  Post(std::move(command));
}

void TQzComm::Core::WriteCnf2(std::span<const std::int16_t, usb::kCnf2Words> words,
                              ConnectionNumber connection) {
  Command command(ThreadCommand::WriteCnf2);
  command.data = WordBytes(words);
  command.connection = connection;
  Post(std::move(command));
}

void TQzComm::Core::SendEcuFrame(int channel, const EcuCommandFrame& frame, const LinkTie& tie) {
  Command command(ThreadCommand::SendEcuFrame);
  command.channel = channel;
  command.frame = frame;
  command.connection = tie.ecu;
  command.link = tie.link;
  Post(std::move(command));
}

void TQzComm::Core::ClearDtcs(const LinkTie& tie) {
  Command command(ThreadCommand::ClearDtcs);
  command.frame = EcuCommandFrame{kClearDtcsCode};
  command.connection = tie.ecu;
  command.link = tie.link;
  Post(std::move(command));
}

void TQzComm::Core::SelectMapPage(int channel, int page) {
  // This uses the SendEcuFrame overload that takes no tie, so the frame is not bound to the
  // connection of the moment by this call.
  SendEcuFrame(channel, EcuCommandFrame{kSelectMapPageCode, static_cast<std::uint8_t>(page)});
}

void TQzComm::Core::WriteAnalysisBlock(std::span<const std::uint8_t, usb::kAnalysisBlockSize> block) {
  Command command(ThreadCommand::WriteAnalysisBlock);
  command.data.assign(block.begin(), block.end());
  Post(std::move(command));
}

// --- requests that wait

LinkResult TQzComm::Core::ReadRequest(ThreadCommand code, ConnectionNumber connection) {
  // Refuses before posting anything when channel 0 is not on line or the caller's connection has
  // already ended, so no command is queued in vain.
  if (GetLinkState(0) != kLinkStateOnLine || !StillOn(connection)) return LinkResult::NotOnLine;
  auto completion = std::make_shared<Completion>();
  Command command(code);
  command.completion = completion;
  command.connection = connection;
  Post(std::move(command));
  return Await(kRequestRounds, kRequestPause,
               [&](int) -> std::optional<LinkResult> {
                 // Whatever came, it came from another ECU, or from none, once the connection ended.
                 if (!StillOn(connection)) return LinkResult::LinkLost;
                 // The connection check comes before this one, so a Done that arrives after the
                 // ECU changed is reported as LinkLost.
                 if (auto outcome = Outcome(*completion)) return outcome;
                 if (GetLinkState(0) != kLinkStateOnLine || Finished()) return LinkResult::LinkLost;
                 return std::nullopt;
               })
      .value_or(LinkResult::Timeout);
}

LinkResult TQzComm::Core::ReadCnf(ConnectionNumber connection) {
  return ReadRequest(ThreadCommand::ReadCnf, connection);
}
LinkResult TQzComm::Core::ReadCnf2(ConnectionNumber connection) {
  return ReadRequest(ThreadCommand::ReadCnf2, connection);
}
LinkResult TQzComm::Core::ReadMap(ConnectionNumber connection) {
  return ReadRequest(ThreadCommand::ReadMap, connection);
}
LinkResult TQzComm::Core::RefreshConfig(ConnectionNumber connection) {
  return ReadRequest(ThreadCommand::RefreshConfig, connection);
}

LinkResult TQzComm::Core::WriteMap(std::span<const std::uint8_t, usb::kMapSize> map,
                                   ConnectionNumber connection) {
  auto completion = std::make_shared<Completion>();
  Command command(ThreadCommand::WriteMap);
  command.data.assign(map.begin(), map.end());
  command.completion = completion;
  command.connection = connection;
  Post(std::move(command));
  const std::optional<LinkResult> ended =
      Await(kWriteMapRounds, kWriteMapPause, [&](int round) -> std::optional<LinkResult> {
        if (!StillOn(connection)) return LinkResult::LinkLost;
        const std::optional<LinkResult> outcome = Outcome(*completion);
        // A Done that arrives before round 6 is held back, and the wait goes on. Failed or
        // Unanswered does not end the wait either; it is reported once the link leaves on line or
        // the rounds run out.
        if (outcome == LinkResult::Done && round >= kWriteMapMinRounds) return outcome;
        if (GetLinkState(0) != kLinkStateOnLine) return outcome.value_or(LinkResult::LinkLost);
        return std::nullopt;
      });
  // When the rounds run out, an outcome that arrived in the meantime, including an early Done,
  // still wins over Timeout.
  return ended.value_or(Outcome(*completion).value_or(LinkResult::Timeout));
}

bool TQzComm::Core::ReadAnalysisBlock(std::span<std::uint8_t, usb::kAnalysisBlockSize> destination) {
  if (GetLinkState(kInterfaceChannel) != kLinkStateOnLine) return false;
  auto completion = std::make_shared<Completion>();
  {
    std::lock_guard lock(lock_);
    // Only one analysis read can be pending at a time. A second caller gets false, and nothing is
    // posted for it.
    if (analysisRead_ && analysisRead_->pending()) return false;
    analysisRead_ = completion;
  }
  Command command(ThreadCommand::ReadAnalysisBlock);
  command.completion = completion;
  Post(std::move(command));
  const std::optional<LinkResult> ended = Await(kAnalysisRounds, kAnalysisPause, [&](int) {
    std::optional<LinkResult> outcome = Outcome(*completion);
    if (!outcome && GetLinkState(kInterfaceChannel) != kLinkStateOnLine) outcome = LinkResult::LinkLost;
    return outcome;
  });
  // Success needs both Done and a payload of exactly the block size. Anything else leaves the
  // destination untouched.
  if (ended != LinkResult::Done || completion->data.size() != destination.size()) return false;
  std::copy(completion->data.begin(), completion->data.end(), destination.begin());
  return true;
}

bool TQzComm::Core::EnterInterfaceBootMode() {
  const int state = GetLinkState(kInterfaceChannel);
  // Asking again while already in boot mode succeeds without posting, and so does leaving when not
  // in boot mode.
  if (state == kLinkStateBootMode) return true;
  if (state != kLinkStateOnLine) return false;
  PostCommand(ThreadCommand::EnterInterfaceBoot);
  return AwaitInterfaceState(kLinkStateBootMode);
}

bool TQzComm::Core::LeaveInterfaceBootMode() {
  if (GetLinkState(kInterfaceChannel) != kLinkStateBootMode) return true;
  PostCommand(ThreadCommand::LeaveInterfaceBoot);
  return AwaitInterfaceState(kLinkStateOnLine);
}

// The interface leaves the bus and comes back; this can take the boot-loader waits' full bound, so
// it ends as they do when the link stops.
bool TQzComm::Core::AwaitInterfaceState(int state) {
  for (int round = 0; round < kInterfaceBootRounds; ++round) {
    if (GetLinkState(kInterfaceChannel) == state) return true;
    // A false from BootPause ends the wait at once as a failure, rather than spending the
    // remaining rounds.
    if (!BootPause(kInterfaceBootPause)) return false;
  }
  return false;
}

// --- boot-loader exchanges

void TQzComm::Core::WithBootExchange(
    const std::function<void(BootExchange&, std::span<EcuNodeRecord, kEcuChannels>)>& f) {
  // The callback runs under lock_, so it sees boot_ and every channel record as one consistent
  // picture against the poll thread.
  std::lock_guard lock(lock_);
  f(boot_, records_);
}

bool TQzComm::Core::PostFrameBlock(int target, std::span<const std::uint8_t> frames) {
  return PostFrameBlock(target, frames, nullptr);
}

bool TQzComm::Core::PostFrameBlock(int target, std::span<const std::uint8_t> frames,
                                   std::shared_ptr<Completion> completion) {
  // A block must be a whole, non-empty number of frames, no larger than kMaxFrameBlockSize. A
  // rejected block returns false and changes no state.
  if (frames.empty() || frames.size() % usb::kFrameSize != 0 || frames.size() > usb::kMaxFrameBlockSize)
    return false;
  {
    std::lock_guard lock(lock_);
    // Set before posting: the old answer is marked unread, and ReadLiveFrame and NextChannel start
    // watching the new target for its identity frames.
    blockDone_ = false;
    boot_.BootTarget = target;
  }
  Command command(ThreadCommand::FrameBlock);
  command.channel = target;
  command.data.assign(frames.begin(), frames.end());
  command.completion = std::move(completion);
  Post(std::move(command));
  return true;
}

bool TQzComm::Core::TakeFrameBlockAnswer(std::span<std::uint8_t> answer) const {
  std::lock_guard lock(lock_);
  if (!blockDone_) return false;
  // Copies as much as fits. A shorter buffer receives a prefix of the answer, and a longer one
  // keeps its tail bytes.
  std::copy_n(frameBlockIn_.begin(), std::min(answer.size(), frameBlockIn_.size()), answer.begin());
  return true;
}
