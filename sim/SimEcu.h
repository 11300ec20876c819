#pragma once
// One simulated ECU behind a channel of the simulated interface device: its live groups, its
// configuration blocks and map pages, its lock, the command frames it takes, and its boot loader.
//
// A SimEcu is plain state with the ECU's own behaviour; it is not thread-safe by itself. Inside a
// SimInterface it is reached only under the interface's lock (SimInterface::withEcu).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "link/LiveWords.h"
#include "link/usb/UsbRequests.h"
#include "platform/Clock.h"
#include "sim/ChallengeSequence.h"
#include "sim/GarbledBlocks.h"
#include "sim/SimAutoCalibration.h"
#include "sim/SimBootLoader.h"
#include "sim/SimEngine.h"
#include "sim/SimFlash.h"

namespace sim {

using Frame = std::array<std::uint8_t, usb::kEcuFrameSize>;
using MapPage = std::array<std::uint8_t, usb::kMapSize>;

// What the interface puts in a frame block's answer for a frame that the boot loader left
// unanswered (it was silent, or off its channel): nothing says what a real interface does.
enum class UnansweredFiller { Zeros, Ones, Echo };  // 0x00 bytes, 0xFF bytes, the frame sent

// The words of the live groups are the link's (link/LiveWords.h): both ends index the same frames.

inline constexpr int kFuelModePetrol = 1;
inline constexpr int kFuelModeGas = 2;
inline constexpr int kMapPages = 32;  // the lock word has five page bits

// Command frame codes the ECU acts on (byte 0). Every frame is also recorded.
inline constexpr std::uint8_t kFrameFuelToggle = 0x00;
inline constexpr std::uint8_t kFrameSendMap = 0x01;
inline constexpr std::uint8_t kFrameClearErrors = 0x02;
inline constexpr std::uint8_t kFrameDiagnosisReset = 0x0B;  // restarts the pulse counter
inline constexpr std::uint8_t kFrameChallengeRequest = 0x0C;
inline constexpr std::uint8_t kFrameConfigurationKey = 0x15;
inline constexpr std::uint8_t kFrameSelectMapPage = 0x9A;

class SimEcu {
 public:
  // A plausible ECU on line: firmware 0x379, platform 0x16, four cylinders on gas at 850 rpm,
  // unlocked, map page 0, a non-blank configuration and a configuration key of 0x1234.
  SimEcu();

  // --- live data
  std::array<std::int16_t, usb::kVidWords> vid{};
  std::array<std::int16_t, usb::kVid2Words> vid2{};

  void setFirmwareVersion(std::uint16_t version) {
    vid[kVidFirmwareVersion] = static_cast<std::int16_t>(version);
  }
  std::uint16_t firmwareVersion() const { return static_cast<std::uint16_t>(vid[kVidFirmwareVersion]); }
  void setPlatform(std::uint16_t platform) {
    vid2[kVid2PlatformNumber] = static_cast<std::int16_t>(platform);
  }
  void setSerialNumber(std::uint32_t serial);
  std::uint32_t serialNumber() const;
  void setEngineSpeed(std::int16_t rpm) { vid[kVidEngineSpeed] = rpm; }
  int fuelMode() const { return (vid[kVidStatusWord] >> 1) & 0x7; }
  // Waveforms and a running engine; stopped and without waveforms unless asked for.
  SimEngine engine;

  // --- configuration, held in the ECU
  std::array<std::int16_t, usb::kCnfWords> cnf{};
  std::array<std::int16_t, usb::kCnf2Words> cnf2{};
  bool hasCnf2 = true;  // firmware up to 0x187 has no second block; its reads give zeros
  std::array<MapPage, kMapPages> maps{};
  std::vector<std::uint8_t> analysisBlock = std::vector<std::uint8_t>(usb::kAnalysisBlockSize);
  std::uint32_t clock = 0;  // seconds since 1970, as last set by the host

