#pragma once
// The simulated interface device: what the link talks to over USB. It answers the vendor requests,
// the status request and the bulk transfers as the real device does, holds up to four ECUs
// (SimEcu) on its channels, keeps its own copies of the primary ECU's configuration and map, and
// runs frame blocks for the ECUs' and its own boot loaders.
//
// One model, two attachments: SimBackend (sim/SimBackend.h) puts it behind usb::Backend in the
// same process; UmockdevDevice (sim/UmockdevDevice.h) serves it to real libusb through umockdev.
//
// Thread-safe: the link's worker calls the transport side while a test changes the state. Every
// public function takes the one internal lock; withEcu runs its function under that lock.
//
// Time: the model reads its clock (the system clock unless given another) for log time stamps and
// for the latencies below. Delayed effects (a written block becoming visible in the interface's
// copy, a refresh, a frame block becoming ready, coming back on the bus) are applied when a later
// call finds them due, so a virtual clock drives them as well as the real one.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/usb/UsbRequests.h"
#include "link/usb/UsbTransfers.h"
#include "link/usb/UsbTransport.h"
#include "platform/Clock.h"
#include "sim/InterfaceBootLoader.h"
#include "sim/SimEcu.h"

namespace sim {

using plat::Ms;

// The request code under which the log records the status request (bRequest 0x25 of the
// device-to-host vendor request); no vendor request uses it.
inline constexpr std::uint8_t kStatusRequestCode = 0x25;

class SimInterface {
 public:
  // --- what the host sees of one exchange (transport side)

  // The outcome of one transfer: `result` is the byte count or -1. A failure is either at once
  // (a stall, a vanished device, an overflow) or `timedOut`: the device never answers, so the host
  // waits for its own time-out. `delay` is how long the device takes before it answers.
  struct Outcome {
    int result = -1;
    bool timedOut = false;
    Ms delay{0};
  };

  struct Enumeration {
    bool present = false;
    std::uint16_t productId = 0;
    usb::ConfigurationLayout layout;
    bool claimFails = false;
    std::uint64_t generation = 0;  // changes whenever the device leaves the bus
    std::uint8_t activeConfiguration = 0;
  };

  // --- faults

  enum class Fault {
    Stall,     // the vendor request is refused with a stall
    Timeout,   // the vendor request is never answered (the host's control transfer times out)
    NoReply,   // the request is taken, but no data comes back and written data is dropped
    StrayZlp,  // an extra zero-length packet follows the reply
    Late,      // the request is taken, but its answer reaches the IN pipe later (injectLateAnswer)
  };

  struct Latencies {
    Ms answer{0};           // every control transfer takes this long
    Ms writeVisible{0};     // a block written to the ECU shows in the interface's copy after this
    Ms refresh{0};          // request 76 refreshes the copies after this
    Ms mapToInterface{0};   // frame 0x01 brings the ECU's map page into the copy after this
    Ms frameBlockReady{0};  // a frame block's answer is ready this long after it was written
    Ms reenumerate{0};      // after a boot-loader switch the device is back on the bus after this
    // Below version 0x252 (no refresh request) the interface re-reads the ECU this often by
    // itself; 0 keeps its copies equal to the ECU at every request.
    Ms selfRefreshPeriod{0};
  };

  struct LogEntry {
    Ms time{0};
    std::array<std::uint8_t, 8> setupPacket{};  // as on the wire: type, request, value, index, length
    std::vector<std::uint8_t> requestData;      // the control transfer's data stage, host to device
    std::uint8_t code = 0;                      // bRequest, or kStatusRequestCode
    std::uint32_t argument2 = 0;
    std::vector<std::uint8_t> data;   // what the host wrote after the request (bulk OUT)
    std::vector<std::uint8_t> reply;  // what the device queued to send back (bulk IN)
    bool refused = false;             // stalled, timed out, or unknown to this firmware version
  };

  explicit SimInterface(plat::Clock& clock = plat::SystemClock::instance());
  SimInterface(const SimInterface&) = delete;
  SimInterface& operator=(const SimInterface&) = delete;

