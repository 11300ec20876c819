/*
 * Plays an ECU on a pseudo-terminal. start opens a pty pair, sets the slave side raw and runs
 * serve on its own thread, and the host program opens slavePath_. serve polls the master side and
 * feeds what it reads to takeBytes, which unframes the 0x03…0x04 frames with their 0x10 escapes
 * into payloads for handlePacket. handlePacket applies writes to ecu_ and queues answer sets. When
 * the line is free, nextOutput picks what goes next: chatter, raw bytes, a stream frame each
 * streamPeriod, or one packet of the front answer set. onTheLine adds loss and noise. mutex_
 * guards everything the public setters and getters touch, while the framing state and lineFreeAt_
 * belong to the serving thread.
 */
#include "sim/SerialEcu.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace sim {

namespace {

using namespace std::chrono;

// The longest burst of random bytes that onTheLine may append after a frame.
constexpr int kLongestNoise = 8;

// One byte of 8N1: ten bit times.
nanoseconds ByteTime(int baud) {
  // Ten bits per byte at baud bits per second, in nanoseconds: 9600 baud gives 10e9 / 9600 ≈
  // 1,041,666 ns, about 1.04 ms per byte. A baud of 0 or less counts as 1, so the division always
  // has a divisor.
  return nanoseconds(10'000'000'000LL / std::max(baud, 1));
}

// Codes carried as the first byte of each unescaped payload; answers to reads are headed with the
// same read code.
constexpr std::uint8_t kCommandFrame = 18;
constexpr std::uint8_t kWriteCnf = 19;
constexpr std::uint8_t kWriteMap = 20;
constexpr std::uint8_t kReadCnf = 21;
constexpr std::uint8_t kReadMap = 22;
constexpr std::uint8_t kWriteCnf2 = 23;
constexpr std::uint8_t kReadCnf2 = 24;

constexpr int kWordsPerAnswer = 30;  // 3 + 60 bytes: the largest payload a frame carries
constexpr int kBytesPerAnswer = 60;
// takeBytes abandons a frame whose payload grows past this many bytes.
constexpr int kMaxPayload = 63;

// Works on the word's two's-complement bits: -2 (0xFFFE) gives 0xFF here and 0xFE from Low.
std::uint8_t High(std::int16_t word) {
  return static_cast<std::uint8_t>(static_cast<std::uint16_t>(word) >> 8);
}
std::uint8_t Low(std::int16_t word) {
  return static_cast<std::uint8_t>(static_cast<std::uint16_t>(word) & 0xFF);
}
// A live word in the wire's unit, capped at what a byte holds.
std::uint8_t Units(std::int16_t word, int unit) {
  // Negative words become large unsigned values first and so cap at 255: -1 with unit 10 gives
  // 65535 / 10 = 6553, capped to 255. 1234 with unit 40 gives 30.
  return static_cast<std::uint8_t>(std::min(255, static_cast<std::uint16_t>(word) / unit));
}
std::uint8_t SignedByte(std::int16_t word) {
  // Clamps to -128..127 and sends the two's-complement byte: -5 becomes 0xFB and 300 becomes 0x7F.
  return static_cast<std::uint8_t>(static_cast<std::int8_t>(std::clamp<int>(word, -128, 127)));
}

// These include the frame start 0x03, the frame end 0x04 and the escape 0x10. WireFrame sends each
// as 0x10 followed by the byte inverted, e.g. 0x10 becomes 0x10 0xEF.
bool NeedsEscape(std::uint8_t byte) {
  return byte == 0x01 || byte == 0x02 || byte == 0x03 || byte == 0x04 || byte == 0x06 || byte == 0x10 ||
         byte == 0x15;
}

// Packets per answer set: a map page goes in 5 packets of up to 60 bytes, a configuration block in
// 3 packets of up to 30 words. The packet index of answerPacket runs from 0 to one less than this.
int PacketsIn(SerialEcu::Block block) {
  return block == SerialEcu::Block::Map ? 5 : 3;
}

// Payload bytes 1-2 give the first word index, big-endian, and each following byte pair is a
// big-endian word. Words past the block's end are dropped, and an odd trailing byte is ignored.
// For example, {19, 0, 12, 0, 31} sets word 12 to 31. Callers check that the payload holds at
// least 3 bytes.
template <std::size_t N>
void WriteWords(std::array<std::int16_t, N>& block, const std::vector<std::uint8_t>& payload) {
  const int start = (payload[1] << 8) | payload[2];
  const int words = (static_cast<int>(payload.size()) - 3) / 2;
  for (int i = 0; i < words && start + i < static_cast<int>(N); ++i)
    block[start + i] = static_cast<std::int16_t>((payload[3 + 2 * i] << 8) | payload[4 + 2 * i]);
}

// Raw mode keeps the pty from editing or echoing bytes. This baud rate touches only the termios
// settings; paced timing comes from options_.baud.
bool SetRaw(int fd) {
  termios line{};
  if (tcgetattr(fd, &line) != 0) return false;
  cfmakeraw(&line);
  cfsetispeed(&line, B9600);
  cfsetospeed(&line, B9600);
  return tcsetattr(fd, TCSANOW, &line) == 0;
}

}  // namespace

SerialEcu::SerialEcu() : SerialEcu(Options()) {}

SerialEcu::SerialEcu(Options options) : options_(std::move(options)) {}

// stop joins the serving thread before any member is destroyed, since serve uses this object.
SerialEcu::~SerialEcu() {
  stop();
}

bool SerialEcu::start() {
  // A second start first tears down the previous pty and thread.
  stop();
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  char name[128] = {};
  // Any failing step closes whatever is open so far and reports false.
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
      ptsname_r(master_, name, sizeof name) != 0) {
    stop();
    return false;
  }
  slavePath_ = name;
  // Raw at once: with the echo of a fresh terminal our own frames would come back to us.
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // The eventfd lets stop wake serve out of its poll at once.
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (slave_ < 0 || wake_ < 0 || !SetRaw(slave_)) {
    stop();
    return false;
  }
  // started_ is the zero point of the plat::Ms times passed to nextOutput and takeBytes.
  // nextStreamAt_ set to 0 makes the first stream frame due immediately. Seeding faults_ makes
  // loss and noise repeat from run to run with the same faultSeed.
  started_ = steady_clock::now();
  lineFreeAt_ = started_;
  {
    std::lock_guard lock(mutex_);
    nextStreamAt_ = plat::Ms(0);
    faults_.seed(options_.faultSeed);
  }
  // running_ must be true before the thread starts, or serve would leave its loop at once.
  running_ = true;
  thread_ = std::thread([this] { serve(); });
  return true;
}

