/*
 * Simulates the USB interface device: its enumeration, its vendor control requests with their bulk
 * data stages and bulk-in replies, its own boot loader, the ECUs on its channels, and its copies
 * of the primary ECU's configuration and map. Every public method takes mutex_, and most first
 * call applyDue(), which brings a powered-off device back, services the ECUs, releases late
 * replies and refreshes copies that are due. control() checks and logs a request. It then either
 * opens an OutStage, which bulkOut() fills until completeOutStage() acts on it, or answers at once
 * through answerRequest(). queueReply() cuts each reply into packets on inPipe_ for bulkIn() to
 * hand out. A generation number rises whenever the device leaves the bus, so handles opened before
 * that point become stale.
 */
#include "sim/SimInterface.h"

#include <algorithm>

#include "link/usb/ByteOrder.h"

namespace sim {
namespace {

using usb::Le32;
using usb::PutLe16;
using usb::PutLe32;

// Serializes each word as two little-endian bytes, so N words give 2N bytes.
template <std::size_t N>
std::vector<std::uint8_t> wordBytes(const std::array<std::int16_t, N>& words) {
  std::vector<std::uint8_t> bytes(2 * N);
  for (std::size_t i = 0; i < N; ++i) PutLe16(bytes.data() + 2 * i, static_cast<std::uint16_t>(words[i]));
  return bytes;
}

// The inverse of wordBytes: a short byte vector leaves the remaining words zero, and a lone final
// byte of an odd-length vector is ignored.
template <std::size_t N>
std::array<std::int16_t, N> bytesToWords(const std::vector<std::uint8_t>& bytes) {
  std::array<std::int16_t, N> words{};
  for (std::size_t i = 0; i < N && 2 * i + 1 < bytes.size(); ++i)
    words[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return words;
}

// Builds one configuration whose first interface has one alternate setting holding a bulk IN and a
// bulk OUT endpoint, which is the list isInEndpoint() and isOutEndpoint() search.
usb::ConfigurationLayout standardLayout(std::uint8_t in, std::uint8_t out) {
  return {{{{usb::EndpointLayout{in, usb::kTransferTypeBulk},
             usb::EndpointLayout{out, usb::kTransferTypeBulk}}}}};
}

// Upper-case hexadecimal with a 0x prefix and no padding: 10 gives 0xA, and 0 gives 0x0 because
// the do-loop emits one digit before testing.
std::string hex(unsigned value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), digits[value % 16]);
    value /= 16;
  } while (value);
  return "0x" + text;
}

bool isEcuFrameRequest(std::uint8_t code) {
  // ECU frame requests take one code per channel, starting at kRequestEcuFrame.
  return code >= usb::kRequestEcuFrame && code < usb::kRequestEcuFrame + usb::kChannelCount;
}

// Requests that write into the primary ECU.
bool writesPrimaryEcu(std::uint8_t code) {
  // control() refuses these while no ECU sits on the primary channel, unless writes without an ECU
  // are accepted.
  return code == usb::kRequestSetClock || code == usb::kRequestWriteCnf || code == usb::kRequestWriteMap ||
         code == usb::kRequestWriteCnf2 || code == usb::kRequestWriteAnalysis;
}

}  // namespace

SimInterface::SimInterface(plat::Clock& clock) : clock_(clock), start_(clock.now()) {
  layout_ = standardLayout(usb::kDefaultInEndpoint, usb::kDefaultOutEndpoint);
  // Gives each tail position a distinct value, from 0x40 upward.
  for (std::size_t i = 0; i < infoTail_.size(); ++i) infoTail_[i] = static_cast<std::uint8_t>(0x40 + i);
  PutLe16(obd_.data(), 6);      // protocol
  PutLe16(obd_.data() + 2, 1);  // CAN
  obd_[8] = 0x40;               // closed loop
  obd_[9] = 0x07;               // all three valid
  obd_[11] = 128;
  obd_[12] = 128;
  // The self-refresh period of old firmware counts from construction.
  lastSelfRefresh_ = start_;
  // Keeps the interface boot loader's platform the same as the reported one; setPlatform() does
  // this too.
  interfaceBoot_.setPlatform(platform_);
}

// --- identity

void SimInterface::setVersion(std::uint32_t version) {
  std::lock_guard lock(mutex_);
  applicationVersion_ = version;
}

std::uint32_t SimInterface::version() const {
  std::lock_guard lock(mutex_);
  return runningVersion();
}

void SimInterface::setPlatform(std::uint16_t platform) {
  std::lock_guard lock(mutex_);
  platform_ = platform;
  interfaceBoot_.setPlatform(platform);
}

void SimInterface::setSerialNumber(std::uint32_t serial) {
  std::lock_guard lock(mutex_);
  serial_ = serial;
}

void SimInterface::setInfoTail(const std::array<std::uint8_t, 56>& bytes) {
  std::lock_guard lock(mutex_);
  infoTail_ = bytes;
}

std::array<std::uint8_t, usb::kInterfaceInfoSize> SimInterface::interfaceInfo() const {
  std::lock_guard lock(mutex_);
  return infoRecord();
}

// While the boot loader runs, kVersionBootLoader replaces the application version everywhere the
// version is reported or checked.
std::uint32_t SimInterface::runningVersion() const {
  return bootLoader_ ? usb::kVersionBootLoader : applicationVersion_;
}

// Layout: running version in bytes 0-1, platform in bytes 2-3, serial in bytes 4-7, then the
// 56-byte tail from byte 8. Callers hold mutex_.
std::array<std::uint8_t, usb::kInterfaceInfoSize> SimInterface::infoRecord() const {
  std::array<std::uint8_t, usb::kInterfaceInfoSize> info{};
  PutLe16(info.data(), static_cast<std::uint16_t>(runningVersion()));
  PutLe16(info.data() + 2, platform_);
  PutLe32(info.data() + 4, serial_);
  std::copy(infoTail_.begin(), infoTail_.end(), info.begin() + 8);
  return info;
}

