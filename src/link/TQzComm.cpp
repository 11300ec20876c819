#include "link/TQzComm.h"

#include <algorithm>
#include <cstdio>
#include <future>

namespace {

constexpr plat::Ms kLockstepLimit{2000};

constexpr int kResetDelayMs = 100;
constexpr int kNoDeviceDelayMs = 1000;
constexpr int kDisconnectDelayMs = 1000;
constexpr int kCloseDelayMs = 2000;

}  // namespace

TQzComm::TQzComm(std::unique_ptr<usb::Backend> backend, plat::EventLoop* loop,
                 std::unique_ptr<TQzSerialComm> serial)
    : backend_(std::move(backend)), loop_(loop), serial_(std::move(serial)) {
  if (loop_) {
    pollTimer_ = loop_->createTimer();
    pollTimer_->setInterval(kPollPeriod);
    pollTimer_->setOnTimer([this] { OnPollTimer(); });
  }
  Reset();
  std::promise<std::thread::id> started;
  auto workerId = started.get_future();
  worker_.start(
      [this, &started](std::stop_token stop) {
        started.set_value(std::this_thread::get_id());
        Execute(stop);
      },
      plat::WorkerThread::Priority::TimeCritical);
  workerId_ = workerId.get();
  if (pollTimer_) pollTimer_->setEnabled(true);
}

TQzComm::~TQzComm() {
  Stop();
}

void TQzComm::Stop() {
  if (stopped_) return;
  stopped_ = true;
  pollTimer_.reset();
  stopping_ = true;
  queue_.post(Command(ThreadCommand::Quit));
  worker_.requestStop();
  {
    // A transfer in progress ends at once; the worker then finds the stop request.
    std::lock_guard lock(deviceMutex_);
    if (device_) device_->abortTransfers();
  }
  if (worker_.joinFor(kJoinLimit)) {
    CloseUsb();
    ReleaseUsbPortInUse();
  } else {
    std::fprintf(stderr, "The link thread did not end in time; it is left to finish its transfer.\n");
  }
  if (serial_) serial_->Stop();
}

// --- the worker

void TQzComm::Enqueue(Command command) {
  if (finished_ || stopping_) {
    if (command.completion) command.completion->finish(false);
    return;
  }
  {
    std::lock_guard lock(idleMutex_);
    ++posted_;
  }
  queue_.post(std::move(command));
}

void TQzComm::Post(Command command) {
  Enqueue(std::move(command));
  if (lockstep_ && std::this_thread::get_id() != workerId_) WaitIdle(kLockstepLimit);
}

void TQzComm::PostCommand(ThreadCommand command) {
  Post(Command(command));
}

void TQzComm::PostQuit() {
  PostCommand(ThreadCommand::Quit);
}

void TQzComm::CountHandled() {
  {
    std::lock_guard lock(idleMutex_);
    ++handled_;
  }
  idleChanged_.notify_all();
}

bool TQzComm::WaitIdle(plat::Ms limit) {
  std::unique_lock lock(idleMutex_);
  return idleChanged_.wait_for(lock, limit, [this] { return handled_ >= posted_ || finished_; });
}

void TQzComm::Execute(std::stop_token stop) {
  for (;;) {
    std::optional<Command> command = queue_.wait(stop);
    if (!command) break;
    if (command->code == ThreadCommand::Quit || stop.stop_requested()) {
      if (command->completion) command->completion->finish(false);
      CountHandled();
      break;
    }
    try {
      Dispatch(*command);
    } catch (const std::exception& error) {
      OnWorkerError(error.what());
    } catch (...) {
      OnWorkerError("Unknown error in the link thread");
    }
    if (command->code == ThreadCommand::Poll) pollDone_ = true;
    // Whatever happened to it, nobody waits for a command that is done with.
    if (command->completion) command->completion->finish(false);
    CountHandled();
  }
  {
    std::lock_guard lock(idleMutex_);
    finished_ = true;
  }
  // Commands queued behind the end are never handled; their waiters hear it now.
  while (std::optional<Command> left = queue_.tryTake()) {
    if (left->completion) left->completion->finish(false);
    CountHandled();
  }
  idleChanged_.notify_all();
}

void TQzComm::Dispatch(const Command& command) {
  switch (linkKind_.load()) {
    case LinkKind::NoLink:
      Connect(command);
      break;
    case LinkKind::UsbInterface:
      PollInterface(command);
      break;
    case LinkKind::UsbChannel:
      PollEcu(command);
      break;
    case LinkKind::Serial:
      PollSerial(command);
      break;
  }
}

void TQzComm::SetExceptionReporter(std::function<void(const std::string&)> reporter) {
  std::lock_guard lock(reporterMutex_);
  exceptionReporter_ = std::move(reporter);
}

void TQzComm::OnWorkerError(const std::string& message) {
  std::function<void(const std::string&)> reporter;
  {
    std::lock_guard lock(reporterMutex_);
    reporter = exceptionReporter_;
  }
  if (reporter && loop_)
    loop_->post([reporter, message] { reporter(message); });
  else
    std::fprintf(stderr, "Link thread: %s\n", message.c_str());
  // Start again from nothing: the device is closed, and the next attempt follows soon.
  CloseUsb();
  Reset();
}

// --- the poll timer and the watchdog

void TQzComm::OnPollTimer() {
  // The count goes down before the poll is posted, so that an arming by the poll itself always
  // counts from the next tick on.
  bool expired = false;
  {
    std::lock_guard lock(watchdogMutex_);
    if (watchdogTicks_ > 0) {
      --watchdogTicks_;
      expired = watchdogTicks_ <= 0;
    }
  }
  Enqueue(Command(ThreadCommand::Poll));
  if (expired) Enqueue(Command(ThreadCommand::WatchdogExpired));
  if (lockstep_) WaitIdle(kLockstepLimit);
}

