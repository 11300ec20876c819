#pragma once
// The device link: one worker thread that owns the connection to the interface device, mirrors its
// four ECU channels and carries out every exchange with the device, and the operations through
// which windows and upgrade threads read the mirrors and ask for exchanges.
//
// Commands reach the worker through its queue, each with its own data, so that requests posted back
// to back never overwrite one another. A 35 ms timer on the creating thread's event loop posts the
// poll and counts down the reconnect delay (the watchdog); when that runs out the worker tries to
// connect. Requests that need an answer wait for it while the calling thread's loop keeps running,
// and every such wait has a bound.
//
// The worker is a plat::PolledWorker. Its state lives in a block shared with it, so that a stop
// that had to leave a stuck transfer behind returns within its bound and frees nothing the worker
// still uses.
//
// Threads: the worker runs the USB exchanges only; the loop's thread runs the timer; any thread may
// call the readers and the requests. The mirrors are guarded by the link's lock, which is never held
// during a transfer.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "link/EcuNodeRecord.h"
#include "link/LinkTypes.h"
#include "link/LinkView.h"
#include "link/serial/TQzSerialComm.h"
#include "link/usb/UsbTransfers.h"
#include "link/usb/UsbTransport.h"
#include "platform/EventLoop.h"

class TQzComm final : public LinkView {
  // Everything the worker uses lives here, shared with the worker so that it outlives a worker that
  // a stop had to leave running.
  class Core;

 public:
  static constexpr plat::Ms kPollPeriod{35};
  // The bound of the waits for a read or a refresh: rounds of one pause each.
  static constexpr int kRequestRounds = 10000;
  static constexpr plat::Ms kRequestPause{1};
  // How long closing waits for the worker to end once its transfers have been aborted.
  static constexpr plat::Ms kJoinLimit{3000};

  // How a command that someone waits for ended. Shared between the waiter and the worker, so that a
  // waiter that gave up leaves nothing behind that the worker could write into.
  struct Completion {
    enum State : int { Pending, Done, Failed, Unanswered };
    std::atomic<int> state{Pending};
    std::vector<std::uint8_t> data;  // what a read brought, where no mirror keeps it

    bool pending() const { return state.load(std::memory_order_acquire) == Pending; }
    // Only the first outcome counts. Data must be stored before.
    void finish(bool done) { finish(done ? Done : Failed); }
    void finish(State outcome) {
      int expected = Pending;
      state.compare_exchange_strong(expected, outcome, std::memory_order_acq_rel);
    }
  };

  // One queued command with its own data.
  struct Command {
    explicit Command(ThreadCommand command = ThreadCommand::Poll) : code(command) {}

    ThreadCommand code;
    int channel = 0;                         // the ECU frame's channel, or a frame block's target
    EcuCommandFrame frame{};                 // the ECU frame, or the clear-codes frame
    std::uint32_t clock = 0;                 // seconds since 1970, for SetClock
    std::vector<std::uint8_t> data;          // a block to write, or a frame block, as on the wire
    std::shared_ptr<Completion> completion;  // set when someone waits for the outcome
    std::uint64_t bootFrameNumber = 0;       // the send number of a boot-loader frame; 0 for others
    // The ECU connection the command is for: it is dropped once that connection has ended.
    // kNoConnection: whatever connection is open.
    ConnectionNumber connection = kNoConnection;
    // The link the command is for (LinkTie::link); kNoConnection: whatever link is open.
    ConnectionNumber link = kNoConnection;
  };

  // The state that the poll cycle shares with the boot-loader exchanges, under the link's lock.
  struct BootExchange {
    int BootTarget = kNoChannel;  // channel 0-3, or 255 for the interface's own boot loader
    bool pollTargetPending = false;
    bool identityArrived = false;
    std::array<std::uint8_t, 8> lastIdentity{};
    bool newIdentity = false;
    // An identity frame answers a boot-loader frame only when it was read after the worker had sent
    // that frame; until then the poll leaves the fields above alone. The send number of the frame
    // waited for, and of the last one the worker sent.
    std::uint64_t frameAwaited = 0;
    std::uint64_t frameSent = 0;
  };

  // The right to drive the boot loaders of this link, and the boot-loader operations that go with
  // it (ECU channels 0-3, and 255 for the interface's own boot loader). There is one per link:
  // whoever drives a boot loader (an upgrade job, the manual upgrade path) takes it first and keeps
  // it to the end. It belongs to the thread that took it; its operations called from any other
  // thread, or through a token that holds nothing (empty, moved from or released), fail at once
  // (false, or challenge 0) and send nothing. Destroying or releasing the token gives it back, and
  // lets the poll cycle leave the channel it kept to.
  //
  // The operations run on the calling thread. Their waits let the calling thread's event loop run
  // and count on its clock; on a thread without a loop they block until the worker's next poll.
  // Every wait ends when the link stops or `stop` (given when the session was taken) is requested;
  // the operation then fails.
  class BootSession {
   public:
    BootSession() = default;
    BootSession(BootSession&& other) noexcept;
    BootSession& operator=(BootSession&& other) noexcept;
    ~BootSession();
    explicit operator bool() const { return core_ != nullptr; }  // true while held
    void Release();

