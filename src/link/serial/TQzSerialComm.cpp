#include "link/serial/TQzSerialComm.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "link/serial/SerialPack.h"
#include "platform/Log.h"
#include "platform/PolledWorker.h"

namespace {

static_assert(usb::kVidWords == kSerialVidWords && usb::kVid2Words == kSerialVid2Words);
static_assert(usb::kCnfWords == kSerialCnfWords && usb::kCnf2Words == kSerialCnf2Words);
static_assert(usb::kMapSize == kSerialMapBytes);

constexpr int kComPorts = plat::kComPortCount;

// Each serial link starts its scan one port further than the one made before it.
std::atomic<int> instanceCounter{0};

SerialRecordView View(EcuNodeRecord& record) {
  return {record.connected, record.watchdog, record.serialFrameKind, record.VID,
          record.VID2,      record.cnfIn,    record.cnf2In,          record.mapIn,
          record.cnfOut,    record.cnf2Out,  record.mapOut};
}

bool SessionPacket(const SerialParsed& parsed) {
  return parsed.what == SerialParsed::What::Answer || parsed.what == SerialParsed::What::Stream;
}

}  // namespace

class TQzSerialComm::Core {
 public:
  Core(plat::EventLoop* loop, PortPath portPath);
  void Start(const std::shared_ptr<Core>& self);
  void Stop();

  bool Connected() const;
  void CopyRecord(EcuNodeRecord& record) const;
  int PortIndex() const { return portIndex_.load(); }
  int State() const { return state_.load(); }
  bool WriteCnf(std::span<const std::int16_t, kSerialCnfWords> words);
  bool WriteCnf2(std::span<const std::int16_t, kSerialCnf2Words> words);
  bool WriteMap(std::span<const std::uint8_t, kSerialMapBytes> map);
  bool SendCommand8(const EcuCommandFrame& frame);
  bool RefreshConfig();
  SerialReadResult ReadBlock(SerialBlock block);
  bool WaitIdle(plat::Ms limit) { return worker_.WaitIdle(limit); }

 private:
  void Handle(ThreadCommand command);
  void SetWatchdog(int milliseconds);
  void OpenNextPort(ThreadCommand command);
  void PumpPackets(ThreadCommand command);
  // `why` is told in the log line when the port carried an ECU session: then closing it drops the link.
  void ClosePort(const char* why);
  void NextPort();
  // `parked`: the worker has nothing to do until the USB link lets the device go.
  void ResetRecord(bool parked = false);
  EcuNodeRecord RecordCopy() const;
  // Stores a block to write into the record, then sends it from a copy taken under the lock.
  bool StoreAndSend(const std::function<void(EcuNodeRecord&)>& store,
                    bool (*send)(serial_pack_t&, SerialRecordView));
  plat::Ms Now() const;

  plat::EventLoop* const loop_;
  PortPath portPath_;

  mutable std::mutex recordMutex_;
  EcuNodeRecord record_;
  serial_pack_t codec_;
  SerialAnswerTracker answers_;

  // Worker only.
  std::unique_ptr<plat::SerialPort> port_;
  SerialConnectReads connectReads_;

  std::atomic<int> state_{0};
  std::atomic<int> scanCounter_{0};
  std::atomic<int> portIndex_{1};
  std::atomic<bool> parked_{false};  // written under recordMutex_

  plat::PolledWorker<ThreadCommand> worker_;  // last: stopped before the members it uses go
};

TQzSerialComm::Core::Core(plat::EventLoop* loop, PortPath portPath)
    : loop_(loop),
      portPath_(std::move(portPath)),
      worker_(loop, {.pollPeriod = kPollPeriod,
                     .priority = plat::WorkerThread::Priority::TimeCritical,
                     .stopLimit = kJoinLimit,
                     .tick = ThreadCommand::Poll,
                     .elapsed = ThreadCommand::WatchdogExpired,
                     // While the USB link holds the device a poll would only find it held again.
                     .tickWanted = [this] { return !parked_ || GetPortInUse() == kPortNobody; }}) {
  scanCounter_ = instanceCounter.fetch_add(1) % kComPorts;
  portIndex_ = scanCounter_ + 1;
  ResetRecord();
}

void TQzSerialComm::Core::Start(const std::shared_ptr<Core>& self) {
  worker_.Start({.handle = [this](ThreadCommand& command) { Handle(command); },
                 .settle = {},
                 .error =
                     [](const std::exception* error) {
                       if (error)
                         plat::Log(plat::kLogLink, plat::LogLevel::Warning,
                                   std::string("Serial link thread: ") + error->what());
                     }},
                self);
}