bool SimInterface::inBootLoader() const {
  std::lock_guard lock(mutex_);
  return bootLoader_;
}

void SimInterface::setBootLoader(bool running) {
  std::lock_guard lock(mutex_);
  // Switches mode only: the device stays on the bus and its generation is unchanged.
  bootLoader_ = running;
}

// --- enumeration

void SimInterface::setProductId(std::uint16_t productId) {
  std::lock_guard lock(mutex_);
  productId_ = productId;
}

void SimInterface::setBootLoaderProductId(std::uint16_t productId) {
  std::lock_guard lock(mutex_);
  bootProductId_ = productId;
}

void SimInterface::setEndpoints(std::uint8_t in, std::uint8_t out) {
  std::lock_guard lock(mutex_);
  layout_ = standardLayout(in, out);
}

void SimInterface::setConfigurationLayout(const usb::ConfigurationLayout& layout) {
  std::lock_guard lock(mutex_);
  layout_ = layout;
}

usb::ConfigurationLayout SimInterface::configurationLayout() const {
  std::lock_guard lock(mutex_);
  return layout_;
}

void SimInterface::setClaimFails(bool fails) {
  std::lock_guard lock(mutex_);
  claimFails_ = fails;
}

void SimInterface::setActiveConfiguration(std::uint8_t value) {
  std::lock_guard lock(mutex_);
  activeConfiguration_ = value;
}

int SimInterface::setConfigurationCount() const {
  std::lock_guard lock(mutex_);
  return setConfigurationCount_;
}

void SimInterface::setMaxPacketSize(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  // A size of zero becomes 1, and the reply packet limit is pulled down so it never exceeds the
  // maximum packet size.
  maxPacket_ = std::max<std::size_t>(bytes, 1);
  packetLimit_ = std::min(packetLimit_, maxPacket_);
}

void SimInterface::setReplyPacketLimit(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  // Clamped to between 1 and the maximum packet size, so 0 becomes 1.
  packetLimit_ = std::clamp<std::size_t>(bytes, 1, maxPacket_);
}

// --- the bus

void SimInterface::unplug() {
  // Drops everything in flight and raises the generation so open handles fail. Clearing returnAt_
  // means applyDue() never brings the device back by itself; only replug() does.
  std::lock_guard lock(mutex_);
  plugged_ = false;
  ++generation_;
  returnAt_.reset();
  inPipe_.clear();
  lateReplies_.clear();
  outStage_.reset();
  blockAnswer_.reset();
}

void SimInterface::replug() {
  std::lock_guard lock(mutex_);
  // Unplugged, the device lost its power: it starts again as from any power cycle.
  powerUp(!interfaceBoot_.canStartApplication());
}

bool SimInterface::plugged() const {
  std::lock_guard lock(mutex_);
  return plugged_;
}

std::uint64_t SimInterface::generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

int SimInterface::openHandles() const {
  std::lock_guard lock(mutex_);
  return openHandles_;
}

int SimInterface::openCount() const {
  std::lock_guard lock(mutex_);
  return openCount_;
}

// --- ECUs

SimEcu* SimInterface::ecuAt(int channel) {
  // Expects mutex_ to be held and takes no lock itself; the pointer points into ecus_ and stays
  // valid until that channel is attached or detached again.
  if (channel < 0 || channel >= usb::kChannelCount || !ecus_[static_cast<std::size_t>(channel)])
    return nullptr;
  return &*ecus_[static_cast<std::size_t>(channel)];
}

// Both an empty channel and an ECU inside its power-off time count as absent.
bool SimInterface::ecuPresent(int channel) const {
  return channel >= 0 && channel < usb::kChannelCount && ecus_[static_cast<std::size_t>(channel)] &&
         ecus_[static_cast<std::size_t>(channel)]->present();
}

SimEcu* SimInterface::primaryEcu() {
  return ecuAt(primary_);
}

void SimInterface::attachEcu(int channel, const SimEcu& ecu) {
  if (channel < 0 || channel >= usb::kChannelCount) return;
  std::lock_guard lock(mutex_);
  // Stores a copy of `ecu`, so later changes to the caller's object do not reach the simulation.
  ecus_[static_cast<std::size_t>(channel)] = ecu;
  // On the primary channel the interface's copies take the new ECU's values at once.
  if (channel == primary_)
    for (CopyKind kind : {CopyKind::Cnf, CopyKind::Cnf2, CopyKind::Map}) refreshCopy(kind);
}

void SimInterface::detachEcu(int channel) {
  if (channel < 0 || channel >= usb::kChannelCount) return;
  std::lock_guard lock(mutex_);
  // The interface's copies keep their last values; without a primary ECU, refreshCopy() leaves
  // them untouched.
  ecus_[static_cast<std::size_t>(channel)].reset();
}

bool SimInterface::hasEcu(int channel) const {
  std::lock_guard lock(mutex_);
  return channel >= 0 && channel < usb::kChannelCount && ecus_[static_cast<std::size_t>(channel)].has_value();
}

void SimInterface::setPrimaryChannel(int channel) {
  std::lock_guard lock(mutex_);
  // An out-of-range channel is clamped to the nearest valid one, so -1 becomes 0; the copies are
  // not refreshed here.
  primary_ = std::clamp(channel, 0, usb::kChannelCount - 1);
}

void SimInterface::setAcceptWritesWithoutEcu(bool accept) {
  std::lock_guard lock(mutex_);
  acceptWritesWithoutEcu_ = accept;
}

std::array<std::int16_t, usb::kCnfWords> SimInterface::cnfCopy() {
  std::lock_guard lock(mutex_);
  // Runs applyDue() first so that refreshes due by now show in the copy returned.
  applyDue(clock_.now());
  return cnfCopy_;
}

std::array<std::int16_t, usb::kCnf2Words> SimInterface::cnf2Copy() {
  std::lock_guard lock(mutex_);
  applyDue(clock_.now());
  return cnf2Copy_;
}

MapPage SimInterface::mapCopy() {
  std::lock_guard lock(mutex_);
  applyDue(clock_.now());
  return mapCopy_;
}

