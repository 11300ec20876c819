#pragma once
// A simulated ECU on a COM port: the device side of the serial session protocol, spoken on the
// master side of a pseudo-terminal whose slave the program opens as a COM port (MERVANE_COM_PORTS).
// Its state is a SimEcu, the same ECU model that sits behind the simulated interface device.
//
// What it sends: stream frames (items 0-6 and 7-13 alternately, one frame per stream period) and
// the answers to read requests, each frame followed by a 0x00 so that the host's port reports it.
// Pending reads are coalesced (at most one answer set waiting per block) and answer packets go out
// between stream frames, as an ECU at 9600 baud has to. With pacing on, no more than 960 bytes
// leave per second, or fewer for an ECU slower than the line. Faults of the line: frames lost, and
// bursts of noise after frames. What it takes: command frames, writes of CNF, CNF2 and the map, reads.
//
// Its framing code is its own, not the program's codec, so that a fault in one shows against the
// other. Thread-safe: its own thread serves the line while a test changes its state.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "sim/SimEcu.h"

namespace sim {

class SerialEcu {
 public:
  struct Options {
    bool pacing = true;                 // 9600 baud 8N1: about 1.04 ms per byte
    plat::Ms streamPeriod{100};         // one stream frame per period
    bool streaming = true;              // send stream frames at all
    bool answering = true;              // answer read requests
    bool echoAfterWrite = false;        // answer each write with the block as now held
    bool pushMapOnSendMap = false;      // answer command frame 0x01 with the current map page
    bool strayAckBeforeStream = false;  // a raw 0x06 before every stream frame
    // With pacing on: the pace, in baud, at which the ECU sends (below 9600: an ECU slower than the
    // line, with gaps between its bytes).
    int baud = 9600;
    // Chances per frame, from 0 to 1: that it never reaches the host (its time on the line passes all
    // the same), and that a burst of 1 to 8 random bytes follows it. The draws are repeatable: they
    // come from `faultSeed`.
    double lossChance = 0;
    double noiseChance = 0;
    std::uint32_t faultSeed = 1;
    // Sent once per stream period instead of any frame: a device that talks but never speaks the
    // protocol (for example a GPS receiver's text).
    std::string chatter;
  };

  // One packet the host sent, as decoded from its frame.
  struct HostPacket {
    plat::Ms at;  // since start()
    std::vector<std::uint8_t> payload;
  };

  enum class Block { Cnf, Cnf2, Map };

  SerialEcu();
  explicit SerialEcu(Options options);
  ~SerialEcu();  // stops
  SerialEcu(const SerialEcu&) = delete;
  SerialEcu& operator=(const SerialEcu&) = delete;

  // Creates the pseudo-terminal and starts serving it; false when no pseudo-terminal could be had.
  bool start();
  void stop();
  // The device the program opens, and the MERVANE_COM_PORTS entry that puts it at COM `number`.
  const std::string& slavePath() const { return slavePath_; }
  std::string comPortsEntry(int number) const { return std::to_string(number) + "=" + slavePath_; }

  // Runs f(SimEcu&) under the simulator's lock.
  template <class F>
  auto withEcu(F&& f) {
    std::lock_guard lock(mutex_);
    return f(ecu_);
  }
  Options options() const;
  void setOptions(const Options& options);

  // Queues bytes to go out exactly as given (no framing, no 0x00), between two frames.
  void sendRaw(std::vector<std::uint8_t> bytes);
  // Closes the master side: to the program the port vanishes, as an unplugged adapter does.
  void unplug();
  // The next answer to `block` after `setsBefore` whole ones goes out without its packet `packet`
  // (0 first): the line lost it.
  void loseNextAnswerPacket(Block block, int packet, int setsBefore = 0);

  // The identity frames (stream item 0: platform number in byte 1, firmware version in bytes 2-3).
  // While held, the ECU reports platform and firmware 0, as one still starting up does.
  void holdIdentity(bool held);
  // The next identity frame carries `value` in place of its byte `byte` (0-3): one frame the line
  // changed. It also ends a hold, so that a test can put the change where the host waits for it.
  void garbleNextIdentity(int byte, std::uint8_t value);

  // The next stream frame that carries `item` (0-13) has `bytes` in its place: one frame the line
  // changed. Several items of one frame can be changed so.
  void garbleNextItem(int item, std::array<std::uint8_t, 4> bytes);
  // Held: after the next frame of items 7-13, no more of them are sent (those of items 0-6 still
  // are), so that the host keeps that one as the latest. Released: they are sent again.
  void holdSecondHalf(bool held);