void TQzSerialComm::Core::Stop() {
  if (worker_.StopRequested()) return;
  worker_.RequestStop();
  if (!worker_.AwaitStop()) {
    plat::Log(plat::kLogLink, plat::LogLevel::Warning, "The serial link thread did not end in time.");
    return;
  }
  if (port_) ClosePort("the program ends");
}

// --- the worker

void TQzSerialComm::Core::Handle(ThreadCommand command) {
  if (state_ == 0)
    OpenNextPort(command);
  else
    PumpPackets(command);
}

void TQzSerialComm::Core::SetWatchdog(int milliseconds) {
  // 0 disarms: an expiry left over from the port before must not close the next one.
  if (milliseconds <= 0)
    worker_.DisarmWatchdog();
  else
    worker_.ArmWatchdog(milliseconds);
}

plat::Ms TQzSerialComm::Core::Now() const {
  return loop_ ? loop_->clock().now() : plat::SystemClock::instance().now();
}

void TQzSerialComm::Core::NextPort() {
  scanCounter_ = (scanCounter_ + 1) % kComPorts;
  portIndex_ = scanCounter_ + 1;
}

void TQzSerialComm::Core::ResetRecord(bool parked) {
  std::lock_guard lock(recordMutex_);
  ResetNodeRecord(record_);
  parked_ = parked;
}

void TQzSerialComm::Core::OpenNextPort(ThreadCommand command) {
  if (command != ThreadCommand::Poll || !loop_) return;
  const int inUse = GetPortInUse();
  ResetRecord(inUse != kPortNobody);
  if (inUse != kPortNobody) {
    // The USB link holds the device: start from COM1 once it lets go.
    scanCounter_ = 0;
    portIndex_ = 1;
    return;
  }
  const std::string path = portPath_(portIndex_);
  auto port = std::make_unique<plat::SerialPort>();
  const auto opened = path.empty() ? plat::SerialPort::OpenResult::NoSuchPort
                                   : port->open(path, *loop_, [this](std::span<const std::uint8_t> bytes) {
                                       codec_.SerialPackRxBytes(bytes);
                                     });
  if (opened != plat::SerialPort::OpenResult::Ok) {
    NextPort();
    return;
  }
  codec_.SerialPackReset();
  answers_.clear();
  plat::SerialPort* writer = port.get();
  codec_.SerialPackSetPort([writer](std::span<const std::uint8_t> frame) { return writer->write(frame); });
  port_ = std::move(port);
  connectReads_.cancel();
  state_ = 1;
  SetWatchdog(kFirstPacketMs);
}

void TQzSerialComm::Core::PumpPackets(ThreadCommand command) {
  if (command == ThreadCommand::WatchdogExpired) {
    // Unless a packet re-armed it meanwhile.
    if (worker_.WatchdogTicks() == 0)
      ClosePort(Connected() ? "no packet from the ECU within 2 s (watchdog)"
                            : "no packet from the ECU within 5 s of opening (watchdog)");
    return;
  }
  if (command != ThreadCommand::Poll) return;
  const int inUse = GetPortInUse();
  if (inUse != kPortNobody && inUse != portIndex_) return ClosePort("another link holds the device");
  if (!port_ || !port_->isOpen()) return ClosePort("the system closed the port");
  if (!codec_.SerialPackIsReady()) return ClosePort("writing to the port failed");
  SerialPacket packet;
  while (codec_.SerialPackPop(packet)) {
    std::lock_guard lock(recordMutex_);
    const SerialParsed parsed = ConnectlsParse(View(record_), packet);
    answers_.note(parsed, plat::SystemClock::instance().now());  // the clock ReadBlock waits on
    if (parsed.newConnection) connectReads_.start(Now());
    // Only the session's own packets keep the port: other traffic does not hold the scan.
    if (SessionPacket(parsed)) {
      // Never over a claim the USB link made since the look above: the next poll then lets go.
      CompareAndSetPortInUse(kPortNobody, portIndex_);
      SetWatchdog(kNextPacketMs);
    }
  }
  if (connectReads_.pending()) {
    EcuNodeRecord sending = RecordCopy();
    connectReads_.sendDue(codec_, View(sending), Now());
  }
}

void TQzSerialComm::Core::ClosePort(const char* why) {
  if (Connected() && !worker_.StopRequested())
    plat::Log(plat::kLogLink, plat::LogLevel::Warning,
              "Serial link dropped: COM" + std::to_string(portIndex_.load()) + " (" + portPath_(portIndex_) +
                  "): " + why);
  codec_.SerialPackSetPort({});  // from here on no send reaches the port
  if (port_) {
    port_->abort();
    port_->close();
    port_.reset();
  }
  if (!worker_.StopRequested()) plat::SystemClock::instance().sleep(kClosePause);
  const int closed = portIndex_;
  NextPort();
  CompareAndSetPortInUse(closed, kPortNobody);  // only this port's own claim
  state_ = 0;
  SetWatchdog(0);
  connectReads_.cancel();
  ResetRecord();
}