void SimInterface::setObdStatus(const std::array<std::uint8_t, usb::kObdStatusSize>& record) {
  std::lock_guard lock(mutex_);
  obd_ = record;
}

std::array<std::uint8_t, usb::kObdStatusSize> SimInterface::obdStatus() const {
  std::lock_guard lock(mutex_);
  return obd_;
}

// --- boot loaders and power

SimFlash SimInterface::interfaceFlash() const {
  std::lock_guard lock(mutex_);
  return interfaceBoot_.flash();
}

void SimInterface::setInterfaceStartsIncompleteImage(bool starts) {
  std::lock_guard lock(mutex_);
  interfaceBoot_.startIncompleteImage = starts;
}

void SimInterface::powerCycle(Ms offFor) {
  std::lock_guard lock(mutex_);
  const Ms now = clock_.now();
  applyDue(now);
  // Leaves the bus for `offFor`; applyDue() then powers the device up in the boot loader when the
  // interface image cannot start.
  leaveBus(!interfaceBoot_.canStartApplication(), now, offFor);
}

void SimInterface::powerCycleEcu(int channel, std::optional<Ms> offFor) {
  std::lock_guard lock(mutex_);
  // Does nothing for an empty channel; without `offFor` the ECU's own powerOffTime is used.
  if (SimEcu* ecu = ecuAt(channel)) ecu->powerCycle(clock_.now(), offFor.value_or(ecu->powerOffTime));
}

// --- timing and faults

void SimInterface::setLatencies(const Latencies& latencies) {
  std::lock_guard lock(mutex_);
  latencies_ = latencies;
}

SimInterface::Latencies SimInterface::latencies() const {
  std::lock_guard lock(mutex_);
  return latencies_;
}

void SimInterface::injectFault(std::uint8_t code, Fault fault, bool always) {
  std::lock_guard lock(mutex_);
  // Each request code holds one fault, and a new one replaces the previous; unless `always` is
  // set, control() removes the fault the first time it is used.
  faults_[code] = {fault, always};
}

void SimInterface::injectLateAnswer(std::uint8_t code, Ms after, bool always) {
  std::lock_guard lock(mutex_);
  faults_[code] = {Fault::Late, always, after};
}

void SimInterface::clearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

void SimInterface::setIgnoreWrites(bool ignore) {
  std::lock_guard lock(mutex_);
  ignoreWrites_ = ignore;
}

void SimInterface::setWrongReadBack(std::optional<int> word) {
  std::lock_guard lock(mutex_);
  wrongReadBackWord_ = word;
}

void SimInterface::setCnfReadHook(std::function<void(int, std::array<std::int16_t, usb::kCnfWords>&)> hook) {
  std::lock_guard lock(mutex_);
  cnfReadHook_ = std::move(hook);
}

void SimInterface::setNeverReady(bool never) {
  std::lock_guard lock(mutex_);
  neverReady_ = never;
}

void SimInterface::setUnansweredFiller(UnansweredFiller filler) {
  std::lock_guard lock(mutex_);
  unansweredFiller_ = filler;
}

void SimInterface::setLongerAnswer(std::uint8_t code, std::size_t extra) {
  std::lock_guard lock(mutex_);
  // Zero removes the entry, so that request's answers return to their normal length.
  if (extra == 0)
    longerAnswers_.erase(code);
  else
    longerAnswers_[code] = extra;
}

// --- what happened

void SimInterface::keepRecentLog(std::size_t entries) {
  std::lock_guard lock(mutex_);
  // Keeps at least one entry and trims the oldest at once; logFirst_ counts every dropped entry,
  // so log numbers stay stable across trims.
  logLimit_ = std::max<std::size_t>(entries, 1);
  while (log_.size() > *logLimit_) {
    log_.pop_front();
    ++logFirst_;
  }
}

std::vector<SimInterface::LogEntry> SimInterface::log() const {
  std::lock_guard lock(mutex_);
  return {log_.begin(), log_.end()};
}

// *from is the next log number wanted and is raised to the oldest kept entry if older ones were
// dropped: with logFirst_ 10 and five entries, *from 12 returns entries 12 to 14. *from is not
// moved past them, and logged() gives the next number.
std::vector<SimInterface::LogEntry> SimInterface::logFrom(std::size_t* from) const {
  std::lock_guard lock(mutex_);
  *from = std::max(*from, logFirst_);
  const std::size_t skip = *from - logFirst_;
  if (skip >= log_.size()) return {};
  return {log_.begin() + static_cast<std::ptrdiff_t>(skip), log_.end()};
}

std::size_t SimInterface::logged() const {
  std::lock_guard lock(mutex_);
  return logFirst_ + log_.size();
}

int SimInterface::count(std::uint8_t code) const {
  std::lock_guard lock(mutex_);
  const auto found = counts_.find(code);
  return found == counts_.end() ? 0 : found->second;
}

std::map<std::uint8_t, int> SimInterface::counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

void SimInterface::clearLog() {
  std::lock_guard lock(mutex_);
  // An unfinished data stage keeps its bytes but loses its entry.
  logFirst_ += log_.size();
  log_.clear();
  // The per-code counts restart together with the log.
  counts_.clear();
}

// Returns the entry's stable log number, logFirst_ plus its index; when a limit is set and
// reached, the oldest entry is dropped first.
std::size_t SimInterface::logEntry(LogEntry entry) {
  if (logLimit_ && log_.size() >= *logLimit_) {
    log_.pop_front();
    ++logFirst_;
  }
  ++counts_[entry.code];
  log_.push_back(std::move(entry));
  return logFirst_ + log_.size() - 1;
}

// Null once the entry has been trimmed or cleared; bulkOut() then still feeds the stage but logs
// nothing more.
SimInterface::LogEntry* SimInterface::loggedEntry(std::size_t number) {
  if (number < logFirst_ || number - logFirst_ >= log_.size()) return nullptr;
  return &log_[number - logFirst_];
}

