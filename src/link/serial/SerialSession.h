#pragma once
// The session protocol spoken with one ECU over a COM port, on top of the packet codec: the
// requests (command frame, reads and writes of CNF, CNF2 and the map block) and the parser that takes
// each received packet apart into the serial link's ECU record (live-data stream into VID and VID2,
// read answers into the received blocks).
//
// Payload byte 0 is the protocol code, numbers are big-endian:
//   18 command frame (8 bytes)          19 write CNF:  start u16, up to 30 words
//   20 write map: start u16, <= 30 bytes  23 write CNF2: like 19
//   21/24/22 read CNF/CNF2/map: start 0, count; the ECU answers with the same code, the start
//   index and the words (or bytes) that follow.
//   0x80-0xFF stream frame: header u16 = 0x8000 | count << 11 | first item, then 4 bytes per item.
//
// Nothing here locks or sleeps: the caller holds the record's lock as it needs to, and the double
// read that opens each connection is paced by SerialConnectReads on the caller's later ticks.

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>

#include "link/LinkTypes.h"
#include "link/serial/SerialPack.h"
#include "platform/Clock.h"

inline constexpr int kSerialCnfWords = 80;
inline constexpr int kSerialCnf2Words = 64;
inline constexpr int kSerialMapBytes = 256;
inline constexpr int kSerialVidWords = 72;
inline constexpr int kSerialVid2Words = 128;

// The fields of the serial link's ECU record that the protocol reads and writes. The record belongs
// to the link thread; the view lets the protocol work on it without knowing its layout.
struct SerialRecordView {
  std::int32_t& connected;
  std::int32_t& watchdog;         // milliseconds; set to 5,000 by every packet of the session
  std::int32_t& serialFrameKind;  // 1 frames of kind 9, 2 frames of kind 10, 0 none chosen yet
  std::span<std::int16_t, kSerialVidWords> vid;
  std::span<std::int16_t, kSerialVid2Words> vid2;
  std::span<std::int16_t, kSerialCnfWords> cnfIn;
  std::span<std::int16_t, kSerialCnf2Words> cnf2In;
  std::span<std::uint8_t, kSerialMapBytes> mapIn;
  std::span<const std::int16_t, kSerialCnfWords> cnfOut;
  std::span<const std::int16_t, kSerialCnf2Words> cnf2Out;
  std::span<const std::uint8_t, kSerialMapBytes> mapOut;
  AgreedIdentity& identity;  // from the identity items (0 and 8) and the status item (7) of the stream
};

enum class SerialBlock { Cnf, Cnf2, Map };

// What one received packet did.
struct SerialParsed {
  enum class What { Ignored, Answer, Stream, WrongKind };
  What what = What::Ignored;
  // A stream frame found the record not connected: the caller starts the connection's double read.
  bool newConnection = false;
  // A stream frame made an agreed part of the ECU's identity give way to another: another ECU talks.
  bool identityChanged = false;
  // Answers: the block, and the words (bytes for the map) stored into it; parts of an answer that
  // fall outside the block are not stored.
  SerialBlock block = SerialBlock::Cnf;
  int first = 0;
  int count = 0;
};

// Handles one received packet: answers 21/24/22 go into the received blocks, stream frames into the
// live words. Only stream items that lie wholly inside the packet are applied.
SerialParsed ConnectlsParse(SerialRecordView record, const SerialPacket& packet);

SerialParsed ConnectlsStoreCnf(SerialRecordView record, const SerialPacket& packet);
SerialParsed ConnectlsStoreCnf2(SerialRecordView record, const SerialPacket& packet);
SerialParsed ConnectlsStoreMap(SerialRecordView record, const SerialPacket& packet);

// Requests. Each goes out as a frame of the record's frame kind (nothing is sent while none is
// chosen). A send that the codec refuses or that fails on the port, or a codec left unusable by an
// earlier port failure, clears the connected flag of the record given. True when every packet went
// out. A caller on another thread than the parser's passes a copy of the record (or holds its
// lock); the link thread that owns the port closes it once SerialPackIsReady() turns false, so a
// failed port ends the session whichever record the failing request saw.
bool ConnectlsSendCommand8(serial_pack_t& codec, SerialRecordView record,
                           std::span<const std::uint8_t, 8> frame);
bool ConnectlsRequestCnf(serial_pack_t& codec, SerialRecordView record);
bool ConnectlsRequestCnf2(serial_pack_t& codec, SerialRecordView record);
bool ConnectlsRequestMap(serial_pack_t& codec, SerialRecordView record);
// CNF, CNF2 and the map block, in this order.
bool ConnectlsRequestConfiguration(serial_pack_t& codec, SerialRecordView record);
// The record's CNF out, CNF2 out or map out, in packets of 30 words or bytes; a packet that fails
// does not stop the ones after it.
bool ConnectlsWriteCnf(serial_pack_t& codec, SerialRecordView record);
bool ConnectlsWriteCnf2(serial_pack_t& codec, SerialRecordView record);
bool ConnectlsWriteMap(serial_pack_t& codec, SerialRecordView record);