  // Another ECU takes this one's place behind the line with no gap in the stream, as when a relay or
  // a quick hand moves the cable: the stream goes on from `next`, answers owed by the one before are
  // forgotten, and so are the packets it received.
  void replaceEcu(const SimEcu& next);

  // The cable comes off as the host's next write (CNF, CNF2 or map) begins: from that packet on the
  // ECU neither takes nor sends anything, and answers it owed are forgotten, until cableOn().
  void cableOffAtNextWrite();
  // The same at once.
  void cableOffNow();
  void cableOn();
  bool cableOff() const;

  // The packets the host sent (the latest kReceivedKept of them).
  static constexpr std::size_t kReceivedKept = 10000;
  std::vector<HostPacket> received() const;
  // Hands over the packets received since the last call, and forgets them.
  std::vector<HostPacket> takeReceived();
  void clearReceived();
  // Answer sets begun per block since start (a set is the 3, 3 or 5 packets of one block).
  int answerSetsSent(Block block) const;
  // Answer sets asked for and not yet wholly sent (the one on the line counts).
  std::size_t answersOwed() const;
  std::size_t bytesSent() const { return bytesSent_.load(); }
  // The time the line carried the answers to reads, and the stream frames, since start (lost frames
  // included: their time on the line passes all the same).
  std::chrono::nanoseconds answerLineTime() const;
  std::chrono::nanoseconds streamLineTime() const;

  // The stream items and frames as sent for the ECU's present state (items 0-13).
  static std::array<std::uint8_t, 4> StreamItem(const SimEcu& ecu, int item);
  static std::vector<std::uint8_t> StreamPayload(const SimEcu& ecu, int firstItem, int count);
  // The frame of a payload on the wire, with the trailing 0x00.
  static std::vector<std::uint8_t> WireFrame(const std::vector<std::uint8_t>& payload);

 private:
  struct AnswerSet {
    Block block;
    int next = 0;  // the next packet of the set
  };

  void serve();
  void takeBytes(const std::uint8_t* bytes, std::size_t count, plat::Ms now);
  void handlePacket(const std::vector<std::uint8_t>& payload, plat::Ms now);
  void queueAnswer(Block block);
  // What goes on the line next: the bytes the host gets, and how long the line is busy with them.
  struct Output {
    std::vector<std::uint8_t> bytes;
    std::chrono::nanoseconds lineTime{0};
  };
  // The next thing to send, under the lock; no line time when nothing is due.
  Output nextOutput(plat::Ms now);
  // A frame as the line's faults leave it.
  Output onTheLine(std::vector<std::uint8_t> frame);
  std::vector<std::uint8_t> answerPacket(Block block, int index) const;
  bool sendBytes(const std::vector<std::uint8_t>& bytes);
  plat::Ms sinceStart() const;

  mutable std::mutex mutex_;
  SimEcu ecu_;
  Options options_;
  std::vector<HostPacket> received_;
  std::deque<std::vector<std::uint8_t>> raw_;
  std::deque<AnswerSet> answers_;  // the set in progress first
  int answerSets_[3] = {0, 0, 0};
  std::chrono::nanoseconds answerLineTime_{0};
  std::chrono::nanoseconds streamLineTime_{0};
  bool nextStreamB_ = false;
  plat::Ms nextStreamAt_{0};
  std::mt19937 faults_;
  struct LostPacket {
    Block block;
    int packet;
    int setsBefore;
  };
  std::optional<LostPacket> lostAnswerPacket_;
  bool identityHeld_ = false;
  bool cutAtNextWrite_ = false;
  bool cableOff_ = false;
  std::optional<std::pair<int, std::uint8_t>> identityGarble_;  // byte and value
  std::map<int, std::array<std::uint8_t, 4>> itemGarbles_;      // item and its bytes
  enum class SecondHalf { Sent, HeldAfterNext, Held };
  SecondHalf secondHalf_ = SecondHalf::Sent;

  // Host frame decoding, on the device thread only.
  std::vector<std::uint8_t> inFrame_;
  bool framing_ = false;
  bool escaped_ = false;

  int master_ = -1;
  int slave_ = -1;  // kept open so that the master never sees a hang-up between the program's opens
  int wake_ = -1;
  std::string slavePath_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<std::size_t> bytesSent_{0};
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point lineFreeAt_;
};

}  // namespace sim