std::vector<std::string> SimInterface::violations() const {
  std::lock_guard lock(mutex_);
  return violations_;
}

// --- transport side

SimInterface::Enumeration SimInterface::enumerate() {
  std::lock_guard lock(mutex_);
  applyDue(clock_.now());
  Enumeration found;
  // An unplugged device returns an Enumeration with present left false; in the boot loader it
  // shows the boot loader's product id.
  if (!plugged_) return found;
  found.present = true;
  found.productId = bootLoader_ ? bootProductId_ : productId_;
  found.layout = layout_;
  found.claimFails = claimFails_;
  found.generation = generation_;
  found.activeConfiguration = activeConfiguration_;
  return found;
}

bool SimInterface::reachable(std::uint64_t generation) const {
  std::lock_guard lock(mutex_);
  return alive(generation);
}

void SimInterface::noteOpen(bool accepted) {
  std::lock_guard lock(mutex_);
  // Every open attempt is counted, but only accepted ones become open handles, which noteClose()
  // gives back.
  ++openCount_;
  if (accepted) ++openHandles_;
}

void SimInterface::noteClose() {
  std::lock_guard lock(mutex_);
  --openHandles_;
}

void SimInterface::selectConfiguration(std::uint8_t value) {
  std::lock_guard lock(mutex_);
  ++setConfigurationCount_;
  activeConfiguration_ = value;
}

void SimInterface::service() {
  std::lock_guard lock(mutex_);
  applyDue(clock_.now());
}

bool SimInterface::alive(std::uint64_t generation) const {
  // Handles carry the generation they were opened in; any unplug or leaveBus since then makes them
  // stale, even after the device has returned.
  return plugged_ && generation == generation_;
}

void SimInterface::applyDue(Ms now) {
  // The device powers up only after leaveBus() set returnAt_; an unplug clears it.
  if (!plugged_ && returnAt_ && now >= *returnAt_) powerUp(returnAsBootLoader_);
  for (auto& ecu : ecus_)
    if (ecu) ecu->service(now);
  // lateReplies_ is kept sorted by due time, so stopping at the first reply not yet due releases
  // them in due order.
  while (!lateReplies_.empty() && lateReplies_.front().due <= now) {
    queueReply(lateReplies_.front().bytes, lateReplies_.front().zlp);
    lateReplies_.pop_front();
  }
  // Copies not yet due are kept for a later call.
  std::vector<PendingCopy> later;
  for (const PendingCopy& pending : pendingCopies_) {
    if (pending.due <= now)
      refreshCopy(pending.kind);
    else
      later.push_back(pending);
  }
  pendingCopies_ = std::move(later);
  // Firmware without the refresh request keeps its copies in step by itself.
  if (!bootLoader_ && applicationVersion_ < usb::kVersionRefresh &&
      now - lastSelfRefresh_ >= latencies_.selfRefreshPeriod) {
    // Refreshes all three at most once per selfRefreshPeriod, measured from the last such refresh.
    for (CopyKind kind : {CopyKind::Cnf, CopyKind::Cnf2, CopyKind::Map}) refreshCopy(kind);
    lastSelfRefresh_ = now;
  }
}

// Copies from the primary ECU's current state, and the map copy is the page currently selected;
// without a primary ECU the copy keeps its old value.
void SimInterface::refreshCopy(CopyKind kind) {
  const SimEcu* ecu = primaryEcu();
  if (!ecu) return;
  switch (kind) {
    case CopyKind::Cnf:
      cnfCopy_ = ecu->cnf;
      break;
    case CopyKind::Cnf2:
      cnf2Copy_ = ecu->readCnf2();
      break;
    case CopyKind::Map:
      mapCopy_ = ecu->maps[static_cast<std::size_t>(ecu->mapPage())];
      break;
  }
}

void SimInterface::scheduleCopy(CopyKind kind, Ms due) {
  // A due time at or before now refreshes at once instead of waiting for the next applyDue().
  if (due <= clock_.now())
    refreshCopy(kind);
  else
    pendingCopies_.push_back({due, kind});
}

// Packets are at most min(maxPacket_, packetLimit_) bytes, so 100 bytes with both at 64 give
// packets of 64 and 36.
void SimInterface::queueReply(std::span<const std::uint8_t> reply, bool zlp) {
  const std::size_t packet = std::min(maxPacket_, packetLimit_);
  bool lastWasFull = false;
  for (std::size_t at = 0; at < reply.size(); at += packet) {
    const std::size_t size = std::min(packet, reply.size() - at);
    inPipe_.emplace_back(reply.begin() + static_cast<std::ptrdiff_t>(at),
                         reply.begin() + static_cast<std::ptrdiff_t>(at + size));
    // Only a packet of exactly maxPacket_ counts as full, so 128 bytes at 64 with zlp set queue
    // 64, 64 and an empty packet, and an empty reply with zlp set queues one empty packet.
    lastWasFull = size == maxPacket_;
  }
  // A reply that ends on a full packet needs a zero-length one where the host asks for more.
  if (zlp && (reply.empty() || lastWasFull)) inPipe_.emplace_back();
}

void SimInterface::powerUp(bool bootLoader) {
  plugged_ = true;
  bootLoader_ = bootLoader;
  // After a programming, the application comes up with the image's version; in the boot loader the
  // application version stays as it was.
  if (!bootLoader_)
    if (const auto programmed = interfaceBoot_.imageVersion()) applicationVersion_ = *programmed;
  returnAt_.reset();
}

void SimInterface::leaveBus(bool bootLoaderAfter, Ms now, Ms offFor) {
  plugged_ = false;
  ++generation_;
  inPipe_.clear();
  lateReplies_.clear();
  outStage_.reset();
  blockAnswer_.reset();
  // applyDue() powers the device up again once now + offFor has passed, in the boot loader when
  // bootLoaderAfter is set.
  returnAt_ = now + offFor;
  returnAsBootLoader_ = bootLoaderAfter;
}