// --- what the device link reads and asks

bool TQzSerialComm::Core::Connected() const {
  std::lock_guard lock(recordMutex_);
  return record_.connected == 1;
}

void TQzSerialComm::Core::CopyRecord(EcuNodeRecord& record) const {
  std::lock_guard lock(recordMutex_);
  record = record_;
}

EcuNodeRecord TQzSerialComm::Core::RecordCopy() const {
  std::lock_guard lock(recordMutex_);
  return record_;
}

bool TQzSerialComm::Core::StoreAndSend(const std::function<void(EcuNodeRecord&)>& store,
                                       bool (*send)(serial_pack_t&, SerialRecordView)) {
  EcuNodeRecord sending;
  {
    std::lock_guard lock(recordMutex_);
    store(record_);
    sending = record_;
    parked_ = false;  // the next poll clears the record again, as it would have anyway
  }
  return send(codec_, View(sending));
}

bool TQzSerialComm::Core::WriteCnf(std::span<const std::int16_t, kSerialCnfWords> words) {
  return StoreAndSend(
      [&](EcuNodeRecord& record) { std::copy(words.begin(), words.end(), record.cnfOut.begin()); },
      ConnectlsWriteCnf);
}

bool TQzSerialComm::Core::WriteCnf2(std::span<const std::int16_t, kSerialCnf2Words> words) {
  return StoreAndSend(
      [&](EcuNodeRecord& record) { std::copy(words.begin(), words.end(), record.cnf2Out.begin()); },
      ConnectlsWriteCnf2);
}

bool TQzSerialComm::Core::WriteMap(std::span<const std::uint8_t, kSerialMapBytes> map) {
  return StoreAndSend(
      [&](EcuNodeRecord& record) { std::copy(map.begin(), map.end(), record.mapOut.begin()); },
      ConnectlsWriteMap);
}

bool TQzSerialComm::Core::SendCommand8(const EcuCommandFrame& frame) {
  EcuNodeRecord sending = RecordCopy();
  return ConnectlsSendCommand8(codec_, View(sending), frame);
}

bool TQzSerialComm::Core::RefreshConfig() {
  EcuNodeRecord sending = RecordCopy();
  const bool first = ConnectlsRequestConfiguration(codec_, View(sending));
  const bool second = ConnectlsRequestConfiguration(codec_, View(sending));
  return first && second;
}

SerialReadResult TQzSerialComm::Core::ReadBlock(SerialBlock block) {
  EcuNodeRecord sending = RecordCopy();
  // The answer comes over a real line in real time, whatever clock the user interface runs on.
  return ConnectlsReadBlock(codec_, View(sending), answers_, block, plat::SystemClock::instance(),
                            kReadLimit);
}

// --- the handle the program holds

TQzSerialComm::TQzSerialComm(plat::EventLoop* loop, PortPath portPath)
    : core_(std::make_shared<Core>(loop, std::move(portPath))) {
  core_->Start(core_);
}

TQzSerialComm::~TQzSerialComm() {
  Stop();
}

void TQzSerialComm::Stop() {
  core_->Stop();
}

bool TQzSerialComm::Connected() const {
  return core_->Connected();
}

void TQzSerialComm::CopyRecord(EcuNodeRecord& record) const {
  core_->CopyRecord(record);
}

int TQzSerialComm::PortIndex() const {
  return core_->PortIndex();
}

int TQzSerialComm::State() const {
  return core_->State();
}

bool TQzSerialComm::WriteCnf(std::span<const std::int16_t, kSerialCnfWords> words) {
  return core_->WriteCnf(words);
}

bool TQzSerialComm::WriteCnf2(std::span<const std::int16_t, kSerialCnf2Words> words) {
  return core_->WriteCnf2(words);
}

bool TQzSerialComm::WriteMap(std::span<const std::uint8_t, kSerialMapBytes> map) {
  return core_->WriteMap(map);
}

bool TQzSerialComm::SendCommand8(const EcuCommandFrame& frame) {
  return core_->SendCommand8(frame);
}

bool TQzSerialComm::RefreshConfig() {
  return core_->RefreshConfig();
}

SerialReadResult TQzSerialComm::ReadBlock(SerialBlock block) {
  return core_->ReadBlock(block);
}

bool TQzSerialComm::WaitIdle(plat::Ms limit) {
  return core_->WaitIdle(limit);
}