void TQzComm::SetTimeout(int milliseconds) {
  std::lock_guard lock(watchdogMutex_);
  watchdogTicks_ = std::max(1, milliseconds / static_cast<int>(kPollPeriod.count()));
}

int TQzComm::WatchdogTicks() const {
  std::lock_guard lock(watchdogMutex_);
  return watchdogTicks_;
}

// --- transport state

void TQzComm::Reset() {
  {
    std::lock_guard lock(watchdogMutex_);
    watchdogTicks_ = 0;
  }
  linkKind_ = LinkKind::NoLink;
  SetTimeout(kResetDelayMs);
  {
    std::lock_guard lock(lock_);
    boot_.pollTargetPending = false;
    lastError_ = LinkErrorCode::None;
  }
  endpoints_.reset();
}

void TQzComm::Connect(const Command& command) {
  if (command.code != ThreadCommand::WatchdogExpired || stopping_) return;
  if (GetPortInUse() != kPortNobody && SerialLinkConnected()) {
    linkKind_ = LinkKind::Serial;
    return;
  }
  usb::OpenOutcome opened = backend_ ? backend_->open() : usb::OpenOutcome{};
  if (opened.result == usb::OpenResult::NoDevice) {
    interfaceState_ = 0;
    SetTimeout(kNoDeviceDelayMs);
    return;
  }
  if (opened.result != usb::OpenResult::Ok || !opened.device) {
    CloseLink();
    interfaceState_ = 0;
    return;
  }
  endpoints_.takeFrom(opened.device->endpoints());
  {
    std::lock_guard lock(deviceMutex_);
    device_ = std::move(opened.device);
    if (stopping_) device_->abortTransfers();
  }
  linkKind_ = LinkKind::UsbInterface;
  {
    std::lock_guard lock(lock_);
    for (EcuNodeRecord& record : records_) ResetNodeRecord(record);
    if (analysisRead_) analysisRead_->finish(false);
    analysisRead_.reset();
    boot_.identityArrived = false;
    boot_.newIdentity = false;
  }
  SetPortInUse(kPortUsb);
}

void TQzComm::CloseUsb() {
  std::unique_ptr<usb::Device> closing;
  {
    std::lock_guard lock(deviceMutex_);
    closing = std::move(device_);
  }
  // Destroying the device releases the interface and closes it.
}

void TQzComm::CloseLink() {
  CloseUsb();
  ReleaseUsbPortInUse();
  linkKind_ = LinkKind::NoLink;
  SetTimeout(kCloseDelayMs);
  std::lock_guard lock(lock_);
  info_ = InterfaceInfo{};
  for (EcuNodeRecord& record : records_) ResetNodeRecord(record);
}

void TQzComm::Disconnect() {
  if (device_) {
    // Old interfaces want to hear that the link ends; the answer does not matter.
    if (StatusVersion() < usb::kVersionBelowLinkEnds) Request(usb::kRequestLinkEnds, 0, plat::Ms(5000));
    CloseLink();
  }
  linkKind_ = LinkKind::NoLink;
  SetTimeout(kDisconnectDelayMs);
}

usb::ReadyStatus TQzComm::UsbReady() {
  const usb::ReadyStatus status = device_ ? usb::UsbReady(*device_) : usb::ReadyStatus::Failed;
  if (status == usb::ReadyStatus::Failed) {
    CloseLink();
    interfaceState_ = 0;
  }
  return status;
}

// --- exchange steps

bool TQzComm::Request(std::uint32_t code, std::uint32_t argument2, plat::Ms timeout) {
  return device_ && usb::VendorRequest(*device_, code, argument2, timeout);
}

bool TQzComm::CollectIn(std::span<std::uint8_t> out, plat::Ms timeout) {
  return device_ && usb::CollectRead(*device_, endpoints_.in, out, timeout);
}

bool TQzComm::CollectRestIn(std::span<std::uint8_t> out, plat::Ms timeout) {
  return device_ && usb::CollectRest(*device_, endpoints_.in, out, timeout);
}

bool TQzComm::ChunksIn(std::span<std::uint8_t> out, plat::Ms timeout) {
  return device_ && usb::ReadExactChunks(*device_, endpoints_.in, out, timeout);
}

bool TQzComm::ChunksOut(std::span<const std::uint8_t> data, plat::Ms timeout) {
  return device_ && usb::WriteExactChunks(*device_, endpoints_.out, data, timeout);
}

bool TQzComm::SingleOut(std::span<const std::uint8_t> data, plat::Ms timeout) {
  return device_ && usb::SingleWrite(*device_, endpoints_.out, data, timeout);
}

std::uint32_t TQzComm::StatusVersion() const {
  std::lock_guard lock(lock_);
  return status_.version();
}

// --- link state

int TQzComm::GetLinkState(int channel) const {
  std::lock_guard lock(lock_);
  const int state = interfaceState_.load();
  if (state == 0) return 0;
  const bool interfaceBoot = status_.version() == usb::kVersionBootLoader;
  if (channel == kInterfaceChannel) return interfaceBoot ? 3 : 2;
  if (state == 1) return 1;
  if (state != 2) return 0;
  if (!IsEcuChannel(channel)) return 2;
  const EcuNodeRecord& record = records_[static_cast<std::size_t>(channel)];
  if (record.connected != 1) return 1;
  return record.identityFlag ? 3 : 2;
}