void SerialEcu::stop() {
  if (thread_.joinable()) {
    // Writing to wake_ ends serve's poll at once instead of after its timeout of up to 20 ms. The
    // descriptors are closed only after the join, because serve still reads master_.
    running_ = false;
    const std::uint64_t one = 1;
    (void)::write(wake_, &one, sizeof one);
    thread_.join();
  }
  // Each descriptor is set to -1 so that a later stop closes nothing twice.
  for (int* fd : {&master_, &slave_, &wake_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

void SerialEcu::unplug() {
  // Unplugging closes the pty altogether, whereas cableOffNow keeps it open and only stops
  // traffic.
  stop();
}

void SerialEcu::loseNextAnswerPacket(Block block, int packet, int setsBefore) {
  std::lock_guard lock(mutex_);
  // The packet numbered `packet` of a set of `block` is lost once setsBefore complete sets of that
  // block have gone out; nextOutput counts those sets down.
  lostAnswerPacket_ = LostPacket{block, packet, setsBefore};
}

void SerialEcu::cableOffAtNextWrite() {
  std::lock_guard lock(mutex_);
  // The next write payload is then dropped unseen and the cable goes off (see handlePacket).
  cutAtNextWrite_ = true;
}

void SerialEcu::cableOffNow() {
  std::lock_guard lock(mutex_);
  cableOff_ = true;
  // Owed answers are dropped, so nothing queued before the cut goes out after cableOn.
  answers_.clear();
}

void SerialEcu::cableOn() {
  std::lock_guard lock(mutex_);
  cableOff_ = false;
}

bool SerialEcu::cableOff() const {
  std::lock_guard lock(mutex_);
  return cableOff_;
}

void SerialEcu::holdIdentity(bool held) {
  std::lock_guard lock(mutex_);
  identityHeld_ = held;
}

void SerialEcu::garbleNextIdentity(int byte, std::uint8_t value) {
  std::lock_guard lock(mutex_);
  // The byte index is clamped to 0-3 within item 0. Garbling also releases any hold so the garbled
  // value shows, and nextOutput applies it to one frame only.
  identityGarble_ = std::pair{std::clamp(byte, 0, 3), value};
  identityHeld_ = false;
}

void SerialEcu::garbleNextItem(int item, std::array<std::uint8_t, 4> bytes) {
  std::lock_guard lock(mutex_);
  // The item is clamped to 0-13. The four bytes replace that item in the next stream frame
  // carrying it, once.
  itemGarbles_[std::clamp(item, 0, 13)] = bytes;
}

void SerialEcu::holdSecondHalf(bool held) {
  std::lock_guard lock(mutex_);
  // While held, one more frame of items 7-13 still goes out. nextOutput then turns HeldAfterNext
  // into Held, after which every stream frame carries items 0-6. Releasing the hold restores the
  // alternation.
  secondHalf_ = held ? SecondHalf::HeldAfterNext : SecondHalf::Sent;
}

void SerialEcu::replaceEcu(const SimEcu& next) {
  std::lock_guard lock(mutex_);
  // Owed answers, a pending lost packet and the received log are all cleared, so nothing left over
  // from the old ECU shows up against the new one.
  ecu_ = next;
  answers_.clear();
  lostAnswerPacket_.reset();
  received_.clear();
}

SerialEcu::Options SerialEcu::options() const {
  std::lock_guard lock(mutex_);
  return options_;
}

void SerialEcu::setOptions(const Options& options) {
  std::lock_guard lock(mutex_);
  options_ = options;
}

void SerialEcu::sendRaw(std::vector<std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  // nextOutput sends these ahead of stream frames and answers, as queued, without framing, loss or
  // noise.
  raw_.push_back(std::move(bytes));
}

std::vector<SerialEcu::HostPacket> SerialEcu::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::vector<SerialEcu::HostPacket> SerialEcu::takeReceived() {
  std::lock_guard lock(mutex_);
  std::vector<HostPacket> packets;
  // Swapping leaves received_ empty and returns everything logged so far in one locked step.
  packets.swap(received_);
  return packets;
}

void SerialEcu::clearReceived() {
  std::lock_guard lock(mutex_);
  received_.clear();
}

int SerialEcu::answerSetsSent(Block block) const {
  std::lock_guard lock(mutex_);
  // Counts the sets of this block whose first packet has gone out.
  return answerSets_[static_cast<int>(block)];
}

std::chrono::nanoseconds SerialEcu::answerLineTime() const {
  std::lock_guard lock(mutex_);
  return answerLineTime_;
}

std::chrono::nanoseconds SerialEcu::streamLineTime() const {
  std::lock_guard lock(mutex_);
  return streamLineTime_;
}

std::size_t SerialEcu::answersOwed() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

plat::Ms SerialEcu::sinceStart() const {
  return duration_cast<plat::Ms>(steady_clock::now() - started_);
}

// Each stream item is four bytes drawn from the vid and vid2 words, with multi-byte values high
// byte first.
std::array<std::uint8_t, 4> SerialEcu::StreamItem(const SimEcu& ecu, int item) {
  const auto& v = ecu.vid;
  const auto& v2 = ecu.vid2;
  switch (item) {
    case 0:
      return {0, Low(v2[0x77]), High(v[6]), Low(v[6])};
    case 1:
      return {SignedByte(v[7]), SignedByte(v[1]), SignedByte(v[2]), 0};
    case 2:
      return {Low(v[10]), Low(v[11]), Low(v[5]), Units(v[34], 10)};
    case 3:
      return {High(v[9]), Low(v[9]), High(v[8]), Low(v[8])};
    case 4:
      return {Units(v[0], 40), Units(v[35], 40), High(v[32]), Low(v[32])};
    case 5:
      return {Units(v[16], 200), Units(v[17], 200), Units(v[18], 200), Units(v[19], 200)};
    case 6:
      return {Units(v[20], 200), Units(v[21], 200), Units(v[22], 200), Units(v[23], 200)};
    case 7: {
      // b0 takes status bits 9-13. b1 takes status bits 1-3 in its high nibble and the low nibble
      // of v[3] below them. b2 takes status bits 5-8, with bits 14-15 in its bits 4-5. b3 takes
      // status bit 4.
      const auto status = static_cast<std::uint16_t>(v[4]);
      return {static_cast<std::uint8_t>((status >> 9) & 0x1F),
              static_cast<std::uint8_t>((((status >> 1) & 0x07) << 4) | (v[3] & 0x0F)),
              static_cast<std::uint8_t>(((status >> 5) & 0x0F) | (((status >> 14) & 0x03) << 4)),
              static_cast<std::uint8_t>((status >> 4) & 0x01)};
    }
    case 8:
      return {High(v2[0x79]), Low(v2[0x79]), High(v2[0x78]), Low(v2[0x78])};
    case 9:
      return {High(v[39]), Low(v[39]), High(v2[0]), Low(v2[0])};
    case 10: {
      // Bits 0-4 of word 0x28 travel as bits 1-7 of b3 scaled by 31/256: take the smallest byte
      // that scales back to them.
      const int level = v2[0x28] & 0x1F;
      // Level 3 gives 26, since 26 × 31 / 256 = 3 while 24 gives 2. A level that no even byte
      // reaches keeps 254. Bit 0 of b3 carries bit 5 of the word.
      int scaled = 254;
      for (int even = 0; even <= 254; even += 2) {
        if (even * 31 / 256 == level) {
          scaled = even;
          break;
        }
      }
      return {Units(v2[2], 200), Units(v2[0x14], 200), Units(v2[1], 40),
              static_cast<std::uint8_t>(scaled | ((v2[0x28] >> 5) & 0x01))};
    }
    case 11:
      return {Units(v[41], 200), Units(v[44], 200), Units(v[46], 200), Units(v[47], 200)};
    case 12:
      return {Units(v[50], 200), Units(v[48], 200), Units(v[40], 200), Units(v[43], 200)};
    case 13:
      return {Units(v2[0x3D], 200), 0, 0, 0};
    default:
      return {0, 0, 0, 0};
  }
}

std::vector<std::uint8_t> SerialEcu::StreamPayload(const SimEcu& ecu, int firstItem, int count) {
  // Bit 15 is set, the count sits in bits 11-14 and the first item in bits 0-10. First item 7 with
  // count 7 gives 0xB807, sent as 0xB8 0x07. Seven items make a 30-byte payload.
  const int header = 0x8000 | ((count & 0x0F) << 11) | (firstItem & 0x07FF);
  std::vector<std::uint8_t> payload = {static_cast<std::uint8_t>(header >> 8),
                                       static_cast<std::uint8_t>(header)};
  for (int i = 0; i < count; ++i) {
    const auto item = StreamItem(ecu, firstItem + i);
    payload.insert(payload.end(), item.begin(), item.end());
  }
  return payload;
}

std::vector<std::uint8_t> SerialEcu::WireFrame(const std::vector<std::uint8_t>& payload) {
  // A frame is 0x03, the escaped payload, 0x04 and a trailing 0x00.
  std::vector<std::uint8_t> frame = {0x03};
  for (std::uint8_t byte : payload) {
    if (NeedsEscape(byte)) {
      frame.push_back(0x10);
      frame.push_back(static_cast<std::uint8_t>(byte ^ 0xFF));
    } else {
      frame.push_back(byte);
    }
  }
  frame.push_back(0x04);
  frame.push_back(0x00);  // the host's port reports received bytes when this arrives
  return frame;
}

// Built from ecu_ as it is when the packet goes out. A configuration packet at index i starts at
// word 30 × i (index 2 covers words 60-89, clipped to the block's size). A map packet starts at
// byte 60 × i of the current page.
std::vector<std::uint8_t> SerialEcu::answerPacket(Block block, int index) const {
  std::vector<std::uint8_t> payload;
  const auto head = [&](std::uint8_t code, int start) {
    payload = {code, static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start & 0xFF)};
  };
  const auto words = [&](std::uint8_t code, const auto& block) {
    const int start = index * kWordsPerAnswer;
    head(code, start);
    for (int i = start; i < std::min<int>(start + kWordsPerAnswer, static_cast<int>(block.size())); ++i) {
      payload.push_back(High(block[i]));
      payload.push_back(Low(block[i]));
    }
  };
  switch (block) {
    case Block::Cnf:
      words(kReadCnf, ecu_.cnf);
      break;
    case Block::Cnf2:
      words(kReadCnf2, ecu_.readCnf2());
      break;
    case Block::Map: {
      const auto& page = ecu_.maps[static_cast<std::size_t>(ecu_.mapPage())];
      const int start = index * kBytesPerAnswer;
      head(kReadMap, start);
      const int end = std::min<int>(start + kBytesPerAnswer, static_cast<int>(page.size()));
      for (int i = start; i < end; ++i) payload.push_back(page[static_cast<std::size_t>(i)]);
      break;
    }
  }
  return payload;
}

void SerialEcu::queueAnswer(Block block) {
  // One set waiting per block is enough: it will carry the block as it is when it goes out.
  for (const AnswerSet& set : answers_)
    if (set.block == block && set.next == 0) return;
  // A set already under way (next > 0) does not count, so a fresh set queues behind it and carries
  // the block as it has since changed.
  answers_.push_back({block, 0});
}

void SerialEcu::handlePacket(const std::vector<std::uint8_t>& payload, plat::Ms now) {
  std::lock_guard lock(mutex_);
  // Runs on the serving thread, where takeBytes hands over only non-empty payloads, so payload[0]
  // exists.
  const bool write = payload[0] == kWriteCnf || payload[0] == kWriteCnf2 || payload[0] == kWriteMap;
  // The cut is checked before cableOff_, so the write that cuts the cable is itself lost.
  if (cutAtNextWrite_ && write) {
    cutAtNextWrite_ = false;
    cableOff_ = true;
    answers_.clear();
  }
  if (cableOff_) return;  // it never arrived
  // received_ keeps at most kReceivedKept packets; the oldest one makes room.
  if (received_.size() >= kReceivedKept) received_.erase(received_.begin());
  received_.push_back({now, payload});
  const std::size_t length = payload.size();
  switch (payload[0]) {
    case kCommandFrame: {
      // A command frame needs its code plus 8 frame bytes; a shorter one is logged but otherwise
      // ignored.
      if (length < 9) return;
      sim::Frame frame{};
      std::copy(payload.begin() + 1, payload.begin() + 9, frame.begin());
      if (ecu_.receiveFrame(frame, now) && options_.pushMapOnSendMap) queueAnswer(Block::Map);
      return;
    }
    case kWriteCnf: {
      if (length < 3) return;
      // The block is copied, patched and written back whole through writeCnf, so ecu_ sees one
      // complete write.
      auto block = ecu_.cnf;
      WriteWords(block, payload);
      ecu_.writeCnf(block);
      if (options_.echoAfterWrite) queueAnswer(Block::Cnf);
      return;
    }
    case kWriteCnf2: {
      if (length < 3) return;
      auto block = ecu_.readCnf2();
      WriteWords(block, payload);
      ecu_.writeCnf2(block);
      if (options_.echoAfterWrite) queueAnswer(Block::Cnf2);
      return;
    }
    case kWriteMap: {
      if (length < 3) return;
      MapPage page = ecu_.maps[static_cast<std::size_t>(ecu_.mapPage())];
      // Map bytes go from the start index onward into the current page; bytes past the page's end
      // are dropped.
      const int start = (payload[1] << 8) | payload[2];
      for (std::size_t i = 3; i < length && start + i - 3 < page.size(); ++i)
        page[start + i - 3] = payload[i];
      ecu_.writeMap(page);
      if (options_.echoAfterWrite) queueAnswer(Block::Map);
      return;
    }
    // Reads are answered only while answering is on; otherwise they are logged and go no further.
    case kReadCnf:
      if (options_.answering) queueAnswer(Block::Cnf);
      return;
    case kReadCnf2:
      if (options_.answering) queueAnswer(Block::Cnf2);
      return;
    case kReadMap:
      if (options_.answering) queueAnswer(Block::Map);
      return;
    default:
      return;
  }
}

void SerialEcu::takeBytes(const std::uint8_t* bytes, std::size_t count, plat::Ms now) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t byte = bytes[i];
    // 0x03 always starts a new frame, even in mid-frame or right after an escape, dropping the
    // partial payload. Bytes outside a frame are ignored.
    if (byte == 0x03) {
      framing_ = true;
      escaped_ = false;
      inFrame_.clear();
      continue;
    }
    if (!framing_) continue;
    if (escaped_) {
      inFrame_.push_back(static_cast<std::uint8_t>(byte ^ 0xFF));
      escaped_ = false;
    } else if (byte == 0x10) {
      escaped_ = true;
    } else if (byte == 0x04) {
      framing_ = false;
      // An empty frame such as 0x03 0x04 is dropped.
      if (!inFrame_.empty()) handlePacket(inFrame_, now);
    } else {
      inFrame_.push_back(byte);
    }
    // An overlong payload ends framing, and the bytes that follow are ignored until the next 0x03.
    if (inFrame_.size() > kMaxPayload) framing_ = false;
  }
}

