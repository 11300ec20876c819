/*
 * The worker side of the USB device link. It owns the USB backend, the opened device and a worker
 * thread that posts a Poll command on each tick and a WatchdogExpired command when the armed
 * watchdog runs out. Dispatch routes each command by the transport state to Connect or to a
 * polling handler. Connect opens the device, claims the port number and moves to the interface
 * state; CloseLink and Disconnect undo that and rearm the watchdog for the next attempt. Every
 * transfer runs through Step, which adds up the exchange's time-out budget and keeps only the
 * first failure of a command for the drop report. deviceMutex_ guards the device pointer against
 * Stop, and lock_ guards the status, the records and the boot state that GetLinkState reads.
 */
#include "link/TQzComm.h"

#include <chrono>

#include "link/TQzCommCore.h"
#include "platform/Log.h"

namespace {

// Long enough for bytes that already wait in the device to arrive; nothing else is waited for.
constexpr plat::Ms kDrainTimeout{10};

// Watchdog delays before the next connect attempt: after a reset, when no device is present, after
// a disconnect, and after a failed open or a closed link.
constexpr int kResetDelayMs = 100;
constexpr int kNoDeviceDelayMs = 1000;
constexpr int kDisconnectDelayMs = 1000;
constexpr int kCloseDelayMs = 2000;

}  // namespace

// The worker turns each poll period into a Poll command and each watchdog expiry into
// WatchdogExpired; Reset then arms the watchdog so the first connect attempt follows 100 ms after
// construction.
TQzComm::Core::Core(std::unique_ptr<usb::Backend> backend, plat::EventLoop* loop,
                    std::unique_ptr<TQzSerialComm> serial)
    : backend_(std::move(backend)),
      loop_(loop),
      serial_(std::move(serial)),
      worker_(loop, {.pollPeriod = kPollPeriod,
                     .priority = plat::WorkerThread::Priority::TimeCritical,
                     .stopLimit = kJoinLimit,
                     .tick = Command(ThreadCommand::Poll),
                     .elapsed = Command(ThreadCommand::WatchdogExpired)}) {
  Reset();
}

void TQzComm::Core::Start(const std::shared_ptr<Core>& self) {
  worker_.Start({.handle = [this](Command& command) { Dispatch(command); },
                 .settle = [this](Command& command, bool handled) { Settle(command, handled); },
                 .error =
                     [this](const std::exception* error) {
                       // A null exception pointer still reaches OnWorkerError, with a generic
                       // message in place of what().
                       OnWorkerError(error ? error->what() : "Unknown error in the link thread");
                     }},
                self);
}

void TQzComm::Core::Stop() {
  // A second Stop returns at once. Stop wakes boot waits and aborts transfers so the worker can
  // see the request. Only a worker that has ended lets the device close and the USB claim go back;
  // the compare-and-set leaves a serial port's claim in place.
  if (worker_.StopRequested()) return;
  worker_.RequestStop();
  WakeBootWaits();
  {
    // A transfer in progress ends at once; the worker then finds the stop request.
    std::lock_guard lock(deviceMutex_);
    if (device_) device_->abortTransfers();
  }
  if (worker_.AwaitStop()) {
    CloseUsb();
    CompareAndSetPortInUse(kPortUsb, kPortNobody);
  } else {
    // The device stays open here, because the worker may still be in a transfer on it.
    plat::Log(plat::kLogLink, plat::LogLevel::Warning,
              "The link thread did not end in time; it is left to finish its transfer.");
  }
  if (serial_) serial_->Stop();
}

// --- the worker

void TQzComm::Core::Post(Command command) {
  worker_.Post(std::move(command));
}

void TQzComm::Core::PostCommand(ThreadCommand command) {
  // Quit goes through the worker's own quit path rather than being queued as a command.
  if (command == ThreadCommand::Quit)
    worker_.PostQuit();
  else
    Post(Command(command));
}

void TQzComm::Core::PostQuit() {
  worker_.PostQuit();
}

bool TQzComm::Core::WaitIdle(plat::Ms limit) {
  return worker_.WaitIdle(limit);
}

void TQzComm::Core::Settle(Command& command, bool handled) {
  // pollDone_ is set only by a Poll that a handler actually took, not by a Poll dropped in
  // Dispatch.
  const bool poll = handled && command.code == ThreadCommand::Poll;
  if (poll) pollDone_ = true;
  // Whatever happened to it, nobody waits for a command that is done with.
  if (command.completion) command.completion->finish(false);
  NoteSettled(poll);
}

