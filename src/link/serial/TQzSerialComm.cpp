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
          record.cnfOut,    record.cnf2Out,  record.mapOut,          record.identity};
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
  ConnectionNumber Connection() const;
  void SettleIdentity(ConnectionNumber connection);
  void CopyRecord(EcuNodeRecord& record) const;
  int PortIndex() const { return portIndex_.load(); }
  int State() const { return state_.load(); }
  bool WriteCnf(std::span<const std::int16_t, kSerialCnfWords> words, ConnectionNumber connection);
  bool WriteCnf2(std::span<const std::int16_t, kSerialCnf2Words> words, ConnectionNumber connection);
  bool WriteMap(std::span<const std::uint8_t, kSerialMapBytes> map, ConnectionNumber connection);
  bool SendCommand8(const EcuCommandFrame& frame, ConnectionNumber connection);
  bool RefreshConfig(ConnectionNumber connection);
  SerialReadResult ReadBlock(SerialBlock block, ConnectionNumber connection);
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
  // Whether the record is on `connection` (any connection for kNoConnection). Under the record lock.
  bool OnConnection(ConnectionNumber connection) const;
  // Stores a block to write into the record, then sends it from a copy taken under the lock; nothing
  // when the record is no longer on `connection`.
  bool StoreAndSend(ConnectionNumber connection, const std::function<void(EcuNodeRecord&)>& store,
                    bool (*send)(serial_pack_t&, SerialRecordView));
  plat::Ms Now() const;

  plat::EventLoop* const loop_;
  PortPath portPath_;

  // Held from a send's look at the connection to the end of the send, and while a closing port is
  // taken from the codec: a send meant for one connection never reaches the port of the next.
  // Taken before recordMutex_.
  std::mutex sendMutex_;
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
    bool another = false;
    {
      std::lock_guard lock(recordMutex_);
      const SerialParsed parsed = ConnectlsParse(View(record_), packet);
      // Every stream frame that finds the record not connected begins a connection of its own, and
      // so does another ECU behind the port (its frames agree on another identity), however short the
      // silence between the two was: it is read afresh, and no answer of the one before counts for it.
      another = parsed.identityChanged && record_.connected;
      if (another) answers_.clear();
      if (parsed.newConnection || another) {
        record_.connection = NextConnectionNumber();
        record_.identity.settled = false;
      }
      if (!record_.connected) record_.connection = kNoConnection;
      answers_.note(parsed, plat::SystemClock::instance().now());  // the clock ReadBlock waits on
      if (parsed.newConnection || another) connectReads_.start(Now());
      // Only the session's own packets keep the port: other traffic does not hold the scan.
      if (SessionPacket(parsed)) {
        // Never over a claim the USB link made since the look above: the next poll then lets go.
        CompareAndSetPortInUse(kPortNobody, portIndex_);
        SetWatchdog(kNextPacketMs);
      }
    }
    if (another)
      plat::Log(plat::kLogLink, plat::LogLevel::Info,
                "Another ECU answers on COM" + std::to_string(portIndex_.load()) + ": a new connection.");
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
  {
    std::lock_guard sending(sendMutex_);
    codec_.SerialPackSetPort({});  // from here on no send reaches the port
    ResetRecord();                 // and none tied to the connection it carried is made
  }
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

ConnectionNumber TQzSerialComm::Core::Connection() const {
  std::lock_guard lock(recordMutex_);
  return record_.connected == 1 ? record_.connection : kNoConnection;
}

void TQzSerialComm::Core::SettleIdentity(ConnectionNumber connection) {
  std::lock_guard lock(recordMutex_);
  if (connection != kNoConnection && OnConnection(connection)) record_.identity.settled = true;
}

bool TQzSerialComm::Core::OnConnection(ConnectionNumber connection) const {
  return connection == kNoConnection || (record_.connected == 1 && record_.connection == connection);
}

void TQzSerialComm::Core::CopyRecord(EcuNodeRecord& record) const {
  std::lock_guard lock(recordMutex_);
  record = record_;
}

EcuNodeRecord TQzSerialComm::Core::RecordCopy() const {
  std::lock_guard lock(recordMutex_);
  return record_;
}

bool TQzSerialComm::Core::StoreAndSend(ConnectionNumber connection,
                                       const std::function<void(EcuNodeRecord&)>& store,
                                       bool (*send)(serial_pack_t&, SerialRecordView)) {
  std::lock_guard sendingLock(sendMutex_);
  EcuNodeRecord sending;
  {
    std::lock_guard lock(recordMutex_);
    if (!OnConnection(connection)) return false;
    store(record_);
    sending = record_;
    parked_ = false;  // the next poll clears the record again, as it would have anyway
  }
  return send(codec_, View(sending));
}