// The frame's line time counts even when the frame is lost, so the line stays busy as though it
// had been sent. Loss is drawn first and noise second, and the noise is appended after the frame
// (or in its place), adding to the time. Noise is drawn only when noiseChance is above 0.
SerialEcu::Output SerialEcu::onTheLine(std::vector<std::uint8_t> frame) {
  const nanoseconds byteTime = ByteTime(options_.baud);
  Output output{{}, byteTime * static_cast<long>(frame.size())};
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  if (chance(faults_) >= options_.lossChance) output.bytes = std::move(frame);
  if (options_.noiseChance > 0 && chance(faults_) < options_.noiseChance) {
    std::uniform_int_distribution<int> length(1, kLongestNoise), byte(0, 255);
    for (int i = length(faults_); i > 0; --i) {
      output.bytes.push_back(static_cast<std::uint8_t>(byte(faults_)));
      output.lineTime += byteTime;
    }
  }
  return output;
}

// Called with mutex_ held. The order of choice is: cable off gives nothing; then chatter, which
// alone goes out each period; then raw bytes; then a due stream frame; then answer packets. An
// Output with zero line time tells serve there is nothing to send.
SerialEcu::Output SerialEcu::nextOutput(plat::Ms now) {
  if (cableOff_) return {};
  const bool streamDue = now >= nextStreamAt_;
  const auto raw = [this](std::vector<std::uint8_t> bytes) {
    const nanoseconds time = ByteTime(options_.baud) * static_cast<long>(bytes.size());
    return Output{std::move(bytes), time};
  };
  if (!options_.chatter.empty()) {
    if (!streamDue) return {};
    nextStreamAt_ = now + options_.streamPeriod;
    return raw({options_.chatter.begin(), options_.chatter.end()});
  }
  if (!raw_.empty()) {
    std::vector<std::uint8_t> bytes = std::move(raw_.front());
    raw_.pop_front();
    return raw(std::move(bytes));
  }
  if (options_.streaming && streamDue) {
    nextStreamAt_ = now + options_.streamPeriod;
    if (secondHalf_ == SecondHalf::Held) nextStreamB_ = false;
    // Stream frames alternate between items 0-6 and 7-13, unless the second half is held.
    const int first = nextStreamB_ ? 7 : 0;
    if (first == 7 && secondHalf_ == SecondHalf::HeldAfterNext) secondHalf_ = SecondHalf::Held;
    nextStreamB_ = !nextStreamB_;
    std::vector<std::uint8_t> payload = StreamPayload(ecu_, first, 7);
    for (int item = first; item < first + 7; ++item) {
      const auto garbled = itemGarbles_.find(item);
      if (garbled == itemGarbles_.end()) continue;
      // A garble overwrites its item at payload offset 2 + 4 × (item - first) and is erased, so it
      // acts once.
      std::copy(garbled->second.begin(), garbled->second.end(),
                payload.begin() + 2 + 4 * static_cast<std::ptrdiff_t>(item - first));
      itemGarbles_.erase(garbled);
    }
    // The identity item exists only in frames of items 0-6.
    if (first == 0) {
      constexpr std::size_t kIdentityAt = 2;  // item 0 follows the two header bytes
      if (identityHeld_) std::fill_n(payload.begin() + kIdentityAt, 4, std::uint8_t{0});
      if (identityGarble_) {
        payload[kIdentityAt + static_cast<std::size_t>(identityGarble_->first)] = identityGarble_->second;
        identityGarble_.reset();
      }
    }
    std::vector<std::uint8_t> frame = WireFrame(payload);
    // The stray 0x06 goes before the frame's 0x03, so takeBytes-style readers skip it as noise.
    if (options_.strayAckBeforeStream) frame.insert(frame.begin(), 0x06);
    Output output = onTheLine(std::move(frame));
    streamLineTime_ += output.lineTime;
    return output;
  }
  if (options_.answering && !answers_.empty()) {
    AnswerSet& set = answers_.front();
    // A set counts as sent once its first packet goes out.
    if (set.next == 0) ++answerSets_[static_cast<int>(set.block)];
    std::vector<std::uint8_t> frame = WireFrame(answerPacket(set.block, set.next));
    const bool targeted = lostAnswerPacket_ && lostAnswerPacket_->block == set.block;
    // With setsBefore 1 and packet 2, the first set of the block goes out whole and then drops
    // setsBefore to 0; in the second set, packet 2 is lost.
    const bool lost = targeted && lostAnswerPacket_->setsBefore == 0 && lostAnswerPacket_->packet == set.next;
    if (lost) lostAnswerPacket_.reset();
    if (++set.next == PacketsIn(set.block)) {
      if (targeted && lostAnswerPacket_ && lostAnswerPacket_->setsBefore > 0) --lostAnswerPacket_->setsBefore;
      answers_.pop_front();
    }
    Output output = onTheLine(std::move(frame));
    answerLineTime_ += output.lineTime;
    // Clearing only after onTheLine keeps the lost packet's line time, so the host sees silence of
    // a packet's length.
    if (lost) output.bytes.clear();
    return output;
  }
  return {};
}

