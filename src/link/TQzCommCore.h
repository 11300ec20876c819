#pragma once
// The device link's state and worker, shared between the TQzComm handle and the worker thread (see
// TQzComm.h). Only the link's own sources include this.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "link/TQzComm.h"
#include "platform/PolledWorker.h"

class TQzComm::Core {
 public:
  Core(std::unique_ptr<usb::Backend> backend, plat::EventLoop* loop, std::unique_ptr<TQzSerialComm> serial);
  // Starts the worker, which keeps `self` alive until it ends.
  void Start(const std::shared_ptr<Core>& self);

  // --- the worker

  void PostCommand(ThreadCommand command);  // a command without data; any thread
  void PostQuit();                          // ends the worker after the command it is running
  // Stops the timer, ends the worker (aborting a transfer in progress) and closes the device. Call
  // on the loop's thread; waits at most kJoinLimit for the worker.
  void Stop();
  bool Finished() const { return worker_.Finished(); }
  // Waits until the worker has handled every command posted so far; false after `limit`.
  bool WaitIdle(plat::Ms limit);
  // For tests on virtual time: each poll tick and each post from another thread then waits (at most
  // 2 s) until the worker has handled everything queued, so that the real worker thread keeps step
  // with the virtual clock and every request takes effect before the caller goes on.
  void SetLockstep(bool lockstep) { worker_.SetLockstep(lockstep); }
  // Where the message of an error inside the worker is shown; it runs on the loop's thread.
  void SetExceptionReporter(std::function<void(const std::string&)> reporter);

  // Arms the one-shot watchdog: milliseconds / 35 poll ticks, at least one. A later arming replaces
  // an earlier one.
  void SetTimeout(int milliseconds);
  int WatchdogTicks() const;

  // --- link state

  // 0 interface off line, 1 interface on line without an ECU on the channel, 2 ECU on line, 3 ECU in
  // its boot loader; for channel 255: 2 interface on line, 3 interface in its boot loader.
  int GetLinkState(int channel) const;
  LinkKind GetLinkKind() const { return linkKind_.load(); }
  ConnectionNumber GetConnection() const;
  EcuIdentity GetEcuIdentity() const;
  void SettleIdentity(ConnectionNumber connection);
  LinkTie GetTie() const;
  int GetInterfaceState() const { return interfaceState_.load(); }
  int GetCurrentChannel() const { return currentChannel_.load(); }
  bool IsPollDone() const { return pollDone_.load(); }
  void ClearPollDone() { pollDone_ = false; }

  // --- readers (ECU unit 1 is channel 0, unit 2 channel 1); indexes outside the block give 0

  std::int16_t GetVidWord(int index) const;
  std::int16_t GetSecondVidWord(int index) const;
  std::int16_t GetVid2Word(int index) const;
  std::int16_t GetSecondVid2Word(int index) const;
  std::int16_t GetCnf2Word(int index) const;
  std::uint8_t GetMapByte(int row, int column) const;
  std::uint16_t GetEcuTableWord(int row, int column) const;  // no exchange fills this table: 0
  void CopyCnf(std::span<std::int16_t, usb::kCnfWords> destination) const;
  void CopyCnf2(std::span<std::int16_t, usb::kCnf2Words> destination) const;
  void CopyVid(int channel, std::span<std::int16_t, usb::kVidWords> destination) const;
  void CopyVid2(int channel, std::span<std::int16_t, usb::kVid2Words> destination) const;
  bool GetObdStatus(std::span<std::uint8_t, usb::kObdStatusSize> destination) const;
  // Zeros while the interface is off line.
  void GetInterfaceInfo(std::span<std::uint8_t, usb::kInterfaceInfoSize> destination) const;
  std::uint16_t GetInterfaceVersion() const;
  // The map page (0-31) the channel's ECU reports; 9 for a channel outside 0-3 or in its boot loader.
  int GetMapPage(int channel) const;
  // Channel 255: the interface's serial number; channel 0 or 1 on line: the ECU's; otherwise 0.
  std::uint32_t GetSerialNumber(int channel) const;
  // Mean of the non-zero petrol (gas) injection times of channel 0, truncated; 0 when all are 0.
  std::int32_t GetAveragePetrolTime() const;
  std::int32_t GetAverageGasTime() const;
  LinkErrorCode GetLastError() const;
  void SetLastError(LinkErrorCode code);

  // --- requests that post and return at once (dropped by the worker while no link is open)

  void SyncTime(std::uint32_t seconds);
  void WriteCnf(std::span<const std::int16_t, usb::kCnfWords> words, ConnectionNumber connection);
  void WriteCnf2(std::span<const std::int16_t, usb::kCnf2Words> words, ConnectionNumber connection);
  void SendEcuFrame(int channel, const EcuCommandFrame& frame, const LinkTie& tie = {});
  void ClearDtcs(const LinkTie& tie = {});
  void SelectMapPage(int channel, int page);
  void WriteAnalysisBlock(std::span<const std::uint8_t, usb::kAnalysisBlockSize> block);

