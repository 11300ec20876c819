#pragma once
// The boot loader of a simulated ECU. It answers through its answer register, which every live read
// shows in bytes 0-7 of an identity frame together with its own challenge:
//   - the identification handshake for its challenge: its platform's boot signature;
//   - the erase frame: erases the flash, then the erase answer (after `eraseTime`);
//   - the leave frame: starts the application when the image is intact;
//   - the challenge request: a fresh challenge, nothing else;
//   - any other frame is a record (sim/BootImage.h): programs its word, or answers the refusal.
// Frame blocks go through the same steps frame by frame, one answer each, in the block's answer.
//
// The fault switches make it refuse, stay silent, answer wrongly or late, and lose power half-way.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/Clock.h"
#include "sim/BootImage.h"
#include "sim/ChallengeSequence.h"
#include "sim/SimFlash.h"

namespace sim {

struct BootFaults {
  // Frames are recorded and change nothing: the answer register keeps its value.
  bool silent = false;

  // Answers wrongly to one frame, without acting on it: to the erase, or to the record of word
  // `record` (0 = the region's first word), for the first `times` sends (-1: every one). The wrong
  // answer is the same each time unless `varying`.
  struct WrongAnswer {
    bool erase = false;
    int record = 0;
    int times = -1;
    bool varying = false;
    int given = 0;  // wrong answers given so far
  };
  std::optional<WrongAnswer> wrongAnswer;

  // The answer register takes a frame's answer only after this many further live reads.
  int answerLatencyReads = 0;

  // What the identification handshake gets instead of the platform's own signature.
  enum class Signature { Own, Unknown, EntryZero };
  Signature signature = Signature::Own;

  // The erase is done, but the erase answer never comes.
  bool eraseNeverConfirmed = false;

  // Power is lost once (the switch then goes back to None), right after the erase, after programming record
  // `record`, or after taking `blockFrames` frames of the next frame block. The ECU is off for its power-off
  // time.
  enum class PowerLoss { None, AfterErase, AfterRecord, InsideBlock };
  PowerLoss powerLoss = PowerLoss::None;
  int powerLossRecord = 0;
  int powerLossBlockFrames = 0;

  // The leave frame starts the application even from an incomplete image.
  bool startIncompleteImage = false;
  // The leave frame is refused even with an intact image: the boot loader keeps running.
  bool refuseLeave = false;
};

// A signature that no platform of the table has.
inline constexpr std::array<std::uint8_t, 8> kUnknownBootSignature = {0x00, 0x11, 0x22, 0x33,
                                                                      0x44, 0x55, 0x66, 0x77};

class SimBootLoader {
 public:
  BootFaults faults;
  ChallengeSequence challenges{0x00B007C4};
  plat::Ms eraseTime{0};  // from the erase frame to the erase answer

  // Starts on `platform` (0-255): a fresh challenge, and its signature in the answer register.
  void start(int platform);

  // What a frame did to the device besides the answer.
  enum class Effect { None, StartApplication, PowerLoss };
  // A single frame (command frame request): its answer goes to the register.
  Effect takeFrame(const BootFrame& frame, SimFlash& flash, plat::Ms now);
  // One frame of a block: its answer comes back directly, or nothing when the boot loader gave none;
  // `frameInBlock` counts from 0.
  Effect takeBlockFrame(const BootFrame& frame, int frameInBlock, SimFlash& flash,
                        std::optional<BootAnswer>& answer);

  // The identity frame's first 16 bytes for the live read at `now`.
  std::array<std::uint8_t, 16> identityBytes(plat::Ms now);

  std::uint32_t challenge() const { return challenge_; }
  BootAnswer answerRegister() const { return register_; }

 private:
  struct Pending {
    BootAnswer answer;
    int readsLeft;
    plat::Ms due;
  };
  struct Outcome {
    std::optional<BootAnswer> answer;  // nothing: no new answer
    Effect effect = Effect::None;
  };

  Outcome act(const BootFrame& frame, SimFlash& flash);
  std::optional<BootAnswer> wrongAnswerFor(const BootFrame& frame, const SimFlash& flash);
  BootAnswer signature() const;

  int platform_ = 0;
  std::uint32_t challenge_ = 0;
  BootAnswer register_{};
  std::deque<Pending> pending_;
};

}  // namespace sim