  // --- identity (defaults: version 0x300, platform 0x11, serial 4,000,123)

  void setVersion(std::uint32_t version);  // the application firmware's version word
  std::uint32_t version() const;           // the running version (27 while in the boot loader)
  void setPlatform(std::uint16_t platform);
  void setSerialNumber(std::uint32_t serial);
  void setInfoTail(const std::array<std::uint8_t, 56>& bytes);  // bytes 8-63 of the info record
  std::array<std::uint8_t, usb::kInterfaceInfoSize> interfaceInfo() const;
  bool inBootLoader() const;
  // Starts or ends the interface's boot loader at once (without leaving the bus).
  void setBootLoader(bool running);

  // --- enumeration (defaults: product 0x0033, one interface, IN 0x85, OUT 0x02, full speed)

  void setProductId(std::uint16_t productId);
  void setBootLoaderProductId(std::uint16_t productId);  // the id the boot loader enumerates with
  void setEndpoints(std::uint8_t in, std::uint8_t out);  // rebuilds the standard layout
  void setConfigurationLayout(const usb::ConfigurationLayout& layout);
  usb::ConfigurationLayout configurationLayout() const;
  void setClaimFails(bool fails);
  void setActiveConfiguration(std::uint8_t value);  // what the device reports before the host sets one
  int setConfigurationCount() const;                // how often the host selected a configuration
  void setMaxPacketSize(std::size_t bytes);         // 64 at full speed
  // Every reply leaves the device in packets of at most this many bytes (short packets).
  void setReplyPacketLimit(std::size_t bytes);

  // --- the bus

  void unplug();  // every open handle fails from now on; open finds nothing
  // Enumerates again (as a new device), powered up afresh: in its application when its image is
  // intact, else in its boot loader.
  void replug();
  bool plugged() const;
  std::uint64_t generation() const;
  int openHandles() const;  // handles opened by an attachment and not yet closed
  int openCount() const;    // successful and refused opens of a present device

  // --- ECUs

  void attachEcu(int channel, const SimEcu& ecu = SimEcu{});  // the interface also copies its configuration
  void detachEcu(int channel);
  bool hasEcu(int channel) const;
  // Runs `f(SimEcu&)` under the lock for the ECU on `channel`; false when there is none. `f` must
  // not call back into the SimInterface.
  template <typename F>
  bool withEcu(int channel, F&& f) {
    std::lock_guard lock(mutex_);
    SimEcu* ecu = ecuAt(channel);
    if (!ecu) return false;
    f(*ecu);
    return true;
  }
  // The ECU that the requests without a channel (configuration, map, analysis, clock) go to.
  void setPrimaryChannel(int channel);
  // Whether such writes are taken (and dropped) while the primary channel has no ECU; if not, they
  // are refused with a stall.
  void setAcceptWritesWithoutEcu(bool accept);

  // The interface's own copies of the primary ECU's blocks, as requests 9, 49 and 21 return them.
  std::array<std::int16_t, usb::kCnfWords> cnfCopy();
  std::array<std::int16_t, usb::kCnf2Words> cnf2Copy();
  MapPage mapCopy();

  void setObdStatus(const std::array<std::uint8_t, usb::kObdStatusSize>& record);
  std::array<std::uint8_t, usb::kObdStatusSize> obdStatus() const;

  // --- boot loaders and power

  // The flash of the interface's own application region (laid out for its platform), which frame
  // blocks to the interface program while its boot loader runs.
  SimFlash interfaceFlash() const;
  // Request 62 starts the application from an incomplete image all the same.
  void setInterfaceStartsIncompleteImage(bool starts);
  // The interface leaves the bus for `offFor`, then comes back in its application when its image
  // is intact, else in its boot loader.
  void powerCycle(Ms offFor);
  // The ECU on `channel` is off its channel (presence 0) for `offFor` (its own power-off time when
  // not given), then comes back in its application when its image is intact, else in its boot
  // loader.
  void powerCycleEcu(int channel, std::optional<Ms> offFor = std::nullopt);

  // --- timing and faults