void SimInterface::violation(std::string text) {
  // Only records the host's breach of the wire protocol; the caller decides whether to stall.
  violations_.push_back(std::move(text));
}

bool SimInterface::knows(std::uint8_t code) const {
  const std::uint32_t v = runningVersion();
  // In the boot loader, only the requests listed here exist.
  if (v == usb::kVersionBootLoader) {
    switch (code) {
      case usb::kRequestReadTime:
      case usb::kRequestInterfaceStatus:
      case usb::kRequestInterfaceInfo:
      case usb::kRequestLinkEnds:
      case usb::kRequestBlockWriteInterface:
      case usb::kRequestBlockReadInterface:
      case usb::kRequestLeaveInterfaceBoot:
        return true;
      default:
        return false;
    }
  }
  // Live and VID2 frame requests exist only for a channel with a present ECU.
  if (code >= usb::kRequestLiveFrame && code < usb::kRequestLiveFrame + usb::kChannelCount)
    return ecuPresent(code - usb::kRequestLiveFrame);
  if (code >= usb::kRequestVid2Frame && code < usb::kRequestVid2Frame + usb::kChannelCount)
    return ecuPresent(code - usb::kRequestVid2Frame);
  if (isEcuFrameRequest(code)) return true;
  bool isWrite = false;
  // Frame blocks are known for ECU targets only; the interface's own target exists just in its
  // boot loader.
  if (auto target = usb::FrameBlockTarget(code, &isWrite)) return *target != usb::kInterfaceTarget;
  switch (code) {
    case usb::kRequestReadTime:
    case usb::kRequestSetClock:
    case usb::kRequestReadCnf:
    case usb::kRequestWriteCnf:
    case usb::kRequestReadMap:
    case usb::kRequestWriteMap:
    case usb::kRequestInterfaceStatus:
    case usb::kRequestReadCnf2:
    case usb::kRequestWriteCnf2:
      return true;
    case usb::kRequestLinkEnds:
      // Known only below this version.
      return v < usb::kVersionBelowLinkEnds;
    case usb::kRequestClearDtcs:
      return v >= usb::kVersionClearDtcs;
    case usb::kRequestInterfaceInfo:
      return v > usb::kVersionAboveInfo;
    case usb::kRequestEnterInterfaceBoot:
      // Also needs a platform whose interface can boot.
      return v >= usb::kVersionInterfaceBoot && usb::IsBootablePlatform(platform_);
    case usb::kRequestObdStatus:
      return v > usb::kVersionAboveObd;
    case usb::kRequestReadAnalysis:
      return v >= usb::kVersionReadAnalysis;
    case usb::kRequestWriteAnalysis:
      return v >= usb::kVersionWriteAnalysis;
    case usb::kRequestRefreshConfig:
      return v >= usb::kVersionRefresh;
    default:
      return false;
  }
}

// The number of bytes that follow on the bulk OUT pipe after a request, or nothing for requests
// that only answer; a frame block write takes the count argument 2 announces, and a frame block
// read takes none.
std::optional<std::size_t> SimInterface::dataStageSize(std::uint8_t code, std::uint32_t argument2) const {
  if (isEcuFrameRequest(code)) return usb::kEcuFrameSize;
  bool isWrite = false;
  if (usb::FrameBlockTarget(code, &isWrite))
    return isWrite ? std::optional<std::size_t>(argument2) : std::nullopt;
  switch (code) {
    case usb::kRequestSetClock:
      return usb::kClockSize;
    case usb::kRequestWriteCnf:
      return usb::kCnfSize;
    case usb::kRequestWriteMap:
      return usb::kMapSize;
    case usb::kRequestClearDtcs:
      return usb::kEcuFrameSize;
    case usb::kRequestWriteCnf2:
      return usb::kCnf2Size;
    case usb::kRequestEnterInterfaceBoot:
      return usb::kInterfaceInfoSize;
    case usb::kRequestWriteAnalysis:
      return usb::kAnalysisBlockSize;
    default:
      return std::nullopt;
  }
}

