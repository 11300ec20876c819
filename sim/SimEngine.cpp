/*
 * Evaluates waveforms that drive chosen live words, and integrates a running engine's pulse
 * counter and fuel odometer between frames, writing both into the VID and VID2 word arrays.
 * start() seeds plausible diagnosis words and picks the counters up from what the words already
 * hold. apply() runs as a frame is served: it first writes every waveform word, then calls
 * advance() to integrate over the time since the previous apply, and writes the counters back.
 * Each waveform's time counts from the first apply after it was set, and that start is held in its
 * Timed entry.
 */
#include "sim/SimEngine.h"

#include <cmath>
#include <numbers>

#include "link/LiveWords.h"

namespace sim {

namespace {

// Rounds to the nearest integer and keeps only its low 16 bits, so values beyond the int16 range
// wrap instead of saturating: 40000 becomes 40000 - 65536 = -25536, and -1.4 rounds to -1.
std::int16_t Wrap(double value) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::int64_t>(std::llround(value)) & 0xFFFF));
}

// Spreads a 64-bit value over four consecutive words, least significant word first; start() reads
// the odometer back in the same order.
void PutU64(SimEngine::Vid2Words& vid2, int first, std::uint64_t value) {
  for (int i = 0; i < 4; ++i)
    vid2[std::size_t(first + i)] = static_cast<std::int16_t>((value >> (16 * i)) & 0xFFFF);
}

// Injection type in status bits 14-15: sequential.
constexpr std::uint16_t kInjectionTypeMask = 0xC000;
// Litres per hour at 1000 rpm, for the consumption words.
constexpr double kLitresPerHourPer1000Rpm = 1.5;

}  // namespace

// Phase is the fraction of the current period, from 0 to just under 1: with a 1000 ms period, 2250
// ms elapsed gives 250 / 1000 = 0.25, where base 100 and amplitude 40 give 110 for a ramp, 140 for
// a sine and 140 for a square, which is high in the first half of each period.
std::int16_t Waveform::at(plat::Ms elapsed) const {
  // A period of zero or less counts as 1 ms, so fmod never divides by zero.
  const double period_ = std::max<double>(double(period.count()), 1.0);
  const double phase = std::fmod(double(elapsed.count()), period_) / period_;
  switch (shape) {
    case Shape::Constant:
      return Wrap(base);
    case Shape::Ramp:
      return Wrap(base + amplitude * phase);
    case Shape::Sine:
      return Wrap(base + amplitude * std::sin(2 * std::numbers::pi * phase));
    case Shape::Square:
      return Wrap(base + (phase < 0.5 ? amplitude : 0));
  }
  // Reached only for a shape value outside the enumerators.
  return Wrap(base);
}

// Setting a wave replaces any earlier one on that word and clears its start time, so the waveform
// restarts at phase 0 on the next apply.
void SimEngine::setVidWave(int word, const Waveform& wave) {
  if (word >= 0 && word < int(usb::kVidWords)) vidWaves_[word] = {wave, std::nullopt};
}

void SimEngine::setVid2Wave(int word, const Waveform& wave) {
  if (word >= 0 && word < int(usb::kVid2Words)) vid2Waves_[word] = {wave, std::nullopt};
}

void SimEngine::clearWaves() {
  vidWaves_.clear();
  vid2Waves_.clear();
}