  void setLatencies(const Latencies& latencies);
  Latencies latencies() const;
  // The fault hits the next request with `code` (or every one, with `always`).
  void injectFault(std::uint8_t code, Fault fault, bool always = false);
  // Fault::Late: the answer to the next request with `code` (or to every one) reaches the IN pipe
  // `after` its request, behind whatever is in the pipe by then, as a device's own queue keeps it.
  void injectLateAnswer(std::uint8_t code, Ms after, bool always = false);
  void clearFaults();
  // The ECU does not take configuration, map and analysis writes (the wire exchange succeeds).
  void setIgnoreWrites(bool ignore);
  // Every read of the configuration returns word `word` off by the number of that read, so no two
  // reads agree with each other or with the ECU.
  void setWrongReadBack(std::optional<int> word);
  // Called for each configuration read (request 9) with its number (1, 2, ...) and the words about
  // to be sent; it may change them.
  void setCnfReadHook(std::function<void(int, std::array<std::int16_t, usb::kCnfWords>&)> hook);
  // The status request never reports a frame block as ready.
  void setNeverReady(bool never);
  // What a frame block's answer holds for a frame that the ECU's boot loader did not answer.
  void setUnansweredFiller(UnansweredFiller filler);
  // Every answer to `code` carries `extra` bytes (kExtraAnswerByte) behind its record, as an interface
  // may send more than the host needs; 0 ends it.
  void setLongerAnswer(std::uint8_t code, std::size_t extra);
  static constexpr std::uint8_t kExtraAnswerByte = 0xA5;

  // --- what happened

  // The log keeps every request unless told to keep only the most recent ones (a simulator that runs
  // for hours); the counts per code always cover every request since the last clearLog.
  void keepRecentLog(std::size_t entries);  // at least 1
  // The entries kept, oldest first.
  std::vector<LogEntry> log() const;
  // For a reader that follows the log: entries are numbered in the order they came (the numbers go on
  // across clearLog), and this gives those from number `*from` on that are still kept, moving `*from`
  // to the first of them.
  std::vector<LogEntry> logFrom(std::size_t* from) const;
  std::size_t logged() const;  // the number the next entry gets
  int count(std::uint8_t code) const;
  std::map<std::uint8_t, int> counts() const;
  void clearLog();
  // Breaches of the request layout seen from the host (wrong setup, wrong lengths, writes nobody
  // asked for). A correct host leaves this empty.
  std::vector<std::string> violations() const;

  // --- transport side, called by the attachments

  plat::Clock& clock() const { return clock_; }

  Enumeration enumerate();
  // Whether a handle opened at `generation` still reaches the device.
  bool reachable(std::uint64_t generation) const;
  void noteOpen(bool accepted);
  void noteClose();
  void selectConfiguration(std::uint8_t value);
  // Applies what is due (a return to the bus, a copy refresh); the umockdev attachment calls it
  // regularly, since nobody else asks while the device is off the bus.
  void service();
  Outcome control(std::uint64_t generation, const usb::ControlSetup& setup, std::span<std::uint8_t> data);
  Outcome bulkIn(std::uint64_t generation, std::uint8_t endpoint, std::span<std::uint8_t> buffer);
  Outcome bulkOut(std::uint64_t generation, std::uint8_t endpoint, std::span<const std::uint8_t> data);

 private:
  enum class CopyKind { Cnf, Cnf2, Map };
  struct PendingCopy {
    Ms due;
    CopyKind kind;
  };
  struct FaultSetting {
    Fault fault;
    bool always;
    Ms late{0};
  };
  struct OutStage {
    std::uint8_t code;
    std::size_t expected;
    std::vector<std::uint8_t> received;
    std::size_t logNumber;
    bool dropped;  // NoReply: the bytes are taken but go nowhere
  };
  struct LateReply {
    Ms due;
    std::vector<std::uint8_t> bytes;
    bool zlp;
  };
  struct BlockAnswer {
    int target;
    std::vector<std::uint8_t> bytes;
    Ms readyAt;
  };