SimInterface::Outcome SimInterface::control(std::uint64_t generation, const usb::ControlSetup& setup,
                                            std::span<std::uint8_t> data) {
  std::lock_guard lock(mutex_);
  const Ms now = clock_.now();
  applyDue(now);
  // A stale handle or an unplugged device gets an empty Outcome.
  if (!alive(generation)) return {};
  Outcome stall;
  stall.delay = latencies_.answer;
  // Rebuilds the 8-byte setup packet for the log: type, request, then little-endian wValue, wIndex
  // and wLength.
  std::array<std::uint8_t, 8> setupPacket{setup.requestType, setup.request};
  PutLe16(setupPacket.data() + 2, setup.value);
  PutLe16(setupPacket.data() + 4, setup.index);
  PutLe16(setupPacket.data() + 6, static_cast<std::uint16_t>(data.size()));

  // The status poll is the only IN request: it replies 0 when a frame block answer is ready and 1
  // otherwise, and it is logged under kStatusRequestCode.
  if (setup.requestType == usb::kVendorInRequestType && setup.request == usb::kStatusRequest) {
    LogEntry entry;
    entry.time = now - start_;
    entry.setupPacket = setupPacket;
    entry.code = kStatusRequestCode;
    const bool ready = blockAnswer_ && now >= blockAnswer_->readyAt && !neverReady_;
    std::array<std::uint8_t, usb::kRequestDataSize> reply{};
    PutLe32(reply.data(), ready ? 0 : 1);
    // A shorter host buffer gets a truncated reply.
    const std::size_t moved = std::min(data.size(), reply.size());
    std::copy_n(reply.begin(), moved, data.begin());
    entry.reply.assign(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(moved));
    logEntry(std::move(entry));
    return {static_cast<int>(moved), false, latencies_.answer};
  }
  if (setup.requestType != usb::kVendorOutRequestType) {
    violation("control request of type " + hex(setup.requestType) + " request " + hex(setup.request));
    return stall;
  }
  // Every vendor request carries exactly kRequestDataSize bytes, read as little-endian 32-bit
  // code, argument 1 and argument 2.
  if (data.size() != usb::kRequestDataSize) {
    violation("vendor request " + std::to_string(setup.request) + " with " + std::to_string(data.size()) +
              " data bytes");
    return stall;
  }
  const std::uint32_t code = Le32(data.data());
  const std::uint32_t argument1 = Le32(data.data() + 4);
  const std::uint32_t argument2 = Le32(data.data() + 8);
  // The code word must repeat the request number, and argument 1, wValue and wIndex must be zero;
  // anything else is recorded as a violation and stalled.
  if (code != setup.request || argument1 != 0 || setup.value != 0 || setup.index != 0) {
    violation("vendor request " + std::to_string(setup.request) + ": code word " + std::to_string(code) +
              ", argument 1 " + std::to_string(argument1) + ", wValue " + std::to_string(setup.value) +
              ", wIndex " + std::to_string(setup.index));
    return stall;
  }
  // A new request while a data stage is still open records a violation and drops that stage, so
  // its bytes are never acted on.
  if (outStage_) {
    violation("request " + std::to_string(setup.request) + " before request " +
              std::to_string(outStage_->code) + " got its data (" +
              std::to_string(outStage_->received.size()) + " of " + std::to_string(outStage_->expected) +
              " bytes)");
    outStage_.reset();
  }

  LogEntry entry;
  entry.time = now - start_;
  entry.setupPacket = setupPacket;
  entry.requestData.assign(data.begin(), data.end());
  entry.code = setup.request;
  entry.argument2 = argument2;

  std::optional<Fault> fault;
  Ms late{0};
  if (auto found = faults_.find(setup.request); found != faults_.end()) {
    fault = found->second.fault;
    late = found->second.late;
    if (!found->second.always) faults_.erase(found);
  }
  const std::optional<std::size_t> outSize = dataStageSize(setup.request, argument2);
  // Stall and Timeout faults refuse a request just as an unknown request is refused, but Timeout
  // reports a timeout instead of a stall; refused requests are still logged and marked.
  const bool refused = fault == Fault::Stall || fault == Fault::Timeout || !knows(setup.request) ||
                       (writesPrimaryEcu(setup.request) && !primaryEcu() && !acceptWritesWithoutEcu_);
  if (refused) {
    entry.refused = true;
    logEntry(std::move(entry));
    if (fault == Fault::Timeout) return {-1, true, Ms(0)};
    return stall;
  }

  bool isWrite = false;
  const bool frameBlock = usb::FrameBlockTarget(setup.request, &isWrite).has_value();
  // Argument 2 is checked per request: the clock must announce kClockSize, a frame block a
  // non-zero multiple of kFrameSize up to kMaxFrameBlockSize, and every other request 0. These
  // checks only record violations.
  if (setup.request == usb::kRequestSetClock && argument2 != usb::kClockSize)
    violation("clock request announces " + std::to_string(argument2) + " bytes");
  else if (frameBlock &&
           (argument2 == 0 || argument2 % usb::kFrameSize != 0 || argument2 > usb::kMaxFrameBlockSize))
    violation("frame block request " + std::to_string(setup.request) + " announces " +
              std::to_string(argument2) + " bytes");
  else if (!frameBlock && setup.request != usb::kRequestSetClock && argument2 != 0)
    violation("request " + std::to_string(setup.request) + " with argument 2 = " + std::to_string(argument2));
  // A frame block write of 0 bytes or more than the maximum is refused as well; a size that is not
  // a multiple of kFrameSize is still taken.
  if (frameBlock && isWrite && (argument2 == 0 || argument2 > usb::kMaxFrameBlockSize)) {
    entry.refused = true;
    logEntry(std::move(entry));
    return stall;
  }

  const std::size_t logNumber = logEntry(std::move(entry));
  // A request with a data stage waits for bulkOut(), and NoReply marks that stage dropped so its
  // bytes are taken but not acted on; any other request is answered now unless NoReply is set.
  if (outSize) {
    outStage_ = OutStage{setup.request, *outSize, {}, logNumber, fault == Fault::NoReply};
  } else if (fault != Fault::NoReply) {
    answerRequest(setup.request, argument2, now, *loggedEntry(logNumber), late);
  }
  // The empty IN packet goes after whatever answerRequest() queued.
  if (fault == Fault::StrayZlp) inPipe_.emplace_back();
  // The OUT part reports all data bytes accepted, even when the answer is delayed or withheld.
  return {static_cast<int>(data.size()), false, latencies_.answer};
}