  // --- requests that wait, letting the calling thread's loop run meanwhile

  // Only while channel 0 is on line; the block then is in channel 0's mirror (CopyCnf, CopyCnf2,
  // GetCnf2Word, GetMapByte). A result other than Done means the mirror holds no new block.
  LinkResult ReadCnf(ConnectionNumber connection);
  LinkResult ReadCnf2(ConnectionNumber connection);
  LinkResult ReadMap(ConnectionNumber connection);
  LinkResult RefreshConfig(ConnectionNumber connection);
  // Waits at least six rounds of 5 ms and at most a hundred.
  LinkResult WriteMap(std::span<const std::uint8_t, usb::kMapSize> map, ConnectionNumber connection);
  // True only with the block the ECU sent; `destination` is not touched otherwise.
  bool ReadAnalysisBlock(std::span<std::uint8_t, usb::kAnalysisBlockSize> destination);
  bool EnterInterfaceBootMode();
  bool LeaveInterfaceBootMode();

  // --- boot-loader operations (TQzCommBoot.cpp) and their session (TQzCommBootSession.cpp), whose
  // token forwards its operations here

  // The new session's number, or 0 when another thread holds it.
  std::uint64_t TakeBootSession(std::stop_token stop);
  void ReleaseBootSession(std::uint64_t id);
  std::uint32_t GetBootChallenge(int channel);
  bool EnterBootMode(int channel);
  bool LeaveBootMode(int channel);
  bool EraseFlash(int channel);
  bool ProgramRecord(int channel, std::span<const std::uint8_t, 8> record,
                     std::span<const std::uint8_t, 8> answer);
  bool WaitBootMode(int channel);
  bool SendFrames(int channel, std::span<const std::uint8_t> frames, std::span<std::uint8_t> answers,
                  int count);
  bool ReadIdentity(int channel, std::span<const std::uint8_t, 8> frame, std::span<std::uint8_t, 8> answer);
  bool SendAndExpect(int channel, std::span<const std::uint8_t, 8> frame,
                     std::span<const std::uint8_t, 8> expected);

  // --- what the boot-loader exchanges build on

  // Runs `f` under the link's lock with the shared boot-loader state and the four channel mirrors.
  void WithBootExchange(const std::function<void(BootExchange&, std::span<EcuNodeRecord, kEcuChannels>)>& f);
  // Posts a frame block (1 to 256 frames of 8 bytes) for `target` (0-3 or 255) and makes it the
  // boot target; false, and nothing posted, for another length.
  bool PostFrameBlock(int target, std::span<const std::uint8_t> frames);
  // Copies the answer of the last frame block once it has arrived; false before.
  bool TakeFrameBlockAnswer(std::span<std::uint8_t> answer) const;

 private:
  // The worker's dispatch by LinkKind, and what happens to every command once it is done with.
  void Dispatch(const Command& command);
  void Settle(Command& command, bool handled);
  void OnWorkerError(const std::string& message);
  void Post(Command command);  // in lockstep, waits for the worker

  // Transport state changes.
  void Connect(const Command& command);
  void Reset();
  void CloseUsb();
  void CloseLink();
  void Disconnect();
  usb::ReadyStatus UsbReady();

  // The poll cycle.
  void PollInterface(const Command& command);
  void PollEcu(const Command& command);
  void InterfaceStep();
  void ChannelStep(int channel);
  void NextChannel(int channel);
  bool NoteEcuIdentity(int channel);
  bool ReadLiveFrame(int channel);
  bool ReadVid2Frame(int channel);

  // Commands.
  void ExecuteUsbCommand(const Command& command);
  bool ExecuteExchange(const Command& command);
  void ExchangeFrameBlock(const Command& command);
  void EndFrameBlock(const Command& command);  // the answer is in the frame block in

  // The serial branch (LinkKind 3).
  bool SerialLinkConnected();
  void PollSerial(const Command& command);
  void ExecuteSerialCommand(const Command& command);

  // One exchange step on the open device; false without a device. A step that fails notes why, for
  // the one log line of the drop it causes.
  bool Request(std::uint32_t code, std::uint32_t argument2, plat::Ms timeout);
  bool ReadOnceIn(std::span<std::uint8_t> out, plat::Ms timeout);
  bool CollectIn(std::span<std::uint8_t> out, plat::Ms timeout);
  bool CollectRestIn(std::span<std::uint8_t> out, plat::Ms timeout);
  bool ChunksIn(std::span<std::uint8_t> out, plat::Ms timeout);
  bool ChunksOut(std::span<const std::uint8_t> data, plat::Ms timeout);
  bool SingleOut(std::span<const std::uint8_t> data, plat::Ms timeout);
  std::uint32_t StatusVersion() const;
  // An exchange starts with its vendor request; a drop's line holds the time since then against the
  // time-outs of the transfers the exchange made.
  void StartExchange(std::uint32_t code);
  // `transfer` (usb::TransferTally&) -> bool makes the step's transfers and tallies them.
  template <typename Transfer>
  bool Step(const char* step, plat::Ms timeout, Transfer transfer);
  // The first failure of the command in hand counts; the drop's line tells it.
  void NoteFailure(const std::string& what);
  // Writes the drop's line, once, before anything else the drop does (telling an old interface,
  // draining the pipe, closing), so that its time is the drop's.
  void ReportDrop();
  // Drops whatever an earlier request left in the IN pipe, so that no later request takes it as its
  // answer.
  void DiscardStale(const char* when);