// Which parts of each block the ECU has answered since a read of the block was sent, so that a read
// can wait for the ECU's answer to it rather than take an older mirror. Thread-safe: the parser notes
// answers on the serial link thread while a reader waits on another.
class SerialAnswerTracker {
 public:
  // A read of `block` is about to be sent: what arrived before no longer counts, except what a read
  // of the block that failed had already got, which the read asked again needs no more.
  void expect(SerialBlock block);
  // A packet the parser handled, at `at` on the clock the reads wait on.
  void note(const SerialParsed& parsed, plat::Ms at);
  // The read of `block` ended, with the whole block or without.
  void finish(SerialBlock block, bool whole);
  // Forgets everything: a new port, a new ECU.
  void clear();

  // Every word (byte) of the block has arrived since expect().
  bool complete(SerialBlock block) const;
  // An answer to the block began and ended since expect() with part of the block missing: a frame of
  // it was lost on the line. An answer ends with its last packet, or where another block's begins.
  bool answeredInPart(SerialBlock block) const;
  // Answer packets noted so far, of any block: the ECU working through the reads asked before.
  std::uint64_t answers() const;
  // Part of the block has come since expect(), and then no answer packet at all for several times
  // the longest pause the ECU has made inside one answer (at least kShortestQuiet, at most `limit`):
  // the rest of the answer was lost on the line. Not before such a pause has been seen.
  bool wentQuiet(SerialBlock block, plat::Ms now, plat::Ms limit) const;

  static constexpr int kQuietSteps = 4;
  static constexpr plat::Ms kShortestQuiet{300};

 private:
  struct Slot {
    std::bitset<kSerialMapBytes> arrived;
    bool expecting = false;
    bool waiting = false;  // a read of the block is waiting for its answer
    bool touched = false;  // a packet of the block came since expect()
    bool begun = false;    // the first packet of an answer came since expect()
    bool inPart = false;   // ...and it ended with the block still incomplete
    bool keep = false;     // the last read failed: its words count for the next one
  };
  static bool Whole(const Slot& slot, SerialBlock block);

  mutable std::mutex mutex_;
  std::array<Slot, 3> slots_{};  // by SlotOf(block)
  std::uint64_t answers_ = 0;
  // The latest answer packet, and the longest pause seen between two packets of one answer. Pauses
  // count only while a read waits: the line's packets are then taken as they come, while at other
  // times they may wait for the program.
  plat::Ms lastAnswerAt_{0};
  bool lastWhileWaiting_ = false;
  SerialBlock lastBlock_ = SerialBlock::Cnf;
  int lastEnd_ = -1;
  std::optional<plat::Ms> longestStep_;
};

// How a read of one block ended.
enum class SerialReadResult {
  Answered,    // the whole block came
  InPart,      // the ECU answered, but not all of the block came in time: asking again may bring it
  Unanswered,  // the request did not go out, or nothing at all came from the ECU in time
};

// Asks the ECU for one block and waits on `clock` until its whole answer has been noted by
// `tracker`. Answers to reads asked before it come first, so the wait runs until `limit` has passed
// without any answer packet arriving (at most kSerialReadLimits limits in all); an answer to the
// block that ends with part of it missing ends the wait at once, and one that went quiet part-way
// (its first or last packet lost) ends it after the tracker's quiet pause. `abandoned`, when given,
// ends the wait Unanswered as soon as it says so (the connection the read was for has ended).
inline constexpr int kSerialReadLimits = 4;
SerialReadResult ConnectlsReadBlock(serial_pack_t& codec, SerialRecordView record,
                                    SerialAnswerTracker& tracker, SerialBlock block, plat::Clock& clock,
                                    plat::Ms limit, const std::function<bool()>& abandoned = {});

// The double read of CNF, CNF2 and the map block that opens each connection: the first set at once,
// the second 250 ms later, each sent from a tick of the link thread rather than by sleeping.
class SerialConnectReads {
 public:
  static constexpr plat::Ms kSecondReadDelay{250};

  void start(plat::Ms now);
  void cancel();
  // Sends the set that is due at `now`, if any.
  void sendDue(serial_pack_t& codec, SerialRecordView record, plat::Ms now);
  bool pending() const { return firstPending_ || secondPending_; }

 private:
  bool firstPending_ = false;
  bool secondPending_ = false;
  plat::Ms secondAt_{0};
};