    // The challenge of the channel's ECU (for 255 the interface's serial number); 0 when none came.
    std::uint32_t GetBootChallenge(int channel);
    // Answers the channel's last challenge with the handshake until the channel is in boot mode.
    bool EnterBootMode(int channel);
    bool LeaveBootMode(int channel);
    bool EraseFlash(int channel);
    // True only when the boot loader answered `record` with `answer`.
    bool ProgramRecord(int channel, std::span<const std::uint8_t, 8> record,
                       std::span<const std::uint8_t, 8> answer);
    // True once the channel is in boot mode, within 100 polls; else LinkErrorCode 8.
    bool WaitBootMode(int channel);
    // Sends `count` (1-256) frames of 8 bytes as one block and copies the 8-byte answer of each into
    // `answers`. False, with LinkErrorCode saying why, when no answer came; a count outside 1-256 is
    // refused without sending.
    bool SendFrames(int channel, std::span<const std::uint8_t> frames, std::span<std::uint8_t> answers,
                    int count);
    // True with the boot loader's 8-byte answer to `frame` in `answer`; false, with `answer`
    // untouched, when none came. Only the ECU channels 0-3 answer single frames.
    bool ReadIdentity(int channel, std::span<const std::uint8_t, 8> frame, std::span<std::uint8_t, 8> answer);
    // True only when the boot loader answered `frame` with `expected`. A boot loader that still
    // shows the same answer to the frame before also matches: two frames in a row that expect the
    // same answer cannot be told apart.
    bool SendAndExpect(int channel, std::span<const std::uint8_t, 8> frame,
                       std::span<const std::uint8_t, 8> expected);

   private:
    friend class TQzComm;
    BootSession(std::shared_ptr<Core> core, std::uint64_t id) : core_(std::move(core)), id_(id) {}
    // The link's core while the token holds the session; else null, the refusal logged.
    Core* Held() const;
    std::shared_ptr<Core> core_;
    std::uint64_t id_ = 0;
  };

  // Starts the worker at once. The poll timer runs on `loop`'s thread; without a loop nothing posts
  // the poll or counts the watchdog, and only commands posted by hand reach the worker.
  // `serial`, when given, is the serial link whose ECU the link serves while no USB link is open
  // (the program passes one made on the same loop; tests of the USB path pass none).
  explicit TQzComm(std::unique_ptr<usb::Backend> backend, plat::EventLoop* loop = plat::EventLoop::current(),
                   std::unique_ptr<TQzSerialComm> serial = nullptr);
  ~TQzComm() override;  // Stop()
  TQzComm(const TQzComm&) = delete;
  TQzComm& operator=(const TQzComm&) = delete;

  // --- the worker

  void PostCommand(ThreadCommand command);  // a command without data; any thread
  void PostQuit();                          // ends the worker after the command it is running
  // Stops the timer, ends the worker (aborting a transfer in progress) and closes the device. Call
  // on the loop's thread; waits at most kJoinLimit for the worker.
  void Stop();
  bool Finished() const;
  // Waits until the worker has handled every command posted so far; false after `limit`.
  bool WaitIdle(plat::Ms limit);
  // For tests on virtual time: each poll tick and each post from another thread then waits (at most
  // 2 s) until the worker has handled everything queued, so that the real worker thread keeps step
  // with the virtual clock and every request takes effect before the caller goes on.
  void SetLockstep(bool lockstep);
  // Where the message of an error inside the worker is shown; it runs on the loop's thread.
  void SetExceptionReporter(std::function<void(const std::string&)> reporter);

  // Arms the one-shot watchdog: milliseconds / 35 poll ticks, at least one. A later arming replaces
  // an earlier one.
  void SetTimeout(int milliseconds);
  int WatchdogTicks() const;

  // --- link state

  // 0 interface off line, 1 interface on line without an ECU on the channel, 2 ECU on line, 3 ECU in
  // its boot loader; for channel 255: 2 interface on line, 3 interface in its boot loader.
  int GetLinkState(int channel) const override;
  LinkKind GetLinkKind() const;
  // The number of the first ECU's connection (channel 0, over USB or the serial link); kNoConnection
  // while none. It changes with every new connection, also one that followed a drop between two
  // looks at the link state.
  ConnectionNumber GetConnection() const;
  // The first ECU's identity and status word as two successive frames agreed on them, with the
  // connection they came on.
  EcuIdentity GetEcuIdentity() const;
  // The connect to the first ECU on `connection` has completed: from here on an identity part it
  // never reported that its frames then agree on is another ECU, a new connection.
  void SettleIdentity(ConnectionNumber connection);
  int GetInterfaceState() const;
  int GetCurrentChannel() const;
  bool IsPollDone() const;
  void ClearPollDone();

  // --- readers (ECU unit 1 is channel 0, unit 2 channel 1); indexes outside the block give 0