  std::uint32_t runningVersion() const;
  std::array<std::uint8_t, usb::kInterfaceInfoSize> infoRecord() const;
  SimEcu* ecuAt(int channel);
  SimEcu* primaryEcu();
  bool ecuPresent(int channel) const;  // attached and powered
  bool alive(std::uint64_t generation) const;
  void applyDue(Ms now);
  void refreshCopy(CopyKind kind);
  void scheduleCopy(CopyKind kind, Ms due);
  void queueReply(std::span<const std::uint8_t> reply, bool zlp);
  void leaveBus(bool bootLoaderAfter, Ms now, Ms offFor);
  // Back on the bus after a trip off it, in its boot loader or its application.
  void powerUp(bool bootLoader);
  void violation(std::string text);
  bool knows(std::uint8_t code) const;
  std::optional<std::size_t> dataStageSize(std::uint8_t code, std::uint32_t argument2) const;
  // Queues the answer to the request at once, or `late` after it (Fault::Late).
  void answerRequest(std::uint8_t code, std::uint32_t argument2, Ms now, LogEntry& entry, Ms late);
  void completeOutStage(Ms now);
  bool isInEndpoint(std::uint8_t endpoint) const;
  bool isOutEndpoint(std::uint8_t endpoint) const;

  mutable std::mutex mutex_;
  plat::Clock& clock_;
  Ms start_;

  std::uint32_t applicationVersion_ = 0x300;
  bool bootLoader_ = false;
  std::uint16_t platform_ = 0x11;
  std::uint32_t serial_ = 4000123;
  std::array<std::uint8_t, 56> infoTail_{};
  std::array<std::uint8_t, usb::kObdStatusSize> obd_{};

  std::uint16_t productId_ = 0x0033;
  std::uint16_t bootProductId_ = 0x0033;
  usb::ConfigurationLayout layout_;
  bool claimFails_ = false;
  std::uint8_t activeConfiguration_ = usb::kConfigurationValue;
  int setConfigurationCount_ = 0;
  std::size_t maxPacket_ = 64;
  std::size_t packetLimit_ = 64;

  bool plugged_ = true;
  std::uint64_t generation_ = 1;
  std::optional<Ms> returnAt_;
  bool returnAsBootLoader_ = false;
  int openHandles_ = 0;
  int openCount_ = 0;

  std::array<std::optional<SimEcu>, usb::kChannelCount> ecus_;
  int primary_ = 0;
  bool acceptWritesWithoutEcu_ = true;
  std::array<std::int16_t, usb::kCnfWords> cnfCopy_{};
  std::array<std::int16_t, usb::kCnf2Words> cnf2Copy_{};
  MapPage mapCopy_{};
  std::vector<PendingCopy> pendingCopies_;
  Ms lastSelfRefresh_{0};
  InterfaceBootLoader interfaceBoot_;

  Latencies latencies_;
  std::map<std::uint8_t, FaultSetting> faults_;
  bool ignoreWrites_ = false;
  std::optional<int> wrongReadBackWord_;
  std::function<void(int, std::array<std::int16_t, usb::kCnfWords>&)> cnfReadHook_;
  int cnfReads_ = 0;
  bool neverReady_ = false;
  UnansweredFiller unansweredFiller_ = UnansweredFiller::Zeros;
  std::map<std::uint8_t, std::size_t> longerAnswers_;

  std::deque<std::vector<std::uint8_t>> inPipe_;  // packets waiting for the host's bulk reads
  std::deque<LateReply> lateReplies_;             // answers on their way to the pipe, in order
  std::optional<OutStage> outStage_;
  std::optional<BlockAnswer> blockAnswer_;

  // Appends an entry and counts it; its number, for the data stage that follows it.
  std::size_t logEntry(LogEntry entry);
  LogEntry* loggedEntry(std::size_t number);  // null once it is no longer kept

  std::deque<LogEntry> log_;
  std::size_t logFirst_ = 0;  // the number of log_.front()
  std::optional<std::size_t> logLimit_;
  std::map<std::uint8_t, int> counts_;
  std::vector<std::string> violations_;
};

}  // namespace sim