void SimEngine::start(VidWords& vid, Vid2Words& vid2) {
  // Sensor voltages and supplies, in millivolts and milliamperes.
  vid[kVidMapSensorVoltage] = 1350;
  vid[kVidLambda2Voltage] = 450;
  vid[kVidLambda1Voltage] = 520;
  vid[kVidMapSensorReading] = 2100;
  vid[kVidTemperatureInput1] = 1800;
  vid[kVidManometerInput] = 2500;
  vid[kVidTemperatureInput2] = 1650;
  vid[kVidInjectorSupplyVoltage] = 13800;
  vid[kVidInjectorSupplyCurrent] = 2400;
  vid[kVidValveVoltage] = 13700;
  vid[kVidValveCurrent] = 900;
  vid[kVidCoreTemperature] = 41;
  // Off, On and Liberation of each injector pair: high byte the first injector.
  for (int pair = 0; pair < 4; ++pair) {
    vid[std::size_t(kVidInjectorVoltageOff + pair)] = static_cast<std::int16_t>(0x3C3B);
    vid[std::size_t(kVidInjectorVoltageOn + pair)] = static_cast<std::int16_t>(0x1413);
    vid[std::size_t(kVidInjectorVoltageLiberation + pair)] = static_cast<std::int16_t>(0x2827);
  }
  // Clears only status bits 14-15, which leaves the injection type at sequential as its constant
  // describes, and keeps the fuel mode and every other bit.
  vid[kVidStatusWord] = static_cast<std::int16_t>(std::uint16_t(vid[kVidStatusWord]) & ~kInjectionTypeMask);
  // Angles (high byte, 720/256 degrees) and times (low byte, 0.1 ms) of each cylinder's pulses.
  for (int cylinder = 0; cylinder < 4; ++cylinder) {
    // Pulse angles step by 0x40 in the high byte, from 0x20 for cylinder 0 to 0xE0 for cylinder 3;
    // pulses 1 and 2 lie 8 and 16 steps later, with shorter times.
    const int angle = 0x20 + 0x40 * cylinder;
    vid2[std::size_t(kVid2PetrolAnglesPulse0 + cylinder)] = static_cast<std::int16_t>((angle << 8) | 32);
    vid2[std::size_t(kVid2PetrolAnglesPulse1 + cylinder)] =
        static_cast<std::int16_t>(((angle + 8) << 8) | 12);
    vid2[std::size_t(kVid2PetrolAnglesPulse2 + cylinder)] =
        static_cast<std::int16_t>(((angle + 16) << 8) | 5);
  }
  for (const int gas :
       {kVid2GasAngleInjector1, kVid2GasAngleInjector2, kVid2GasAngleInjector3, kVid2GasAngleInjector4})
    vid2[std::size_t(gas)] = static_cast<std::int16_t>((0x30 << 8) | 45);
  running_ = true;
  // Clearing last_ makes the next advance() take its clock as the new start, so time spent stopped
  // is never integrated.
  last_.reset();
  // The counters resume from whatever the words hold, so values a test wrote before start() carry
  // on from there.
  pulses_ = std::uint32_t(std::uint16_t(vid[kVidDiagnosisCounterLow])) |
            (std::uint32_t(std::uint16_t(vid[kVidDiagnosisCounterHigh])) << 16);
  std::uint64_t odometer = 0;
  // The word at kVid2ConsumptionCounter + 3 is the most significant; it is shifted in first, the
  // reverse of the order PutU64 writes.
  for (int i = 3; i >= 0; --i)
    odometer = (odometer << 16) | std::uint16_t(vid2[std::size_t(kVid2ConsumptionCounter + i)]);
  odometerMicrolitres_ = double(odometer);
}

// The first call after start() only records the clock; later calls integrate pulses and
// microlitres over the time since the previous call.
void SimEngine::advance(plat::Ms now, const VidWords& vid) {
  if (!running_) return;
  if (!last_) {
    started_ = now;
    last_ = now;
  }
  // A clock that has not moved forward adds nothing and leaves last_ where it was.
  if (now <= *last_) return;
  const double seconds = double((now - *last_).count()) / 1000.0;
  last_ = now;
  // A negative engine speed counts as 0 rpm, and a cylinder count of 0 counts as 1.
  const double rpm = std::max<double>(vid[kVidEngineSpeed], 0);
  const int cylinders = std::max(CylinderCount(std::uint16_t(vid[kVidStatusWord])), 1);
  // Four strokes: each cylinder injects once every two turns.
  pulses_ += (rpm / 120.0 * cylinders + extraPulsesPerSecond) * seconds;
  // Wraps like the two 16-bit counter words together, so the uint32 conversion in apply() stays in
  // range.
  pulses_ = std::fmod(pulses_, 4294967296.0);
  // At 1000 rpm, 1.5 L/h is 1.5e6 / 3600 ≈ 416.7 microlitres per second.
  odometerMicrolitres_ += rpm / 1000.0 * kLitresPerHourPer1000Rpm / 3600.0 * 1e6 * seconds;
}

// Waveforms are written even while the engine is stopped; on a running engine the counters are
// written after them, so they overwrite any wave set on a counter word.
void SimEngine::apply(plat::Ms now, VidWords& vid, Vid2Words& vid2) {
  for (auto& [word, timed] : vidWaves_) {
    if (!timed.since) timed.since = now;
    vid[std::size_t(word)] = timed.wave.at(now - *timed.since);
  }
  for (auto& [word, timed] : vid2Waves_) {
    if (!timed.since) timed.since = now;
    vid2[std::size_t(word)] = timed.wave.at(now - *timed.since);
  }
  if (!running_) return;
  advance(now, vid);
  const auto count = std::uint32_t(pulses_);
  vid[kVidDiagnosisCounterLow] = static_cast<std::int16_t>(count & 0xFFFF);
  vid[kVidDiagnosisCounterHigh] = static_cast<std::int16_t>(count >> 16);
  PutU64(vid2, kVid2ConsumptionCounter, std::uint64_t(odometerMicrolitres_));
  const double rpm = std::max<double>(vid[kVidEngineSpeed], 0);
  // At 1000 rpm this gives 1.5 * 1000 / 60 = 25.
  vid2[kVid2AverageConsumption] =
      static_cast<std::int16_t>(rpm / 1000.0 * kLitresPerHourPer1000Rpm * 1000 / 60);
  // Whole hours since the first apply after start(); only the word for the current fuel mode is
  // written, so the other keeps its last value.
  const auto hours = static_cast<std::int16_t>((now - started_).count() / 3600000);
  const bool onGas = FuelMode(std::uint16_t(vid[kVidStatusWord])) == kFuelModeGas;
  vid2[onGas ? kVid2RunningTimeGas : kVid2RunningTimePetrol] = hours;
}

}  // namespace sim
