/*
 * Models one simulated ECU: its live words (vid, vid2), configuration blocks, map pages, and the
 * switch between application and boot loader. receiveFrame() handles command frames, liveFrame()
 * and vid2Frame() serialize the words after advancing the engine and auto-calibration, and
 * answerBlock() feeds frame blocks to the boot loader. The flash model is rebuilt lazily whenever
 * the boot platform number changes. A power loss sets offUntil_, and service() later restarts the
 * ECU into the application or the boot loader, depending on the image.
 */
#include "sim/SimEcu.h"

#include <algorithm>

#include "link/BootLoaderConstants.h"
#include "link/usb/ByteOrder.h"
#include "sim/SimPlatforms.h"

namespace sim {
namespace {

// Writes each word little-endian in 2 bytes. The cast to uint16 keeps the bit pattern of negative
// values.
template <std::size_t N>
void putWords(std::uint8_t* at, const std::array<std::int16_t, N>& words) {
  for (std::size_t i = 0; i < N; ++i) {
    usb::PutLe16(at + 2 * i, static_cast<std::uint16_t>(words[i]));
  }
}

}  // namespace

SimEcu::SimEcu() {
  vid[0] = 1200;  // gas pressure, x0.001 bar
  vid[1] = 35;    // gas temperature
  vid[2] = 60;    // reducer temperature
  vid[3] = 3;     // gas level
  // Fuel mode sits from bit 1 (the toggle below masks bits 1-3). The step bits 9-13 stay 0, so no
  // calibration step shows.
  vid[kVidStatusWord] = static_cast<std::int16_t>((kFuelModeGas << 1) | (4 << 5));
  vid[kVidCalibrationStatus] = SimAutoCalibration::kNeverRun;
  setFirmwareVersion(0x379);
  vid[7] = 40;                                  // core temperature
  for (int i = 16; i < 20; ++i) vid[i] = 3000;  // petrol injection times, us
  for (int i = 20; i < 24; ++i) vid[i] = 3500;  // gas injection times, us
  vid[kVidEngineSpeed] = 850;
  vid[34] = 450;    // lambda 1
  vid[35] = 400;    // manifold pressure, mbar
  vid[36] = 450;    // lambda 2
  vid[40] = 13800;  // injector supply
  setPlatform(0x16);
  setSerialNumber(4000123);
  for (std::size_t i = 0; i < cnf.size(); ++i) cnf[i] = static_cast<std::int16_t>(10 + i);
  for (std::size_t i = 0; i < cnf2.size(); ++i) cnf2[i] = static_cast<std::int16_t>(100 + i);
  // Page 0 holds row + column: byte 17 is 1 + 1 = 2.
  for (std::size_t i = 0; i < usb::kMapSize; ++i) maps[0][i] = static_cast<std::uint8_t>(i / 16 + i % 16);
  // Wraps at 8 bits: byte 40 is 280 mod 256 = 24.
  for (std::size_t i = 0; i < analysisBlock.size(); ++i) analysisBlock[i] = static_cast<std::uint8_t>(i * 7);
}

void SimEcu::setSerialNumber(std::uint32_t serial) {
  vid2[kVid2SerialLow] = static_cast<std::int16_t>(serial & 0xFFFF);
  // For example, 4000123 is 0x3D097B: low word 0x097B, high word 0x3D.
  vid2[kVid2SerialHigh] = static_cast<std::int16_t>(serial >> 16);
}

std::uint32_t SimEcu::serialNumber() const {
  // Each word goes through uint16 so a low word with its top bit set does not sign-extend over the
  // high word.
  return static_cast<std::uint16_t>(vid2[kVid2SerialLow]) |
         (static_cast<std::uint32_t>(static_cast<std::uint16_t>(vid2[kVid2SerialHigh])) << 16);
}

void SimEcu::setLocked(bool locked) {
  // The lock is bit 0 of the lock word; the other bits are kept.
  vid2[kVid2LockWord] = static_cast<std::int16_t>((vid2[kVid2LockWord] & ~0x1) | (locked ? 1 : 0));
}

void SimEcu::setMapPage(int page) {
  // The page lives in bits 2-6; it is masked to 5 bits, so page 33 is stored as 1.
  vid2[kVid2LockWord] =
      static_cast<std::int16_t>((vid2[kVid2LockWord] & ~(0x1F << 2)) | ((page & 0x1F) << 2));
}

bool SimEcu::writeCnf(const std::array<std::int16_t, usb::kCnfWords>& words) {
  // A locked ECU refuses the write and keeps the old words.
  if (locked()) return false;
  cnf = words;
  return true;
}

bool SimEcu::writeCnf2(const std::array<std::int16_t, usb::kCnf2Words>& words) {
  if (locked() || !hasCnf2) return false;
  cnf2 = words;
  return true;
}

bool SimEcu::writeMap(const MapPage& page) {
  if (locked()) return false;
  // Writes to the page currently selected in the lock word, not to page 0.
  maps[static_cast<std::size_t>(mapPage())] = page;
  return true;
}

std::array<std::int16_t, usb::kCnf2Words> SimEcu::readCnf2() const {
  // An ECU without CNF2 reads back all zeros, whatever was stored.
  return hasCnf2 ? cnf2 : std::array<std::int16_t, usb::kCnf2Words>{};
}

// Every frame is logged. The result is true only for the send-map frame, which tells the caller to
// push the map.
bool SimEcu::receiveFrame(const Frame& frame, plat::Ms now) {
  frames.push_back(frame);
  // In the boot loader every frame goes to it, and application commands are ignored.
  if (bootLoader_) {
    bootFrames.push_back(frame);
    switch (bootLoader.takeFrame(frame, flash(), now)) {
      case SimBootLoader::Effect::StartApplication:
        leaveBootLoader();
        break;
      case SimBootLoader::Effect::PowerLoss:
        powerCycle(now, powerOffTime);
        break;
      case SimBootLoader::Effect::None:
        break;
    }
    return false;
  }
  // Accepted only when a challenge is outstanding (nonzero) and the handshake arrives within
  // handshakeWindow of its request.
  if (takesHandshake(frame, now)) {
    bootFrames.push_back(frame);
    enterBootLoader();
    return false;
  }
  switch (frame[0]) {
    case kFrameFuelToggle: {
      // Gas turns to petrol; any other mode turns to gas.
      const int mode = fuelMode() == kFuelModeGas ? kFuelModePetrol : kFuelModeGas;
      vid[kVidStatusWord] = static_cast<std::int16_t>((vid[kVidStatusWord] & ~(0x7 << 1)) | (mode << 1));
      return false;
    }
    case kFrameSendMap:
      return true;
    case kFrameClearErrors:
      vid[kVidStoredErrorsLow] = 0;
      vid[kVidStoredErrorsHigh] = 0;
      return false;
    case kFrameChallengeRequest:
      challenge_ = challenges.take();
      challengeAt_ = now;
      // The next challengeFrames live reads show the challenge check bytes instead of the engine
      // words.
      identityFramesLeft_ = challengeFrames;
      return false;
    case kFrameConfigurationKey:
      // The key is bytes 1-2, big-endian. A wrong key leaves the lock as it was: it never locks.
      if (((frame[1] << 8) | frame[2]) == configurationKey) setLocked(false);
      return false;
    case kFrameSelectMapPage:
      setMapPage(frame[1]);
      return false;
    case kFrameDiagnosisReset:
      // What the ECU resets is its own choice; this one restarts its pulse counter.
      engine.setPulseCount(0);
      vid[kVidDiagnosisCounterLow] = 0;
      vid[kVidDiagnosisCounterHigh] = 0;
      return false;
    case kFrameStartCalibrationWizard:
    case kFrameStartMapCalibration:
      autoCalibration.start(frame[0] == kFrameStartMapCalibration, now);
      return false;
    case kFrameEndCalibrationWizard:
      autoCalibration.end(now);
      return false;
    default:
      return false;  // log and injector commands: recorded only
  }
}

bool SimEcu::takesHandshake(const Frame& frame, plat::Ms now) const {
  return !refuseHandshake && challenge_ != 0 && now - challengeAt_ <= handshakeWindow &&
         frame == boot::HandshakeFrame(challenge_);
}

int SimEcu::bootPlatformNumber() const {
  // An explicit bootPlatform wins; otherwise the low byte of the platform word is used.
  return bootPlatform.value_or(static_cast<std::uint16_t>(vid2[kVid2PlatformNumber]) & 0xFF);
}

SimFlash& SimEcu::flash() {
  const int platform = bootPlatformNumber();
  // A changed platform number replaces the flash with a fresh one for that platform's layout,
  // discarding what was programmed.
  if (flashPlatform_ != platform) {
    const SimPlatform& layout = SimPlatformOf(platform);
    flash_ = SimFlash(layout.appStart, layout.appEnd);
    flashPlatform_ = platform;
  }
  return flash_;
}

bool SimEcu::canStartApplication() {
  return flash().intact() || bootLoader.faults.startIncompleteImage;
}

void SimEcu::enterBootLoader() {
  bootLoader_ = true;
  identityFramesLeft_ = 0;
  // Clearing the challenge means a new challenge request is needed before the next handshake is
  // taken.
  challenge_ = 0;
  bootLoader.start(bootPlatformNumber());
}

void SimEcu::leaveBootLoader() {
  bootLoader_ = false;
  identityFramesLeft_ = 0;
  challenge_ = 0;
  // The firmware version is the image's first word: a programmed image brings its own.
  if (flash().everErased())
    setFirmwareVersion(static_cast<std::uint16_t>(*flash_.word(flash_.firstWordAddress())));
}

void SimEcu::powerCycle(plat::Ms now, plat::Ms offFor) {
  // Only the off time is noted here; service() decides at the end of it where the ECU restarts.
  offUntil_ = now + offFor;
  bootLoader_ = false;
  identityFramesLeft_ = 0;
  challenge_ = 0;
}

void SimEcu::service(plat::Ms now) {
  // Nothing happens until the off time has passed; the restart then happens once, because
  // offUntil_ is cleared.
  if (!offUntil_ || now < *offUntil_) return;
  offUntil_.reset();
  if (canStartApplication())
    leaveBootLoader();
  else
    enterBootLoader();
}

std::vector<std::uint8_t> SimEcu::answerBlock(const std::vector<std::uint8_t>& block, plat::Ms now,
                                              UnansweredFiller filler) {
  // While in the boot loader, an armed garbled block replaces the whole answer and no frame is
  // acted on.
  if (bootLoader_ && garbledBlocks.take()) return GarbledBlocks::answer(block.size());
  std::vector<std::uint8_t> answer(block.size());
  // Only whole frames are handled; trailing bytes short of a frame stay 0 in the answer.
  for (std::size_t at = 0; at + usb::kFrameSize <= block.size(); at += usb::kFrameSize) {
    Frame frame;
    std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(at), usb::kFrameSize, frame.begin());
    std::optional<BootAnswer> reply;
    if (bootLoader_) {  // once off (a power loss inside the block), nobody answers the rest
      bootFrames.push_back(frame);
      const auto effect =
          bootLoader.takeBlockFrame(frame, static_cast<int>(at / usb::kFrameSize), flash(), reply);
      if (effect == SimBootLoader::Effect::StartApplication) leaveBootLoader();
      if (effect == SimBootLoader::Effect::PowerLoss) powerCycle(now, powerOffTime);
    }
    // A frame without an answer (silent, powered off, or not in the boot loader) gets zeros, 0xFF
    // bytes, or a copy of itself, depending on filler.
    if (!reply) {
      reply.emplace();
      if (filler == UnansweredFiller::Ones) reply->fill(0xFF);
      if (filler == UnansweredFiller::Echo) std::copy(frame.begin(), frame.end(), reply->begin());
    }
    std::copy(reply->begin(), reply->end(), answer.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return answer;
}

std::array<std::uint8_t, usb::kLiveFrameSize> SimEcu::liveFrame(plat::Ms now) {
  std::array<std::uint8_t, usb::kLiveFrameSize> frame{};
  // A live frame is one of three kinds: boot-loader identity bytes, challenge check bytes with
  // zero answer bytes, or the engine's words.
  if (bootLoader_) {
    const auto identity = bootLoader.identityBytes(now);
    std::copy(identity.begin(), identity.end(), frame.begin());
  } else if (identityFramesLeft_ > 0) {
    --identityFramesLeft_;
    const auto check = boot::IdentityCheckBytes(challenge_);  // the answer bytes stay 0
    std::copy(check.begin(), check.end(), frame.begin() + 8);
  } else {
    // The engine goes first and the calibration second, so a running calibration overwrites the
    // engine's values in the words it reports.
    engine.apply(now, vid, vid2);
    autoCalibration.advance(now, vid, vid2,
                            cnf);  // a calibrating ECU reports its run over the engine's words
    putWords(frame.data(), vid);
  }
  return frame;
}

std::array<std::uint8_t, usb::kVid2FrameSize> SimEcu::vid2Frame(plat::Ms now) {
  std::array<std::uint8_t, usb::kVid2FrameSize> frame{};
  // In the boot loader the VID2 frame is all zeros, and the engine is not advanced.
  if (bootLoader_) return frame;
  engine.apply(now, vid, vid2);
  putWords(frame.data(), vid2);
  return frame;
}

}  // namespace sim