  // Request side helpers.
  LinkResult ReadRequest(ThreadCommand code, ConnectionNumber connection);
  // `connection` is kNoConnection or the connection open now.
  bool StillOn(ConnectionNumber connection) const;
  // The link open now (LinkTie::link).
  ConnectionNumber CurrentLink() const;
  bool AwaitInterfaceState(int state);
  bool PostFrameBlock(int target, std::span<const std::uint8_t> frames,
                      std::shared_ptr<Completion> completion);

  // The boot-loader session: whether the calling thread holds it, and its holder's stop request.
  bool HoldsBootSession() const;
  std::stop_token BootCallerStop() const;
  // Sends a boot-loader frame; from now on only identity frames read after the worker has sent it
  // count as its answer (BootExchange).
  void SendBootFrame(int channel, const EcuCommandFrame& frame);
  void NoteBootFrameSent(std::uint64_t number);

  // The boot-loader waits (TQzCommBootWait.cpp). Each returns false when it had to end because the
  // link stopped or the session's holder asked to stop.
  bool BootWaitEnded() const;
  // One pause of the calling thread: on its loop's clock while the loop runs, else a blocking wait.
  bool BootPause(plat::Ms pause);
  // Until the worker has handled one more poll, or `answered` holds (checked whenever the worker
  // settles a command, under the poll lock), or a bounded time without either has passed.
  bool AwaitNextPoll(const std::function<bool()>& answered = {});
  std::uint64_t PollCount() const;
  void NoteSettled(bool poll);
  void WakeBootWaits();

  std::unique_ptr<usb::Backend> backend_;
  plat::EventLoop* const loop_;

  // Worker-only transport state (the device pointer is also read by Stop, under deviceMutex_).
  std::mutex deviceMutex_;
  std::unique_ptr<usb::Device> device_;
  usb::Endpoints endpoints_;
  std::uint32_t exchangeCode_ = 0;  // the request of the exchange in hand
  std::chrono::steady_clock::time_point exchangeStart_;
  plat::Ms exchangeTimeout_{0};  // of the transfers it made so far
  std::string failure_;          // why it failed; empty while nothing failed
  bool dropReported_ = false;    // failure_ has had its line

  std::atomic<LinkKind> linkKind_{LinkKind::NoLink};
  std::atomic<ConnectionNumber> usbLink_{kNoConnection};  // the number of the USB link open now
  // Off line, interface only (no channel current) or on line (a channel current): a kLinkState value.
  std::atomic<int> interfaceState_{kLinkStateOffLine};
  std::atomic<int> currentChannel_{kNoChannel};
  std::atomic<bool> pollDone_{false};

  // Guarded by lock_.
  mutable std::recursive_mutex lock_;
  std::array<EcuNodeRecord, kEcuChannels> records_{};
  InterfaceStatus status_;
  InterfaceInfo info_;
  ObdStatusRecord obd_{};
  std::array<std::uint8_t, usb::kTimeAnswerSize> timeAnswer_{};  // kept, not interpreted
  BootExchange boot_;
  std::array<std::uint8_t, usb::kMaxFrameBlockSize> frameBlockIn_{};
  bool blockDone_ = false;
  LinkErrorCode lastError_ = LinkErrorCode::None;
  std::shared_ptr<Completion> analysisRead_;  // the analysis block read in progress

  // The worker's count of handled polls; boot-loader waits sleep on it.
  mutable std::mutex pollMutex_;
  std::condition_variable_any pollSettled_;
  std::uint64_t polls_ = 0;
  std::uint64_t blockEndPoll_ = 0;  // polls_ when the last frame block ended

  // The boot-loader session, and the send numbers of boot-loader frames.
  mutable std::mutex sessionMutex_;
  std::uint64_t sessionId_ = 0;
  std::uint64_t sessionsTaken_ = 0;
  std::thread::id sessionThread_;
  std::stop_token sessionStop_;
  std::uint64_t bootFramesNumbered_ = 0;  // guarded by lock_

  std::mutex reporterMutex_;
  std::function<void(const std::string&)> exceptionReporter_;

  std::unique_ptr<TQzSerialComm> serial_;  // stopped after the worker

  plat::PolledWorker<Command> worker_;  // last: stopped before the members it uses go
};
