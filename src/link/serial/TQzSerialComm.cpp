#include "link/serial/TQzSerialComm.h"

#include <algorithm>
#include <cstdio>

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

TQzSerialComm::TQzSerialComm(plat::EventLoop* loop, PortPath portPath)
    : loop_(loop), portPath_(std::move(portPath)) {
  scanCounter_ = instanceCounter.fetch_add(1) % kComPorts;
  portIndex_ = scanCounter_ + 1;
  ResetRecord();
  if (loop_) {
    pollTimer_ = loop_->createTimer();
    pollTimer_->setInterval(kPollPeriod);
    pollTimer_->setOnTimer([this] { OnPollTimer(); });
  }
  worker_.start([this](std::stop_token stop) { Execute(stop); }, plat::WorkerThread::Priority::TimeCritical);
  if (pollTimer_) pollTimer_->setEnabled(true);
}

TQzSerialComm::~TQzSerialComm() {
  Stop();
}

void TQzSerialComm::Stop() {
  if (stopped_) return;
  stopped_ = true;
  pollTimer_.reset();
  Post(ThreadCommand::Quit);
  if (!worker_.stopAndJoin(kJoinLimit)) {
    std::fprintf(stderr, "The serial link thread did not end in time.\n");
    return;
  }
  if (port_) ClosePort();
}

// --- the worker

void TQzSerialComm::Post(ThreadCommand command) {
  {
    std::lock_guard lock(idleMutex_);
    ++posted_;
  }
  queue_.post(command);
}

bool TQzSerialComm::WaitIdle(plat::Ms limit) {
  std::unique_lock lock(idleMutex_);
  return idleChanged_.wait_for(lock, limit, [this] { return handled_ >= posted_ || finished_; });
}

void TQzSerialComm::Execute(std::stop_token stop) {
  for (;;) {
    const std::optional<ThreadCommand> command = queue_.wait(stop);
    if (!command || *command == ThreadCommand::Quit) break;
    try {
      if (state_ == 0)
        OpenNextPort(*command);
      else
        PumpPackets(*command);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "Serial link thread: %s\n", error.what());
    }
    {
      std::lock_guard lock(idleMutex_);
      ++handled_;
    }
    idleChanged_.notify_all();
  }
  {
    std::lock_guard lock(idleMutex_);
    finished_ = true;
  }
  idleChanged_.notify_all();
}

void TQzSerialComm::OnPollTimer() {
  // The count goes down before the poll is posted, so that an arming by that poll always counts
  // from the next tick on.
  bool expired = false;
  {
    std::lock_guard lock(watchdogMutex_);
    if (watchdogTicks_ > 0) expired = --watchdogTicks_ == 0;
  }
  Post(ThreadCommand::Poll);
  if (expired) Post(ThreadCommand::WatchdogExpired);
}

void TQzSerialComm::SetWatchdog(int milliseconds) {
  std::lock_guard lock(watchdogMutex_);
  // 0 disarms: an expiry left over from the port before must not close the next one.
  watchdogTicks_ = milliseconds <= 0 ? 0 : std::max(1, milliseconds / static_cast<int>(kPollPeriod.count()));
}

int TQzSerialComm::WatchdogTicks() const {
  std::lock_guard lock(watchdogMutex_);
  return watchdogTicks_;
}

plat::Ms TQzSerialComm::Now() const {
  return loop_ ? loop_->clock().now() : plat::SystemClock::instance().now();
}

void TQzSerialComm::NextPort() {
  scanCounter_ = (scanCounter_ + 1) % kComPorts;
  portIndex_ = scanCounter_ + 1;
}

void TQzSerialComm::ResetRecord() {
  std::lock_guard lock(recordMutex_);
  ResetNodeRecord(record_);
}

void TQzSerialComm::OpenNextPort(ThreadCommand command) {
  if (command != ThreadCommand::Poll || !loop_) return;
  const int inUse = GetPortInUse();
  ResetRecord();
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
  plat::SerialPort* writer = port.get();
  codec_.SerialPackSetPort([writer](std::span<const std::uint8_t> frame) { return writer->write(frame); });
  port_ = std::move(port);
  connectReads_.cancel();
  state_ = 1;
  SetWatchdog(kFirstPacketMs);
}