bool SerialEcu::sendBytes(const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  // On a full buffer the write waits on POLLOUT 5 ms at a time for at most 50 ms. Any other error
  // ends the write. bytesSent_ counts only what went out.
  const auto deadline = steady_clock::now() + milliseconds(50);
  while (done < bytes.size()) {
    const ssize_t written = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) break;
    // Nobody reads the line and its buffer is full: what does not fit is lost, as on a real line.
    if (steady_clock::now() >= deadline) break;
    pollfd watched{master_, POLLOUT, 0};
    poll(&watched, 1, 5);
  }
  bytesSent_ += done;
  return done == bytes.size();
}

void SerialEcu::serve() {
  std::uint8_t buffer[512];
  while (running_.load()) {
    const auto now = steady_clock::now();
    bool pacing;
    plat::Ms nextStream;
    {
      std::lock_guard lock(mutex_);
      pacing = options_.pacing;
      nextStream = nextStreamAt_;
    }
    // Without pacing, output goes whenever there is some. With pacing, it waits until lineFreeAt_.
    if (!pacing || now >= lineFreeAt_) {
      Output out;
      {
        std::lock_guard lock(mutex_);
        out = nextOutput(sinceStart());
      }
      if (out.lineTime.count() > 0) {
        if (!out.bytes.empty()) sendBytes(out.bytes);
        // Starting from max(now, lineFreeAt_) keeps idle time from banking credit: a 30-byte frame
        // at 9600 baud keeps the line busy about 31 ms from whichever is later.
        if (pacing) lineFreeAt_ = std::max(now, lineFreeAt_) + out.lineTime;
        continue;
      }
    }
    // Sleep on the line until the next send may start, reading what the host sends meanwhile.
    auto wait = duration_cast<milliseconds>(started_ + nextStream - now);
    if (pacing && lineFreeAt_ > now) wait = duration_cast<milliseconds>(lineFreeAt_ - now);
    const int timeout = static_cast<int>(std::clamp<long>(wait.count(), 1, 20));
    pollfd watched[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (poll(watched, 2, timeout) < 0 && errno != EINTR) break;
    // A readable wake_ means stop has asked the loop to end.
    if (watched[1].revents != 0) break;
    if (watched[0].revents & POLLIN) {
      const ssize_t count = ::read(master_, buffer, sizeof buffer);
      if (count > 0) takeBytes(buffer, static_cast<std::size_t>(count), sinceStart());
    } else if (watched[0].revents != 0) {
      poll(nullptr, 0, timeout);  // a passing hang-up: do not spin on it
    }
  }
}

}  // namespace sim