void TQzComm::Core::Dispatch(const Command& command) {
  // Failure text and the drop flag belong to one command, so each command starts with both
  // cleared.
  failure_.clear();
  dropReported_ = false;
  // A request for an ECU connection that has ended goes nowhere: not to the ECU that came next.
  if (!StillOn(command.connection)) return;
  // A command tied to a USB link number is dropped once that link has closed or another has
  // opened; kNoConnection lets it run on any link.
  if (command.link != kNoConnection && CurrentLink() != command.link) return;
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

void TQzComm::Core::SetExceptionReporter(std::function<void(const std::string&)> reporter) {
  std::lock_guard lock(reporterMutex_);
  exceptionReporter_ = std::move(reporter);
}

void TQzComm::Core::OnWorkerError(const std::string& message) {
  std::function<void(const std::string&)> reporter;
  {
    std::lock_guard lock(reporterMutex_);
    // The reporter is copied under its lock and called outside it, on the event loop's thread.
    reporter = exceptionReporter_;
  }
  if (reporter && loop_) loop_->post([reporter, message] { reporter(message); });
  plat::Log(plat::kLogLink, plat::LogLevel::Warning,
            std::string(device_ ? "USB link dropped: " : "") + "error in the link thread: " + message);
  // Start again from nothing: the device is closed, and the next attempt follows soon.
  CloseUsb();
  Reset();
}

// --- the watchdog

void TQzComm::Core::SetTimeout(int milliseconds) {
  worker_.ArmWatchdog(milliseconds);
}

int TQzComm::Core::WatchdogTicks() const {
  return worker_.WatchdogTicks();
}

// --- transport state

void TQzComm::Core::Reset() {
  // Returns to NoLink with the next connect attempt 100 ms away. It drops any pending boot target
  // and the last error code, and forgets the endpoints of the device.
  linkKind_ = LinkKind::NoLink;
  SetTimeout(kResetDelayMs);
  {
    std::lock_guard lock(lock_);
    boot_.pollTargetPending = false;
    lastError_ = LinkErrorCode::None;
  }
  endpoints_.reset();
}

void TQzComm::Core::Connect(const Command& command) {
  if (worker_.StopRequested()) return;
  // An ECU the serial link has is taken at the next poll: a look at the serial link costs nothing,
  // whereas opening the USB device waits for the watchdog.
  if (GetPortInUse() != kPortNobody && SerialLinkConnected()) {
    linkKind_ = LinkKind::Serial;
    return;
  }
  // Poll ticks never open the device: only a watchdog expiry does, so attempts come at the delays
  // armed before.
  if (command.code != ThreadCommand::WatchdogExpired) return;
  usb::OpenOutcome opened = backend_ ? backend_->open() : usb::OpenOutcome{};
  if (opened.result == usb::OpenResult::NoDevice) {
    interfaceState_ = kLinkStateOffLine;
    SetTimeout(kNoDeviceDelayMs);
    return;
  }
  // A failed open that was not NoDevice goes through CloseLink, which rearms the watchdog for 2000
  // ms.
  if (opened.result != usb::OpenResult::Ok || !opened.device) {
    CloseLink();
    interfaceState_ = kLinkStateOffLine;
    return;
  }
  // The endpoints are taken before the device moves into device_, since opened.device is empty
  // afterwards.
  endpoints_.takeFrom(opened.device->endpoints());
  {
    std::lock_guard lock(deviceMutex_);
    device_ = std::move(opened.device);
    // Stop may have aborted transfers while the open was under way; a device opened after that
    // must not block the worker.
    if (worker_.StopRequested()) device_->abortTransfers();
  }
  DiscardStale("on opening the device");
  // A fresh link number ends any wait or tied request left over from the link before.
  usbLink_ = NextConnectionNumber();
  linkKind_ = LinkKind::UsbInterface;
  {
    std::lock_guard lock(lock_);
    for (EcuNodeRecord& record : records_) ResetNodeRecord(record);
    // A pending analysis read cannot be answered by a new device, so it is finished as failed.
    if (analysisRead_) analysisRead_->finish(false);
    analysisRead_.reset();
    boot_.identityArrived = false;
    boot_.newIdentity = false;
  }
  SetPortInUse(kPortUsb);
}

void TQzComm::Core::CloseUsb() {
  std::unique_ptr<usb::Device> closing;
  {
    std::lock_guard lock(deviceMutex_);
    // The device is moved out under the lock and destroyed after the lock is released, so Stop
    // sees either a whole device or none.
    closing = std::move(device_);
  }
  // Destroying the device releases the interface and closes it.
}

void TQzComm::Core::CloseLink() {
  // The drop is reported, and stale bytes drained, only when an exchange of this command failed
  // and no stop is under way.
  if (!failure_.empty() && !worker_.StopRequested()) {
    ReportDrop();
    DiscardStale("after the failed exchange");
  }
  failure_.clear();
  dropReported_ = false;
  CloseUsb();
  CompareAndSetPortInUse(kPortUsb, kPortNobody);
  // Clearing the link number makes Dispatch drop every command still tied to this link.
  usbLink_ = kNoConnection;
  linkKind_ = LinkKind::NoLink;
  SetTimeout(kCloseDelayMs);
  std::lock_guard lock(lock_);
  info_ = InterfaceInfo{};
  for (EcuNodeRecord& record : records_) ResetNodeRecord(record);
}

void TQzComm::Core::Disconnect() {
  if (device_) {
    if (!failure_.empty() && !worker_.StopRequested()) ReportDrop();
    // Old interfaces want to hear that the link ends; the answer does not matter.
    if (StatusVersion() < usb::kVersionBelowLinkEnds) Request(usb::kRequestLinkEnds, 0, plat::Ms(5000));
    CloseLink();
  }
  linkKind_ = LinkKind::NoLink;
  // This overrides the 2000 ms that CloseLink armed, so after a disconnect the next attempt comes
  // in 1000 ms.
  SetTimeout(kDisconnectDelayMs);
}

void TQzComm::Core::ReportDrop() {
  // At most one log line per command, since Dispatch clears dropReported_.
  if (dropReported_) return;
  dropReported_ = true;
  plat::Log(plat::kLogLink, plat::LogLevel::Warning, "USB link dropped: " + failure_);
}

usb::ReadyStatus TQzComm::Core::UsbReady() {
  StartExchange(usb::kStatusRequest);
  usb::ReadyStatus status = usb::ReadyStatus::Failed;
  Step("the request", usb::kStatusTimeout, [&](usb::TransferTally& tally) {
    status = usb::UsbReady(*device_);
    tally.transfers = 1;
    tally.transferFailed = status == usb::ReadyStatus::Failed;
    return !tally.transferFailed;
  });
  // Only Failed closes the link; every other status goes back to the caller to act on.
  if (status == usb::ReadyStatus::Failed) {
    CloseLink();
    interfaceState_ = kLinkStateOffLine;
  }
  return status;
}

// --- exchange steps

void TQzComm::Core::StartExchange(std::uint32_t code) {
  // Starts the clock and a zero budget, to which Step adds each transfer's time-out.
  exchangeCode_ = code;
  exchangeStart_ = std::chrono::steady_clock::now();
  exchangeTimeout_ = plat::Ms(0);
}

// Adds timeout × transfers to the budget: one request at 5000 ms makes 5000. With no device it
// fails without noting anything. The reason is picked in order: nothing sent, transfer failed
// (with the device's last error if any), overrun, short read such as "too few bytes (12 of 64)".
template <typename Transfer>
bool TQzComm::Core::Step(const char* step, plat::Ms timeout, Transfer transfer) {
  if (!device_) return false;
  usb::TransferTally tally;
  const bool done = transfer(tally);
  exchangeTimeout_ += timeout * tally.transfers;
  if (done) return true;
  const auto took = std::chrono::duration_cast<plat::Ms>(std::chrono::steady_clock::now() - exchangeStart_);
  std::string why;
  if (tally.transfers == 0)
    why = "nothing was sent";
  else if (tally.transferFailed)
    why = device_->lastError().empty() ? "the transfer failed" : device_->lastError();
  else if (tally.overran)
    why = "the device reported more bytes than were asked for";
  else
    why = "too few bytes (" + std::to_string(tally.moved) + " of " + std::to_string(tally.wanted) + ")";
  NoteFailure(usb::DescribeRequest(exchangeCode_) + ": " + step + " failed: " + why + "; the exchange took " +
              std::to_string(took.count()) + " ms of its " + std::to_string(exchangeTimeout_.count()) +
              " ms time-out");
  return false;
}

void TQzComm::Core::NoteFailure(const std::string& what) {
  // Only the first failure of a command is kept, because later steps often fail as a result of it.
  if (failure_.empty()) failure_ = what;
}

void TQzComm::Core::DiscardStale(const char* when) {
  if (!device_) return;
  // Waits at most 10 ms, and logs only when bytes were actually dropped.
  const std::size_t dropped = usb::DrainIn(*device_, endpoints_.in, kDrainTimeout);
  if (dropped > 0)
    plat::Log(plat::kLogLink, plat::LogLevel::Info,
              "Discarded " + std::to_string(dropped) + " bytes that an earlier request left in the IN pipe " +
                  when + ".");
}

bool TQzComm::Core::Request(std::uint32_t code, std::uint32_t argument2, plat::Ms timeout) {
  StartExchange(code);
  return Step("the request", timeout, [&](usb::TransferTally& tally) {
    // VendorRequest is still called for such a code, but Step then reports "nothing was sent".
    tally.transfers = code <= 0xFF ? 1 : 0;  // a code beyond one byte sends nothing
    tally.transferFailed = !usb::VendorRequest(*device_, code, argument2, timeout) && tally.transfers > 0;
    return !tally.transferFailed && tally.transfers > 0;
  });
}

bool TQzComm::Core::ReadOnceIn(std::span<std::uint8_t> out, plat::Ms timeout) {
  return Step("reading the answer", timeout, [&](usb::TransferTally& tally) {
    tally.transfers = 1;
    // Only a negative result fails the step; a short read counts as done.
    tally.transferFailed = device_->bulkRead(endpoints_.in, out, timeout) < 0;
    return !tally.transferFailed;
  });
}

bool TQzComm::Core::CollectIn(std::span<std::uint8_t> out, plat::Ms timeout) {
  return Step("reading the answer", timeout, [&](usb::TransferTally& tally) {
    return usb::CollectRead(*device_, endpoints_.in, out, timeout, &tally);
  });
}

bool TQzComm::Core::CollectRestIn(std::span<std::uint8_t> out, plat::Ms timeout) {
  return Step("reading the answer", timeout, [&](usb::TransferTally& tally) {
    return usb::CollectRest(*device_, endpoints_.in, out, timeout, &tally);
  });
}

bool TQzComm::Core::ChunksIn(std::span<std::uint8_t> out, plat::Ms timeout) {
  return Step("reading the answer", timeout, [&](usb::TransferTally& tally) {
    return usb::ReadExactChunks(*device_, endpoints_.in, out, timeout, &tally);
  });
}

bool TQzComm::Core::ChunksOut(std::span<const std::uint8_t> data, plat::Ms timeout) {
  return Step("writing the data", timeout, [&](usb::TransferTally& tally) {
    return usb::WriteExactChunks(*device_, endpoints_.out, data, timeout, &tally);
  });
}

bool TQzComm::Core::SingleOut(std::span<const std::uint8_t> data, plat::Ms timeout) {
  return Step("writing the data", timeout, [&](usb::TransferTally& tally) {
    return usb::SingleWrite(*device_, endpoints_.out, data, timeout, &tally);
  });
}

std::uint32_t TQzComm::Core::StatusVersion() const {
  std::lock_guard lock(lock_);
  return status_.version();
}

// --- link state

int TQzComm::Core::GetLinkState(int channel) const {
  // Checks run in order. Off line wins for every channel. The interface channel reports boot mode
  // when the status version is the boot loader's. The interface-only state applies to all
  // channels. Any other state but on line reads off line. A channel outside the ECU range reads on
  // line. Otherwise the record must show connected == 1, and identityFlag means boot mode. For
  // example, channel 1 with state on line, connected 1 and identityFlag 0 gives kLinkStateOnLine.
  std::lock_guard lock(lock_);
  const int state = interfaceState_.load();
  if (state == kLinkStateOffLine) return kLinkStateOffLine;
  const bool interfaceBoot = status_.version() == usb::kVersionBootLoader;
  if (channel == kInterfaceChannel) return interfaceBoot ? kLinkStateBootMode : kLinkStateOnLine;
  if (state == kLinkStateInterfaceOnly) return kLinkStateInterfaceOnly;
  if (state != kLinkStateOnLine) return kLinkStateOffLine;
  if (!IsEcuChannel(channel)) return kLinkStateOnLine;
  const EcuNodeRecord& record = records_[static_cast<std::size_t>(channel)];
  if (record.connected != 1) return kLinkStateInterfaceOnly;
  return record.identityFlag ? kLinkStateBootMode : kLinkStateOnLine;
}