bool TQzSerialComm::Core::WriteCnf(std::span<const std::int16_t, kSerialCnfWords> words,
                                   ConnectionNumber connection) {
  return StoreAndSend(
      connection,
      [&](EcuNodeRecord& record) { std::copy(words.begin(), words.end(), record.cnfOut.begin()); },
      ConnectlsWriteCnf);
}

bool TQzSerialComm::Core::WriteCnf2(std::span<const std::int16_t, kSerialCnf2Words> words,
                                    ConnectionNumber connection) {
  return StoreAndSend(
      connection,
      [&](EcuNodeRecord& record) { std::copy(words.begin(), words.end(), record.cnf2Out.begin()); },
      ConnectlsWriteCnf2);
}

bool TQzSerialComm::Core::WriteMap(std::span<const std::uint8_t, kSerialMapBytes> map,
                                   ConnectionNumber connection) {
  return StoreAndSend(
      connection, [&](EcuNodeRecord& record) { std::copy(map.begin(), map.end(), record.mapOut.begin()); },
      ConnectlsWriteMap);
}

bool TQzSerialComm::Core::SendCommand8(const EcuCommandFrame& frame, ConnectionNumber connection) {
  std::lock_guard sendingLock(sendMutex_);
  EcuNodeRecord sending;
  {
    std::lock_guard lock(recordMutex_);
    if (!OnConnection(connection)) return false;
    sending = record_;
  }
  return ConnectlsSendCommand8(codec_, View(sending), frame);
}

bool TQzSerialComm::Core::RefreshConfig(ConnectionNumber connection) {
  std::lock_guard sendingLock(sendMutex_);
  EcuNodeRecord sending;
  {
    std::lock_guard lock(recordMutex_);
    if (!OnConnection(connection)) return false;
    sending = record_;
  }
  const bool first = ConnectlsRequestConfiguration(codec_, View(sending));
  const bool second = ConnectlsRequestConfiguration(codec_, View(sending));
  return first && second;
}

SerialReadResult TQzSerialComm::Core::ReadBlock(SerialBlock block, ConnectionNumber connection) {
  EcuNodeRecord sending;
  {
    std::lock_guard lock(recordMutex_);
    if (!OnConnection(connection)) return SerialReadResult::Unanswered;
    sending = record_;
  }
  const auto ended = [&] {
    std::lock_guard lock(recordMutex_);
    return !OnConnection(connection);
  };
  // The answer comes over a real line in real time, whatever clock the user interface runs on. The
  // request goes out under the send lock; the wait does not hold it.
  std::unique_lock sendingLock(sendMutex_);
  if (ended()) return SerialReadResult::Unanswered;
  const SerialReadResult result = ConnectlsReadBlock(codec_, View(sending), answers_, block,
                                                     plat::SystemClock::instance(), kReadLimit, [&] {
                                                       if (sendingLock.owns_lock())
                                                         sendingLock.unlock();  // the request is out
                                                       return ended();
                                                     });
  // An answer that came after the connection ended is the next ECU's, not this one's.
  return ended() ? SerialReadResult::Unanswered : result;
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

ConnectionNumber TQzSerialComm::Connection() const {
  return core_->Connection();
}

void TQzSerialComm::SettleIdentity(ConnectionNumber connection) {
  core_->SettleIdentity(connection);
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

bool TQzSerialComm::WriteCnf(std::span<const std::int16_t, kSerialCnfWords> words,
                             ConnectionNumber connection) {
  return core_->WriteCnf(words, connection);
}

bool TQzSerialComm::WriteCnf2(std::span<const std::int16_t, kSerialCnf2Words> words,
                              ConnectionNumber connection) {
  return core_->WriteCnf2(words, connection);
}

bool TQzSerialComm::WriteMap(std::span<const std::uint8_t, kSerialMapBytes> map,
                             ConnectionNumber connection) {
  return core_->WriteMap(map, connection);
}

bool TQzSerialComm::SendCommand8(const EcuCommandFrame& frame, ConnectionNumber connection) {
  return core_->SendCommand8(frame, connection);
}

bool TQzSerialComm::RefreshConfig(ConnectionNumber connection) {
  return core_->RefreshConfig(connection);
}

SerialReadResult TQzSerialComm::ReadBlock(SerialBlock block, ConnectionNumber connection) {
  return core_->ReadBlock(block, connection);
}

bool TQzSerialComm::WaitIdle(plat::Ms limit) {
  return core_->WaitIdle(limit);
}
