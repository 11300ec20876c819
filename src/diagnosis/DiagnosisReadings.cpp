/*
 * Turns live words into shown values: the odometer from four words, the injection type text, and
 * the unit and offset that carry each injector pair.
 */
#include "diagnosis/DiagnosisReadings.h"

namespace diag {

double Odometer(std::span<const std::int16_t, 4> words) {
  std::uint64_t value = 0;
  // The loop runs from the highest word down, so word 0 ends in the low 16 bits. Each word is
  // taken unsigned.
  for (int i = 3; i >= 0; --i) value = (value << 16) | std::uint16_t(words[std::size_t(i)]);
  return double(value) * 0.000001;
}

std::optional<const char*> InjectionTypeText(std::uint32_t firmwareVersion, std::uint16_t statusWord) {
  if (firmwareVersion < kFirstFirmwareWithInjectionType) return " ";
  switch (statusWord >> 14) {
    case 0:
      return "SEC.";
    case 1:
      return "S.S.";
    case 2:
      return "F.G.";
    default:
      return std::nullopt;
  }
}

InjectorPairSource PairSource(int pair, int totalCylinders, int unit1Cylinders) {
  switch (pair) {
    case 0:
    case 1:
      return {1, pair};
    case 2:
      if (totalCylinders <= 4) return {};
      // With five or more cylinders in all, a unit 1 with more than four reads the pair as its
      // third; otherwise it is unit 2's first.
      return unit1Cylinders > 4 ? InjectorPairSource{1, 2} : InjectorPairSource{2, 0};
    case 3:
      if (totalCylinders <= 6) return {};
      if (unit1Cylinders > 6) return {1, 3};
      return unit1Cylinders >= 5 ? InjectorPairSource{2, 0} : InjectorPairSource{2, 1};
    default:
      return {};
  }
}

}  // namespace diag