// Builds the reply to a request without a data stage, records it in the log entry and queues it,
// either now or after `late`; requests that change state instead return without a reply.
void SimInterface::answerRequest(std::uint8_t code, std::uint32_t argument2, Ms now, LogEntry& entry,
                                 Ms late) {
  std::vector<std::uint8_t> reply;
  bool zlp = false;
  bool isWrite = false;
  if (code >= usb::kRequestLiveFrame && code < usb::kRequestLiveFrame + usb::kChannelCount) {
    // knows() admitted this request only for a channel with a present ECU, so ecuAt() finds one
    // here.
    const auto frame = ecuAt(code - usb::kRequestLiveFrame)->liveFrame(now);
    reply.assign(frame.begin(), frame.end());
  } else if (code >= usb::kRequestVid2Frame && code < usb::kRequestVid2Frame + usb::kChannelCount) {
    const auto frame = ecuAt(code - usb::kRequestVid2Frame)->vid2Frame(now);
    reply.assign(frame.begin(), frame.end());
  } else if (auto target = usb::FrameBlockTarget(code, &isWrite); target && !isWrite) {
    // A block answer that is missing, meant for another target or not yet ready leaves reply
    // empty, and an empty reply without zlp queues no packet.
    if (!blockAnswer_ || blockAnswer_->target != *target || now < blockAnswer_->readyAt || neverReady_) {
      violation("frame block answer " + std::to_string(code) + " read before it was ready");
    } else {
      if (blockAnswer_->bytes.size() != argument2)
        violation("frame block answer of " + std::to_string(blockAnswer_->bytes.size()) + " bytes read as " +
                  std::to_string(argument2));
      // The answer is cut to argument 2 bytes, or padded with zeros up to kMaxFrameBlockSize, and
      // then consumed, so a second read finds nothing.
      reply = blockAnswer_->bytes;
      reply.resize(std::min<std::size_t>(argument2, usb::kMaxFrameBlockSize));
      blockAnswer_.reset();
    }
  } else {
    switch (code) {
      case usb::kRequestReadTime:
        reply.resize(usb::kTimeAnswerSize);
        // Milliseconds since the simulation started, truncated to 32 bits.
        PutLe32(reply.data(), static_cast<std::uint32_t>((now - start_).count()));
        break;
      case usb::kRequestReadCnf: {
        // Read from the interface's copy, not from the ECU, so a write shows only after its
        // scheduled refresh.
        auto words = cnfCopy_;
        ++cnfReads_;
        // The chosen word is off by the read count: with the word at 100, the first read gives 101
        // and the second 102.
        if (wrongReadBackWord_ && *wrongReadBackWord_ >= 0 &&
            *wrongReadBackWord_ < static_cast<int>(words.size()))
          words[static_cast<std::size_t>(*wrongReadBackWord_)] =
              static_cast<std::int16_t>(words[static_cast<std::size_t>(*wrongReadBackWord_)] + cnfReads_);
        // The hook gets the read number and may change the words before they are sent.
        if (cnfReadHook_) cnfReadHook_(cnfReads_, words);
        reply = wordBytes(words);
        break;
      }
      case usb::kRequestReadMap:
        reply.assign(mapCopy_.begin(), mapCopy_.end());
        break;
      case usb::kRequestInterfaceStatus: {
        reply.resize(usb::kInterfaceStatusSize);
        // The running version, followed by one 32-bit present flag per channel.
        PutLe32(reply.data(), runningVersion());
        for (int channel = 0; channel < usb::kChannelCount; ++channel)
          PutLe32(reply.data() + 4 + 4 * channel, ecuPresent(channel) ? 1 : 0);
        break;
      }
      case usb::kRequestReadCnf2:
        reply = wordBytes(cnf2Copy_);
        break;
      case usb::kRequestInterfaceInfo: {
        const auto info = infoRecord();
        reply.assign(info.begin(), info.end());
        zlp = true;  // 64 bytes against the host's read of 128
        break;
      }
      case usb::kRequestLeaveInterfaceBoot:
        // An incomplete image cannot run: the boot loader comes back instead.
        leaveBus(!interfaceBoot_.canStartApplication(), now, latencies_.reenumerate);
        // No reply: the device leaves the bus at once.
        return;
      case usb::kRequestObdStatus:
        reply.assign(obd_.begin(), obd_.end());
        break;
      case usb::kRequestReadAnalysis:
        if (const SimEcu* ecu = primaryEcu())
          reply = ecu->analysisBlock;
        else
          reply.assign(usb::kAnalysisBlockSize, 0);
        // Padded with zeros or cut to the fixed block size, whatever the ECU's block holds.
        reply.resize(usb::kAnalysisBlockSize);
        break;
      case usb::kRequestRefreshConfig:
        for (CopyKind kind : {CopyKind::Cnf, CopyKind::Cnf2, CopyKind::Map})
          scheduleCopy(kind, now + latencies_.refresh);
        // No reply; the copies refresh after latencies_.refresh.
        return;
      default:
        return;  // request 30: nothing to answer
    }
  }
  if (auto longer = longerAnswers_.find(code); longer != longerAnswers_.end())
    reply.resize(reply.size() + longer->second, kExtraAnswerByte);
  // The log holds the reply as built, including one that is sent later.
  entry.reply = reply;
  if (late > Ms(0)) {
    // In the order they become due: a later answer may overtake an earlier, slower one.
    const Ms due = now + late;
    // upper_bound places it after entries with the same due time, so replies due together keep
    // their request order.
    const auto at = std::upper_bound(lateReplies_.begin(), lateReplies_.end(), due,
                                     [](Ms d, const LateReply& r) { return d < r.due; });
    lateReplies_.insert(at, {due, std::move(reply), zlp});
  } else
    queueReply(reply, zlp);
}