  std::int16_t GetVidWord(int index) const override;
  std::int16_t GetSecondVidWord(int index) const override;
  std::int16_t GetVid2Word(int index) const override;
  std::int16_t GetSecondVid2Word(int index) const;
  std::int16_t GetCnf2Word(int index) const override;
  std::uint8_t GetMapByte(int row, int column) const;
  std::uint16_t GetEcuTableWord(int row, int column) const override;  // no exchange fills this table: 0
  void CopyCnf(std::span<std::int16_t, usb::kCnfWords> destination) const;
  void CopyCnf2(std::span<std::int16_t, usb::kCnf2Words> destination) const;
  // One unit's live group (channel 0 or 1) copied in one go under the lock, so that a value spread
  // over several words comes from one frame; zeros for another channel.
  void CopyVid(int channel, std::span<std::int16_t, usb::kVidWords> destination) const override;
  void CopyVid2(int channel, std::span<std::int16_t, usb::kVid2Words> destination) const override;
  bool GetObdStatus(std::span<std::uint8_t, usb::kObdStatusSize> destination) const override;
  // Zeros while the interface is off line.
  void GetInterfaceInfo(std::span<std::uint8_t, usb::kInterfaceInfoSize> destination) const;
  std::uint16_t GetInterfaceVersion() const;
  // The map page (0-31) the channel's ECU reports; 9 for a channel outside 0-3 or in its boot loader.
  int GetMapPage(int channel) const;
  // Channel 255: the interface's serial number; channel 0 or 1 on line: the ECU's; otherwise 0.
  std::uint32_t GetSerialNumber(int channel) const;
  // Mean of the non-zero petrol (gas) injection times of channel 0, truncated; 0 when all are 0.
  std::int32_t GetAveragePetrolTime() const override;
  std::int32_t GetAverageGasTime() const override;
  LinkErrorCode GetLastError() const;
  void SetLastError(LinkErrorCode code);

  // --- requests that post and return at once (dropped by the worker while no link is open). The
  // writes given a connection are dropped once that connection has ended.

  void SyncTime(std::uint32_t seconds);
  void WriteCnf(std::span<const std::int16_t, usb::kCnfWords> words,
                ConnectionNumber connection = kNoConnection);
  void WriteCnf2(std::span<const std::int16_t, usb::kCnf2Words> words,
                 ConnectionNumber connection = kNoConnection);
  void SendEcuFrame(int channel, const EcuCommandFrame& frame) override;
  void ClearDtcs() override;
  // The link: a number given each time the interface device is opened over USB; over the serial link
  // the serial ECU's connection. kNoConnection while no link is open.
  LinkTie GetTie() const override;
  void SendEcuFrameFor(const LinkTie& tie, int channel, const EcuCommandFrame& frame) override;
  void ClearDtcsFor(const LinkTie& tie) override;
  void SelectMapPage(int channel, int page);
  void WriteAnalysisBlock(std::span<const std::uint8_t, usb::kAnalysisBlockSize> block) override;

  // --- requests that wait, letting the calling thread's loop run meanwhile

  // Only while channel 0 is on line (and, given a connection, on that one); the block then is in
  // channel 0's mirror (CopyCnf, CopyCnf2, GetCnf2Word, GetMapByte). A result other than Done means
  // the mirror holds no new block; the wait ends LinkLost when the given connection ends.
  LinkResult ReadCnf(ConnectionNumber connection = kNoConnection);
  LinkResult ReadCnf2(ConnectionNumber connection = kNoConnection);
  LinkResult ReadMap(ConnectionNumber connection = kNoConnection);
  LinkResult RefreshConfig(ConnectionNumber connection = kNoConnection);
  // Waits at least six rounds of 5 ms and at most a hundred.
  LinkResult WriteMap(std::span<const std::uint8_t, usb::kMapSize> map,
                      ConnectionNumber connection = kNoConnection);
  // True only with the block the ECU sent; `destination` is not touched otherwise.
  bool ReadAnalysisBlock(std::span<std::uint8_t, usb::kAnalysisBlockSize> destination) override;
  bool EnterInterfaceBootMode();
  bool LeaveInterfaceBootMode();

  // --- the boot-loader session

  // An empty token when another thread holds the session.
  BootSession TakeBootSession(std::stop_token stop = {});

  // --- what the boot-loader exchanges build on

  // Runs `f` under the link's lock with the shared boot-loader state and the four channel mirrors.
  void WithBootExchange(const std::function<void(BootExchange&, std::span<EcuNodeRecord, kEcuChannels>)>& f);
  // Posts a frame block (1 to 256 frames of 8 bytes) for `target` (0-3 or 255) and makes it the
  // boot target; false, and nothing posted, for another length.
  bool PostFrameBlock(int target, std::span<const std::uint8_t> frames);
  // Copies the answer of the last frame block once it has arrived; false before.
  bool TakeFrameBlockAnswer(std::span<std::uint8_t> answer) const;

 private:
  std::shared_ptr<Core> core_;
};
