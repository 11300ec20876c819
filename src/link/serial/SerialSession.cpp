/*
 * Turns packets from the codec into record values and builds the packets sent back. Codes below
 * 0x80 answer read requests and are stored by offset into the cnf, cnf2 or map block; higher codes
 * are stream packets whose header names a run of items applied to the live words.
 * SerialAnswerTracker marks which elements of each block have arrived and how fast answers follow
 * each other, and ConnectlsReadBlock polls it after a request until the block is whole, partial,
 * quiet or timed out. SerialConnectReads spaces two configuration requests after a connection.
 */
#include "link/serial/SerialSession.h"

#include <algorithm>
#include <array>
#include <vector>

#include "link/LiveWords.h"

namespace {

constexpr std::uint8_t kCommandFrame = 18;
constexpr std::uint8_t kWriteCnf = 19;
constexpr std::uint8_t kWriteMap = 20;
constexpr std::uint8_t kReadCnf = 21;
constexpr std::uint8_t kReadMap = 22;
constexpr std::uint8_t kWriteCnf2 = 23;
constexpr std::uint8_t kReadCnf2 = 24;

// Written to record.watchdog on every accepted answer or stream packet.
constexpr std::int32_t kPacketWatchdogMs = 5000;
// Thirty 16-bit words make a 63-byte payload (code, two offset bytes, 60 data bytes), the longest
// the codec will send; thirty map bytes make 33.
constexpr int kWriteChunk = 30;  // words or bytes per write packet

// Big-endian pair read as signed: 0xFF, 0xFE gives -2.
std::int16_t Word(std::uint8_t high, std::uint8_t low) {
  return static_cast<std::int16_t>((high << 8) | low);
}

// A byte scaled into a 16-bit live word; large products wrap as the ECU's own words do.
std::int16_t Scaled(std::uint8_t byte, int factor) {
  // For example 255 × 200 = 51000 is stored as -14536.
  return static_cast<std::int16_t>(byte * factor);
}

// True when the item made an agreed part of the identity give way to another.
bool ApplyStreamItem(SerialRecordView& record, int item, const std::uint8_t* b) {
  auto& vid = record.vid;
  auto& vid2 = record.vid2;
  switch (item) {
    case 0:
      // Platform number and firmware version are also passed to the identity, whose verdict is
      // returned.
      vid2[kVid2PlatformNumber] = b[1];
      vid[kVidFirmwareVersion] = Word(b[2], b[3]);
      return record.identity.note(b[1], static_cast<std::uint16_t>(Word(b[2], b[3])));
    case 1:
      // Temperatures are signed bytes, so 0xF6 reads as -10.
      vid[kVidCoreTemperature] = static_cast<std::int8_t>(b[0]);
      vid[kVidGasTemperature] = static_cast<std::int8_t>(b[1]);
      vid[kVidReducerTemperature] = static_cast<std::int8_t>(b[2]);
      break;
    case 2:
      vid[kVidGasInjectorCuts] = b[0];
      vid[kVidPetrolInjectorCuts] = b[1];
      vid[kVidCorrection] = b[2];
      vid[kVidLambda1] = Scaled(b[3], 10);
      break;
    case 3:
      vid[kVidActiveErrorsHigh] = Word(b[0], b[1]);
      vid[kVidActiveErrorsLow] = Word(b[2], b[3]);
      break;
    case 4:
      vid[kVidGasPressure] = Scaled(b[0], 40);
      vid[kVidManifoldPressure] = Scaled(b[1], 40);
      vid[kVidEngineSpeed] = Word(b[2], b[3]);
      break;
    case 5:
      for (int i = 0; i < 4; ++i) vid[kVidPetrolTimeCylinder1 + i] = Scaled(b[i], 200);
      break;
    case 6:
      for (int i = 0; i < 4; ++i) vid[kVidGasTimeCylinder1 + i] = Scaled(b[i], 200);
      break;
    case 7:
      // The gas level is the low nibble of b[1]; its bits 4 to 6 go into the status word.
      vid[kVidGasLevel] = static_cast<std::int16_t>(b[1] & 0x0F);
      // Status bits: 1-3 from b[1] bits 4-6, 4 from b[3] bit 0, 5-8 from b[2] low nibble, 9-13
      // from b[0] low five bits, 14-15 from b[2] bits 4-5; bit 0 stays 0.
      vid[kVidStatusWord] = static_cast<std::int16_t>((((b[1] >> 4) & 0x07) << 1) | ((b[3] & 0x01) << 4) |
                                                      ((b[2] & 0x0F) << 5) | ((b[0] & 0x1F) << 9) |
                                                      (((b[2] >> 4) & 0x03) << 14));
      record.identity.noteStatusWord(static_cast<std::uint16_t>(vid[kVidStatusWord]));
      break;
    case 8: {
      // The identity is taken only once the platform and firmware are known.
      const std::int16_t platform = vid2[kVid2PlatformNumber];
      if (platform != 0 && vid[kVidFirmwareVersion] != 0) {
        vid2[kVid2IdentityPlatform] = platform;
        vid2[kVid2IdentityPlatformComplement] = static_cast<std::int16_t>(~platform);
        vid2[kVid2IdentityReserved] = 0;
        vid2[kVid2IdentityReserved + 1] = 0;
        vid2[kVid2SerialHigh] = vid2[kVid2IdentitySerialHigh] = Word(b[0], b[1]);
        vid2[kVid2SerialLow] = vid2[kVid2IdentitySerialLow] = Word(b[2], b[3]);
      }
      // Worked out from the stored halves whether or not they were just replaced; their OR cut to
      // 16 bits marks the lock word 1 when both halves are 0 or the OR is all ones.
      const auto serial = static_cast<std::uint16_t>(vid2[kVid2SerialHigh] | vid2[kVid2SerialLow]);
      vid2[kVid2LockWord] = (serial == 0 || serial == 0xFFFF) ? 1 : 0;
      // Without platform and firmware the serial is not given to the identity and the item reports
      // no change.
      if (platform == 0 || vid[kVidFirmwareVersion] == 0) break;
      return record.identity.noteSerial((std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                                        (std::uint32_t{b[2]} << 8) | b[3]);
    }
    case 9:
      vid[kVidCalibrationStatus] = vid2[kVid2AssistConditionFlags] = Word(b[0], b[1]);
      vid2[kVid2AssistRpmStable] = Word(b[2], b[3]);
      break;
    case 10:
      vid2[kVid2AssistTinStable] = Scaled(b[0], 200);
      vid2[kVid2AssistTigStable] = Scaled(b[1], 200);
      vid2[kVid2AssistMapStable] = Scaled(b[2], 40);
      // Bits 10-15 take the platform's low six bits, bit 5 takes b[3] bit 0, and bits 0-4 scale
      // b[3]'s upper seven bits: at most 254 × 31 / 256 = 30.
      vid2[kVid2AssistPlatformState] = static_cast<std::int16_t>(
          ((vid2[kVid2PlatformNumber] & 0x3F) << 10) | ((b[3] & 0x01) << 5) | (((b[3] & 0xFE) * 31) / 256));
      break;
    case 11:
      vid[kVidMapSensorVoltage] = Scaled(b[0], 200);
      vid[kVidLambda1Voltage] = Scaled(b[1], 200);
      vid[kVidMapSensorReading] = Scaled(b[2], 200);
      vid[kVidTemperatureInput1] = Scaled(b[3], 200);
      break;
    case 12:
      vid[kVidTemperatureInput2] = Scaled(b[0], 200);
      vid[kVidManometerInput] = Scaled(b[1], 200);
      vid[kVidInjectorSupplyVoltage] = Scaled(b[2], 200);
      vid[kVidValveVoltage] = Scaled(b[3], 200);
      break;
    case 13:
      vid2[kVid2AddOnTime] = Scaled(b[0], 200);
      break;
    default:
      break;  // items the program does not know
  }
  return false;
}

// The range of an answer that lies inside a block of `size` elements: the start comes from the
// ECU and is not trusted.
SerialParsed AnswerRange(SerialBlock block, const SerialPacket& packet, int elementBytes, int size) {
  SerialParsed parsed;
  parsed.what = SerialParsed::What::Answer;
  parsed.block = block;
  // A packet too short for the code and the two offset bytes comes back with only what and block
  // set.
  if (packet.length < 3) return parsed;
  const int start = (packet.payload[1] << 8) | packet.payload[2];
  // Payload after code and offset in whole elements: 62 bytes of words give (62 - 3) / 2 = 29, the
  // odd byte ignored.
  const int elements = (packet.length - 3) / elementBytes;
  if (start >= size) return parsed;
  parsed.first = start;
  // Clamped to the block: start 100 with 30 elements in a 110-element block stores 10.
  parsed.count = std::min(elements, size - start);
  return parsed;
}

template <std::size_t N>
SerialParsed StoreWords(SerialBlock block, std::span<std::int16_t, N> words, const SerialPacket& packet) {
  const SerialParsed parsed = AnswerRange(block, packet, 2, static_cast<int>(N));
  for (int i = 0; i < parsed.count; ++i)
    words[parsed.first + i] = Word(packet.payload[3 + 2 * i], packet.payload[4 + 2 * i]);
  return parsed;
}

bool Send(serial_pack_t& codec, SerialRecordView& record, std::span<const std::uint8_t> payload) {
  SerialFrameKind kind;
  // 1 and 2 are the kinds ConnectlsParse fixes at connection; with neither, nothing is sent and
  // the record is left as it is.
  if (record.serialFrameKind == 1) {
    kind = SerialKindFrame;
  } else if (record.serialFrameKind == 2) {
    kind = SerialKindChecked;
  } else {
    return false;
  }
  // Sends are atomic inside the codec, so a codec that is not ready has lost its port and stays
  // so until the link thread reopens one: the session is over.
  if (!codec.SerialPackIsReady() || !codec.SerialPackSend(MakeSerialPacket(kind, payload))) {
    record.connected = 0;
    return false;
  }
  return true;
}

bool SendRead(serial_pack_t& codec, SerialRecordView& record, std::uint8_t code, int count) {
  // Code, start offset 0, then the element count big-endian, so 300 goes as 0x01, 0x2C.
  const std::uint8_t payload[5] = {code, 0, 0, static_cast<std::uint8_t>(count >> 8),
                                   static_cast<std::uint8_t>(count & 0xFF)};
  return Send(codec, record, payload);
}

template <class Element, std::size_t N>
bool SendWrite(serial_pack_t& codec, SerialRecordView& record, std::uint8_t code,
               std::span<const Element, N> block) {
  bool all = true;
  // A block of 100 elements goes out as chunks starting at 0, 30, 60 and 90, the last with 10.
  for (int start = 0; start < static_cast<int>(N); start += kWriteChunk) {
    const int count = std::min(kWriteChunk, static_cast<int>(N) - start);
    std::array<std::uint8_t, kSerialPayloadSize> payload{};
    int length = 0;
    payload[length++] = code;
    payload[length++] = static_cast<std::uint8_t>(start >> 8);
    payload[length++] = static_cast<std::uint8_t>(start & 0xFF);
    for (int i = 0; i < count; ++i) {
      const auto value = static_cast<std::uint16_t>(block[start + i]);
      // Only 2-byte elements send a high byte; 1-byte elements send their low byte alone.
      if constexpr (sizeof(Element) == 2) payload[length++] = static_cast<std::uint8_t>(value >> 8);
      payload[length++] = static_cast<std::uint8_t>(value & 0xFF);
    }
    // Send is evaluated first, so every chunk is tried even after one fails; the result is true
    // only if all went out.
    all = Send(codec, record, std::span<const std::uint8_t>(payload.data(), length)) && all;
  }
  return all;
}

}  // namespace

SerialParsed ConnectlsStoreCnf(SerialRecordView record, const SerialPacket& packet) {
  return StoreWords(SerialBlock::Cnf, record.cnfIn, packet);
}

SerialParsed ConnectlsStoreCnf2(SerialRecordView record, const SerialPacket& packet) {
  return StoreWords(SerialBlock::Cnf2, record.cnf2In, packet);
}

SerialParsed ConnectlsStoreMap(SerialRecordView record, const SerialPacket& packet) {
  const SerialParsed parsed = AnswerRange(SerialBlock::Map, packet, 1, kSerialMapBytes);
  // Map answers are single bytes copied to their offset.
  std::copy_n(packet.payload.begin() + 3, parsed.count, record.mapIn.begin() + parsed.first);
  return parsed;
}

SerialParsed ConnectlsParse(SerialRecordView record, const SerialPacket& packet) {
  SerialParsed parsed;
  // Raw sequences and empty packets give a default result.
  if ((packet.kind != SerialKindFrame && packet.kind != SerialKindChecked) || packet.length == 0)
    return parsed;
  const std::uint8_t code = packet.payload[0];
  // Below 0x80 only the three read answers are taken, and they are stored without any check of the
  // connection or frame kind; other codes in this range leave the watchdog alone.
  if (code < 0x80) {
    if (code != kReadCnf && code != kReadCnf2 && code != kReadMap) return parsed;
    record.watchdog = kPacketWatchdogMs;
    if (code == kReadCnf) return ConnectlsStoreCnf(record, packet);
    if (code == kReadCnf2) return ConnectlsStoreCnf2(record, packet);
    return ConnectlsStoreMap(record, packet);
  }

  // The first stream packet of a connection fixes the frame kind used for sends; since the kind is
  // then set to match, the check below fails only for a record that was already connected.
  if (!record.connected) {
    parsed.newConnection = true;
    record.serialFrameKind = packet.kind == SerialKindChecked ? 2 : 1;
  }
  if ((record.serialFrameKind == 2 && packet.kind != SerialKindChecked) ||
      (record.serialFrameKind == 1 && packet.kind != SerialKindFrame)) {
    record.connected = 0;
    record.watchdog = 0;
    parsed.what = SerialParsed::What::WrongKind;
    parsed.newConnection = false;
    return parsed;
  }
  record.watchdog = kPacketWatchdogMs;
  record.connected = 1;
  parsed.what = SerialParsed::What::Stream;
  if (packet.length < 2) return parsed;

  // The top bit marks a stream packet, bits 11-14 the item count and bits 0-10 the first item:
  // 0x88 0x05 gives one item, number 5, which needs at least six bytes.
  const int header = (packet.payload[0] << 8) | packet.payload[1];
  const int count = (header >> 11) & 0x0F;
  const int firstItem = header & 0x07FF;
  // Items the packet announces but does not carry are not applied.
  for (int i = 0; i < count && 2 + 4 * (i + 1) <= packet.length; ++i)
    if (ApplyStreamItem(record, firstItem + i, &packet.payload[2 + 4 * i])) parsed.identityChanged = true;
  return parsed;
}

bool ConnectlsSendCommand8(serial_pack_t& codec, SerialRecordView record,
                           std::span<const std::uint8_t, 8> frame) {
  // Code 18 followed by the eight command bytes, nine bytes in all.
  std::uint8_t payload[9] = {kCommandFrame};
  std::copy(frame.begin(), frame.end(), payload + 1);
  return Send(codec, record, payload);
}

bool ConnectlsRequestCnf(serial_pack_t& codec, SerialRecordView record) {
  return SendRead(codec, record, kReadCnf, kSerialCnfWords);
}

bool ConnectlsRequestCnf2(serial_pack_t& codec, SerialRecordView record) {
  return SendRead(codec, record, kReadCnf2, kSerialCnf2Words);
}

bool ConnectlsRequestMap(serial_pack_t& codec, SerialRecordView record) {
  return SendRead(codec, record, kReadMap, kSerialMapBytes);
}

bool ConnectlsRequestConfiguration(serial_pack_t& codec, SerialRecordView record) {
  // Each request is sent even when an earlier one failed; the result is true only if all three
  // went out.
  const bool cnf = ConnectlsRequestCnf(codec, record);
  const bool cnf2 = ConnectlsRequestCnf2(codec, record);
  const bool map = ConnectlsRequestMap(codec, record);
  return cnf && cnf2 && map;
}

bool ConnectlsWriteCnf(serial_pack_t& codec, SerialRecordView record) {
  return SendWrite(codec, record, kWriteCnf, record.cnfOut);
}

bool ConnectlsWriteCnf2(serial_pack_t& codec, SerialRecordView record) {
  return SendWrite(codec, record, kWriteCnf2, record.cnf2Out);
}

bool ConnectlsWriteMap(serial_pack_t& codec, SerialRecordView record) {
  return SendWrite(codec, record, kWriteMap, record.mapOut);
}

namespace {

// The block's place in the tracker's flags. A switch, not a cast: the optimiser then knows the index
// is in range.
std::size_t SlotOf(SerialBlock block) {
  switch (block) {
    case SerialBlock::Cnf:
      return 0;
    case SerialBlock::Cnf2:
      return 1;
    case SerialBlock::Map:
      break;
  }
  return 2;
}

// Element counts: words for the two configuration blocks, bytes for the map.
int BlockSize(SerialBlock block) {
  switch (block) {
    case SerialBlock::Cnf:
      return kSerialCnfWords;
    case SerialBlock::Cnf2:
      return kSerialCnf2Words;
    case SerialBlock::Map:
      break;
  }
  return kSerialMapBytes;
}

}  // namespace

void SerialAnswerTracker::expect(SerialBlock block) {
  std::lock_guard lock(mutex_);
  Slot& slot = slots_[SlotOf(block)];
  // After a read that ended short, the arrived elements are kept so that the next read of the
  // block fills in the rest; otherwise they start empty.
  if (!slot.keep) slot.arrived.reset();
  slot.keep = false;
  slot.expecting = true;
  slot.waiting = true;
  slot.touched = false;
  slot.begun = false;
  slot.inPart = false;
}

void SerialAnswerTracker::note(const SerialParsed& parsed, plat::Ms at) {
  // Answers that stored no element are ignored; answers to blocks nobody waits for still count.
  if (parsed.what != SerialParsed::What::Answer || parsed.count <= 0) return;
  std::lock_guard lock(mutex_);
  // A packet that goes on where the one before it ended shows the ECU's pace inside an answer.
  const bool waiting = std::ranges::any_of(slots_, [](const Slot& slot) { return slot.waiting; });
  // For example, a packet covering 0..29 followed by one starting at 30 of the same block measures
  // the time between them; a packet starting at offset 0 is never measured.
  if (waiting && lastWhileWaiting_ && parsed.first > 0 && parsed.block == lastBlock_ &&
      parsed.first == lastEnd_)
    longestStep_ = std::max(longestStep_.value_or(plat::Ms(0)), at - lastAnswerAt_);
  // Every counted answer updates the time, block and end used for the next measurement, measured
  // or not.
  ++answers_;
  lastAnswerAt_ = at;
  lastWhileWaiting_ = waiting;
  lastBlock_ = parsed.block;
  lastEnd_ = parsed.first + parsed.count;
  // The ECU sends one answer after the other: an answer to another block ends one begun before it.
  for (SerialBlock other : {SerialBlock::Cnf, SerialBlock::Cnf2, SerialBlock::Map}) {
    Slot& ended = slots_[SlotOf(other)];
    // A block whose offset 0 arrived but which is still missing elements counts as answered in
    // part once any other block is answered.
    if (other != parsed.block && ended.begun && !Whole(ended, other)) ended.inPart = true;
  }
  Slot& slot = slots_[SlotOf(parsed.block)];
  slot.touched = true;
  for (int i = parsed.first; i < parsed.first + parsed.count; ++i)
    slot.arrived.set(static_cast<std::size_t>(i));
  if (parsed.first == 0) slot.begun = true;
  // Reaching the end of a begun block with gaps means elements were skipped: 0..29 and 60..89 of a
  // 90-element block leave 30..59 unset.
  if (slot.begun && parsed.first + parsed.count == BlockSize(parsed.block) && !Whole(slot, parsed.block))
    slot.inPart = true;
}

void SerialAnswerTracker::finish(SerialBlock block, bool whole) {
  std::lock_guard lock(mutex_);
  Slot& slot = slots_[SlotOf(block)];
  // Only a read that did not end whole keeps its arrived elements for the next expect.
  slot.keep = !whole;
  slot.waiting = false;
}

void SerialAnswerTracker::clear() {
  std::lock_guard lock(mutex_);
  // The answer count, the last answer's time and its block are not reset.
  slots_ = {};
  lastWhileWaiting_ = false;
  lastEnd_ = -1;
  longestStep_.reset();
}

bool SerialAnswerTracker::Whole(const Slot& slot, SerialBlock block) {
  return static_cast<int>(slot.arrived.count()) == BlockSize(block);
}

bool SerialAnswerTracker::complete(SerialBlock block) const {
  std::lock_guard lock(mutex_);
  const Slot& slot = slots_[SlotOf(block)];
  // Only a block that has been expected can be complete.
  return slot.expecting && Whole(slot, block);
}

bool SerialAnswerTracker::answeredInPart(SerialBlock block) const {
  std::lock_guard lock(mutex_);
  const Slot& slot = slots_[SlotOf(block)];
  return slot.expecting && slot.inPart;
}

std::uint64_t SerialAnswerTracker::answers() const {
  std::lock_guard lock(mutex_);
  return answers_;
}

bool SerialAnswerTracker::wentQuiet(SerialBlock block, plat::Ms now, plat::Ms limit) const {
  std::lock_guard lock(mutex_);
  const Slot& slot = slots_[SlotOf(block)];
  // Quiet is judged only once this block has had an answer since expect, is still short and a step
  // between answers has been measured.
  if (!slot.expecting || !slot.touched || Whole(slot, block) || !longestStep_) return false;
  // kQuietSteps times the longest step, at least kShortestQuiet, and never more than limit.
  const plat::Ms quiet = std::min(std::max(kQuietSteps * *longestStep_, kShortestQuiet), limit);
  return now - lastAnswerAt_ >= quiet;
}

SerialReadResult ConnectlsReadBlock(serial_pack_t& codec, SerialRecordView record,
                                    SerialAnswerTracker& tracker, SerialBlock block, plat::Clock& clock,
                                    plat::Ms limit, const std::function<bool()>& abandoned) {
  const auto ended = [&](SerialReadResult result) {
    tracker.finish(block, result == SerialReadResult::Answered);
    return result;
  };
  // Expect comes before the request, so answers to it are recorded against a freshly prepared
  // slot.
  tracker.expect(block);
  const std::uint64_t before = tracker.answers();
  const bool sent = block == SerialBlock::Cnf    ? ConnectlsRequestCnf(codec, record)
                    : block == SerialBlock::Cnf2 ? ConnectlsRequestCnf2(codec, record)
                                                 : ConnectlsRequestMap(codec, record);
  // A request that could not be sent ends the read unanswered; Send has already marked the record
  // disconnected.
  if (!sent) return ended(SerialReadResult::Unanswered);
  std::uint64_t seen = before;
  const plat::Ms start = clock.now();
  // However many answers keep arriving, the wait never goes past limit times kSerialReadLimits
  // from the start.
  const plat::Ms last = start + limit * kSerialReadLimits;
  plat::Ms deadline = start + limit;
  for (;;) {
    if (abandoned && abandoned()) return ended(SerialReadResult::Unanswered);
    if (tracker.complete(block)) return ended(SerialReadResult::Answered);
    if (tracker.answeredInPart(block)) return ended(SerialReadResult::InPart);
    const plat::Ms now = clock.now();
    if (tracker.wentQuiet(block, now, limit)) return ended(SerialReadResult::InPart);
    // Each answer packet, to this read or to one asked before, shows the ECU at work: the wait
    // counts from the latest one.
    if (const std::uint64_t answers = tracker.answers(); answers != seen) {
      seen = answers;
      // With limit 1000 ms, an answer seen 800 ms in moves the deadline from 1000 to 1800 ms after
      // the start, unless that passes the last allowed moment.
      deadline = std::min(now + limit, last);
    }
    if (now >= deadline)
      return ended(seen == before ? SerialReadResult::Unanswered : SerialReadResult::InPart);
    // Polled every 5 ms on the given clock.
    clock.sleep(plat::Ms(5));
  }
}

void SerialConnectReads::start(plat::Ms now) {
  firstPending_ = true;
  secondPending_ = true;
  // The first request goes out on the next sendDue call, the second only from kSecondReadDelay
  // after now.
  secondAt_ = now + kSecondReadDelay;
}

void SerialConnectReads::cancel() {
  firstPending_ = false;
  secondPending_ = false;
}

void SerialConnectReads::sendDue(serial_pack_t& codec, SerialRecordView record, plat::Ms now) {
  // At most one request per call: the second never goes out in the same call as the first, and it
  // waits for a call at or after secondAt_.
  if (firstPending_) {
    firstPending_ = false;
    ConnectlsRequestConfiguration(codec, record);
  } else if (secondPending_ && now >= secondAt_) {
    secondPending_ = false;
    ConnectlsRequestConfiguration(codec, record);
  }
}