void TQzSerialComm::PumpPackets(ThreadCommand command) {
  if (command == ThreadCommand::WatchdogExpired) {
    if (WatchdogTicks() == 0) ClosePort();  // unless a packet re-armed it meanwhile
    return;
  }
  if (command != ThreadCommand::Poll) return;
  const int inUse = GetPortInUse();
  if ((inUse != kPortNobody && inUse != portIndex_) || !port_ || !port_->isOpen() ||
      !codec_.SerialPackIsReady()) {
    // Another link holds the device, the system closed the port, or writing to it failed.
    ClosePort();
    return;
  }
  SerialPacket packet;
  while (codec_.SerialPackPop(packet)) {
    std::lock_guard lock(recordMutex_);
    const SerialParsed parsed = ConnectlsParse(View(record_), packet);
    answers_.note(parsed);
    if (parsed.newConnection) connectReads_.start(Now());
    // Only the session's own packets keep the port: other traffic does not hold the scan.
    if (SessionPacket(parsed)) {
      SetPortInUse(portIndex_);
      SetWatchdog(kNextPacketMs);
    }
  }
  if (connectReads_.pending()) {
    EcuNodeRecord sending = RecordCopy();
    connectReads_.sendDue(codec_, View(sending), Now());
  }
}

void TQzSerialComm::ClosePort() {
  codec_.SerialPackSetPort({});  // from here on no send reaches the port
  if (port_) {
    port_->abort();
    port_->close();
    port_.reset();
  }
  if (!stopped_) plat::SystemClock::instance().sleep(kClosePause);
  NextPort();
  if (GetPortInUse() != kPortUsb) SetPortInUse(kPortNobody);
  state_ = 0;
  SetWatchdog(0);
  connectReads_.cancel();
  ResetRecord();
}

// --- what the device link reads and asks

bool TQzSerialComm::Connected() const {
  std::lock_guard lock(recordMutex_);
  return record_.connected == 1;
}

void TQzSerialComm::CopyRecord(EcuNodeRecord& record) const {
  std::lock_guard lock(recordMutex_);
  record = record_;
}

EcuNodeRecord TQzSerialComm::RecordCopy() const {
  std::lock_guard lock(recordMutex_);
  return record_;
}

bool TQzSerialComm::StoreAndSend(const std::function<void(EcuNodeRecord&)>& store,
                                 bool (*send)(serial_pack_t&, SerialRecordView)) {
  EcuNodeRecord sending;
  {
    std::lock_guard lock(recordMutex_);
    store(record_);
    sending = record_;
  }
  return send(codec_, View(sending));
}

bool TQzSerialComm::WriteCnf(std::span<const std::int16_t, kSerialCnfWords> words) {
  return StoreAndSend(
      [&](EcuNodeRecord& record) { std::copy(words.begin(), words.end(), record.cnfOut.begin()); },
      ConnectlsWriteCnf);
}

bool TQzSerialComm::WriteCnf2(std::span<const std::int16_t, kSerialCnf2Words> words) {
  return StoreAndSend(
      [&](EcuNodeRecord& record) { std::copy(words.begin(), words.end(), record.cnf2Out.begin()); },
      ConnectlsWriteCnf2);
}

bool TQzSerialComm::WriteMap(std::span<const std::uint8_t, kSerialMapBytes> map) {
  return StoreAndSend(
      [&](EcuNodeRecord& record) { std::copy(map.begin(), map.end(), record.mapOut.begin()); },
      ConnectlsWriteMap);
}

bool TQzSerialComm::SendCommand8(const EcuCommandFrame& frame) {
  EcuNodeRecord sending = RecordCopy();
  return ConnectlsSendCommand8(codec_, View(sending), frame);
}

bool TQzSerialComm::RefreshConfig() {
  EcuNodeRecord sending = RecordCopy();
  const bool first = ConnectlsRequestConfiguration(codec_, View(sending));
  const bool second = ConnectlsRequestConfiguration(codec_, View(sending));
  return first && second;
}

bool TQzSerialComm::ReadBlock(SerialBlock block) {
  EcuNodeRecord sending = RecordCopy();
  // The answer comes over a real line in real time, whatever clock the user interface runs on.
  return ConnectlsReadBlock(codec_, View(sending), answers_, block, plat::SystemClock::instance(),
                            kReadLimit);
}
