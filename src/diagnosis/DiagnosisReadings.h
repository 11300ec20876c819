#pragma once
// How the internal diagnosis window turns the ECU's live words into the values it shows, and which
// unit and words carry each pair of gas injectors.

#include <cstdint>
#include <optional>
#include <span>

namespace diag {

// A voltage or current word: signed thousandths.
constexpr double Milli(std::int16_t word) {
  return word / 1000.0;
}

// The pulse counter: the low half in one word, the high half in the next, as a signed 32-bit value.
constexpr std::int32_t PulseCount(std::int16_t low, std::int16_t high) {
  return std::int32_t(std::uint32_t(std::uint16_t(low)) | (std::uint32_t(std::uint16_t(high)) << 16));
}

// The odometer: four words, the lowest first, unsigned, in millionths.
double Odometer(std::span<const std::int16_t, 4> words);

// One gas injector's reading from the word it shares with its pair: the first injector in the high
// byte, the second in the low byte, each byte in steps of 0.2.
constexpr double InjectorReading(std::int16_t word, bool firstOfPair) {
  const unsigned bits = std::uint16_t(word);
  return (firstOfPair ? bits >> 8 : bits & 0xFF) * 0.2;
}

// The injection type text from unit 1's firmware version and status word (bits 14-15): one blank
// before firmware 0x151; nothing for the value 3, which leaves the text as it was.
std::optional<const char*> InjectionTypeText(std::uint32_t firmwareVersion, std::uint16_t statusWord);
constexpr std::uint32_t kFirstFirmwareWithInjectionType = 0x151;

// Where a pair of gas injectors (0: injectors 1/2, 1: 3/4, 2: 5/6, 3: 7/8) is read: unit 1 or 2, and
// its place within the four words of each column (Off from word 52, On from 56, Liberation from 60).
// Unit 0: the pair does not exist and its read-outs are empty.
struct InjectorPairSource {
  int unit = 0;
  int offset = 0;
  friend bool operator==(const InjectorPairSource&, const InjectorPairSource&) = default;
};
InjectorPairSource PairSource(int pair, int totalCylinders, int unit1Cylinders);

}  // namespace diag
