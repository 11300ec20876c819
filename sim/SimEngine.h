#pragma once
// The engine behind a simulated ECU: waveforms that move chosen live words with the simulator's
// clock, and a running engine whose counters advance (the injection pulse counter, the odometer,
// consumption and running hours). Words are evaluated when a live or `VID2` frame is served.
//
// Off by default: with no waveform set and the engine stopped, the ECU's words stay exactly as a
// test wrote them.

#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "link/usb/UsbRequests.h"
#include "platform/Clock.h"

namespace sim {

// One word's course over time: its value at `base`, moved by `amplitude` once per `period`.
struct Waveform {
  enum class Shape { Constant, Ramp, Sine, Square };
  Shape shape = Shape::Constant;
  double base = 0;
  double amplitude = 0;  // ramp: the rise over one period; sine: the peak; square: the high step
  plat::Ms period{1000};

  // The word at `elapsed` since the waveform was set, wrapped into 16 bits.
  std::int16_t at(plat::Ms elapsed) const;
};

class SimEngine {
 public:
  using VidWords = std::array<std::int16_t, usb::kVidWords>;
  using Vid2Words = std::array<std::int16_t, usb::kVid2Words>;

  // Words follow their waveform from the next frame on; a word outside its group is ignored.
  void setVidWave(int word, const Waveform& wave);
  void setVid2Wave(int word, const Waveform& wave);
  void clearWaves();

  // Starts the engine: plausible diagnosis words (sensor voltages, supplies, core temperature,
  // injector readings, injection type, angles) written once, and the counters advancing from the
  // next frame on with the engine speed word.
  void start(VidWords& vid, Vid2Words& vid2);
  void stop() { running_ = false; }
  bool running() const { return running_; }

  // The pulse counter as it stands now, and where it continues from (the diagnosis reset sets 0).
  std::uint32_t pulseCount() const { return std::uint32_t(pulses_); }
  void setPulseCount(std::uint32_t count) { pulses_ = count; }
  // Pulses per second on top of what the engine speed gives; for tests that need a fast counter.
  double extraPulsesPerSecond = 0;

  // Brings the words up to `now`: waveforms first, then the counters of a running engine.
  void apply(plat::Ms now, VidWords& vid, Vid2Words& vid2);

 private:
  struct Timed {
    Waveform wave;
    std::optional<plat::Ms> since;  // the first frame served after it was set
  };
  // Counters integrate their rate between applies.
  void advance(plat::Ms now, const VidWords& vid);

  std::map<int, Timed> vidWaves_;
  std::map<int, Timed> vid2Waves_;
  bool running_ = false;
  std::optional<plat::Ms> last_;  // the clock of the last frame since the start
  plat::Ms started_{0};
  double pulses_ = 0;
  double odometerMicrolitres_ = 0;
};

}  // namespace sim