  // The configuration lock: a locked ECU keeps its configuration and map whatever is written,
  // until the configuration-key frame brings its key.
  std::uint16_t configurationKey = 0x1234;
  void setLocked(bool locked);
  bool locked() const { return vid2[kVid2LockWord] & 0x1; }
  void setMapPage(int page);
  int mapPage() const { return (vid2[kVid2LockWord] >> 2) & 0x1F; }

  // What a write from the interface does; false when the ECU refused it (locked).
  bool writeCnf(const std::array<std::int16_t, usb::kCnfWords>& words);
  bool writeCnf2(const std::array<std::int16_t, usb::kCnf2Words>& words);
  bool writeMap(const MapPage& page);                          // into the current map page
  std::array<std::int16_t, usb::kCnf2Words> readCnf2() const;  // zeros without a second block

  // --- command frames
  std::vector<Frame> frames;  // every frame received, in order
  // Its own auto-calibration, started and ended by frames 0x10, 0x12 and 0x11.
  SimAutoCalibration autoCalibration;
  // Acts on one frame. Returns true when the ECU was asked to send its current map page to the
  // interface (the interface then refreshes its copy).
  bool receiveFrame(const Frame& frame, plat::Ms now);

  // --- challenge, boot loader, flash and power
  // A challenge request (frame 0x0C) takes the next challenge of `challenges` and answers it in
  // this many live reads with identity frames; then live data again. A handshake for the last
  // challenge within `handshakeWindow` of its request starts the boot loader, unless refused.
  ChallengeSequence challenges;
  int challengeFrames = 3;
  plat::Ms handshakeWindow{10000};
  bool refuseHandshake = false;
  // The platform of the boot loader and of its flash layout; unset, the platform the ECU reports.
  std::optional<int> bootPlatform;
  SimBootLoader bootLoader;
  plat::Ms powerOffTime{500};     // how long a power loss keeps the ECU off its channel
  std::vector<Frame> bootFrames;  // every frame the boot loader received, single or in blocks
  GarbledBlocks garbledBlocks;    // blocks that arrive garbled (not acted on)

  int bootPlatformNumber() const;
  // The application region of the boot platform; laid out again when that platform changes.
  SimFlash& flash();
  // Whether the image may be started: intact, or the boot loader is told to start it anyway.
  bool canStartApplication();
  void enterBootLoader();
  // Starts the application at once; after a programming it reports the image's firmware version.
  void leaveBootLoader();
  bool inBootLoader() const { return bootLoader_; }
  // The application's last challenge; 0 before a request and while the boot loader runs.
  std::uint32_t lastChallenge() const { return challenge_; }

  // Off its channel for `offFor`, then back in its application when the image may be started,
  // else in its boot loader. service() brings it back once the time has come.
  void powerCycle(plat::Ms now, plat::Ms offFor);
  bool present() const { return !offUntil_; }
  void service(plat::Ms now);

  // The answer of a frame block sent to this ECU's boot loader: 8 bytes per frame, `filler`'s where
  // the boot loader gave none.
  std::vector<std::uint8_t> answerBlock(const std::vector<std::uint8_t>& frames, plat::Ms now,
                                        UnansweredFiller filler = UnansweredFiller::Zeros);

  // --- wire answers
  // The live frame: VID little-endian, or an identity frame while the boot loader runs or a
  // challenge is being answered.
  std::array<std::uint8_t, usb::kLiveFrameSize> liveFrame(plat::Ms now);
  std::array<std::uint8_t, usb::kVid2FrameSize> vid2Frame(plat::Ms now);  // zeros in the boot loader

 private:
  bool takesHandshake(const Frame& frame, plat::Ms now) const;

  bool bootLoader_ = false;
  std::uint32_t challenge_ = 0;
  plat::Ms challengeAt_{0};
  int identityFramesLeft_ = 0;
  SimFlash flash_;
  std::optional<int> flashPlatform_;
  std::optional<plat::Ms> offUntil_;
};

}  // namespace sim