void SimInterface::completeOutStage(Ms now) {
  // Takes the stage out first, so no stage is open while its data is acted on.
  const OutStage stage = std::move(*outStage_);
  outStage_.reset();
  // A NoReply stage was filled but is never acted on.
  if (stage.dropped) return;
  const std::vector<std::uint8_t>& data = stage.received;
  const std::uint8_t code = stage.code;
  if (isEcuFrameRequest(code)) {
    const int channel = code - usb::kRequestEcuFrame;
    SimEcu* ecu = ecuAt(channel);
    if (!ecu || !ecu->present()) return;  // nobody on that channel: the interface drops the frame
    Frame frame;
    std::copy_n(data.begin(), frame.size(), frame.begin());
    // Only the primary channel's map feeds the interface's map copy, after mapToInterface.
    if (ecu->receiveFrame(frame, now) && channel == primary_)
      scheduleCopy(CopyKind::Map, now + latencies_.mapToInterface);
    return;
  }
  bool isWrite = false;
  if (auto target = usb::FrameBlockTarget(code, &isWrite)) {
    // A new block discards any unread answer; when nobody answers, the status poll then finds no
    // answer and reports not ready.
    blockAnswer_.reset();
    if (*target == usb::kInterfaceTarget) {
      blockAnswer_ = BlockAnswer{*target, interfaceBoot_.answerBlock(data), now + latencies_.frameBlockReady};
    } else if (SimEcu* ecu = ecuAt(*target); ecu && ecu->present() && ecu->inBootLoader()) {
      blockAnswer_ = BlockAnswer{*target, ecu->answerBlock(data, now, unansweredFiller_),
                                 now + latencies_.frameBlockReady};
    }
    // An ECU that does not run its boot loader never answers: the status stays "not ready".
    return;
  }
  if (code == usb::kRequestClearDtcs) {
    // A frame other than 0x14 followed by zeros is recorded as a violation, but bytes 20 to 51 of
    // the OBD status record are cleared anyway.
    if (data[0] != 0x14 || std::any_of(data.begin() + 1, data.end(), [](std::uint8_t b) { return b != 0; }))
      violation("clear trouble codes with a frame other than 0x14 and zeros");
    std::fill(obd_.begin() + 20, obd_.begin() + 52, 0);
    return;
  }
  if (code == usb::kRequestEnterInterfaceBoot) {
    // The device comes back in its boot loader once reenumerate has passed.
    leaveBus(true, now, latencies_.reenumerate);
    return;
  }
  SimEcu* ecu = primaryEcu();
  if (!ecu) return;  // taken and dropped
  if (code == usb::kRequestSetClock) {
    // The clock is set even while writes are ignored.
    ecu->clock = Le32(data.data());
    return;
  }
  // Ignored writes are taken and dropped: nothing changes and no copy refresh is scheduled.
  if (ignoreWrites_) return;
  switch (code) {
    case usb::kRequestWriteCnf:
      ecu->writeCnf(bytesToWords<usb::kCnfWords>(data));
      // The refresh is scheduled whether or not the ECU refused the write, so for a locked ECU the
      // copy shows its unchanged values again.
      scheduleCopy(CopyKind::Cnf, now + latencies_.writeVisible);
      break;
    case usb::kRequestWriteCnf2:
      ecu->writeCnf2(bytesToWords<usb::kCnf2Words>(data));
      scheduleCopy(CopyKind::Cnf2, now + latencies_.writeVisible);
      break;
    case usb::kRequestWriteMap: {
      MapPage page;
      std::copy_n(data.begin(), page.size(), page.begin());
      ecu->writeMap(page);
      scheduleCopy(CopyKind::Map, now + latencies_.writeVisible);
      break;
    }
    case usb::kRequestWriteAnalysis:
      // No copy refresh is needed here because the analysis read serves the ECU's block directly.
      ecu->analysisBlock = data;
      break;
    default:
      break;
  }
}

bool SimInterface::isInEndpoint(std::uint8_t endpoint) const {
  // Only the first interface's first alternate setting counts, and the endpoint needs the IN
  // direction bit and the bulk transfer type.
  if (layout_.interfaces.empty() || layout_.interfaces[0].empty()) return false;
  for (const auto& e : layout_.interfaces[0][0])
    if (e.address == endpoint && (e.address & usb::kEndpointDirectionIn) &&
        (e.attributes & usb::kTransferTypeMask) == usb::kTransferTypeBulk)
      return true;
  return false;
}

bool SimInterface::isOutEndpoint(std::uint8_t endpoint) const {
  // Same search as for IN, but the direction bit must be clear.
  if (layout_.interfaces.empty() || layout_.interfaces[0].empty()) return false;
  for (const auto& e : layout_.interfaces[0][0])
    if (e.address == endpoint && !(e.address & usb::kEndpointDirectionIn) &&
        (e.attributes & usb::kTransferTypeMask) == usb::kTransferTypeBulk)
      return true;
  return false;
}

// Packs queued packets into the buffer until a short packet, including an empty one, or a full
// buffer ends the transfer; with nothing queued it reports a timeout.
SimInterface::Outcome SimInterface::bulkIn(std::uint64_t generation, std::uint8_t endpoint,
                                           std::span<std::uint8_t> buffer) {
  std::lock_guard lock(mutex_);
  applyDue(clock_.now());
  if (!alive(generation) || !isInEndpoint(endpoint)) return {};
  // An empty buffer reads 0 bytes and leaves the queue untouched.
  if (buffer.empty()) return {0};
  if (inPipe_.empty()) return {-1, true, Ms(0)};
  std::size_t got = 0;
  while (!inPipe_.empty()) {
    std::vector<std::uint8_t> packet = std::move(inPipe_.front());
    inPipe_.pop_front();
    // The packet is already popped, so on overflow it is gone from the pipe.
    if (packet.size() > buffer.size() - got) return {};  // overflow: the packet does not fit
    std::copy(packet.begin(), packet.end(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    got += packet.size();
    // With maxPacket_ 64 and a 128-byte buffer, packets of 64 and 0 bytes return 64 after the
    // empty one, while 64 and 64 fill the buffer and return 128.
    if (packet.size() < maxPacket_ || got == buffer.size()) return {static_cast<int>(got)};
  }
  // Full packets and then nothing: the host goes on waiting for the end of the transfer.
  return {-1, true, Ms(0)};
}

SimInterface::Outcome SimInterface::bulkOut(std::uint64_t generation, std::uint8_t endpoint,
                                            std::span<const std::uint8_t> data) {
  std::lock_guard lock(mutex_);
  const Ms now = clock_.now();
  applyDue(now);
  if (!alive(generation) || !isOutEndpoint(endpoint)) return {};
  if (!outStage_) {
    // Data with no open stage is reported as written and recorded as a violation.
    violation(std::to_string(data.size()) + " bytes written that no request announced");
    return {static_cast<int>(data.size())};
  }
  OutStage& stage = *outStage_;
  // Bytes beyond the stage's expected size are reported as written but dropped, with a violation.
  const std::size_t take = std::min(data.size(), stage.expected - stage.received.size());
  if (take < data.size())
    violation("request " + std::to_string(stage.code) + " got " + std::to_string(data.size() - take) +
              " bytes more than its " + std::to_string(stage.expected));
  stage.received.insert(stage.received.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(take));
  // The log entry gets the same bytes unless it has been trimmed.
  if (LogEntry* entry = loggedEntry(stage.logNumber))
    entry->data.insert(entry->data.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(take));
  // A full stage is acted on within this call, before bulkOut() returns.
  if (stage.received.size() == stage.expected) completeOutStage(now);
  return {static_cast<int>(data.size())};
}

}  // namespace sim
