#pragma once
// The gas injector presets: the drive timing each injector type puts into CNF 5-10. Row 0, the
// custom definition, holds the defaults a custom injector starts from.

#include <array>
#include <cstdint>

struct InjectorPreset {
  std::int16_t poweredDelay;       // µs, kCnfInjectorPoweredDelay
  std::int16_t minimumOn;          // µs
  std::uint16_t fullPower;         // µs
  std::uint16_t maximumOn;         // µs
  std::int16_t voltagePercent;     // %
  std::int16_t voltageComplement;  // 100 - voltagePercent
};

inline constexpr std::array<InjectorPreset, 9> kInjectorPresets{{
    {200, 200, 5200, 30000, 36, 64},  // custom definition
    {200, 200, 4000, 30000, 44, 56},  // Rail
    {200, 200, 3500, 30000, 42, 58},  // Matrix X-JET544
    {200, 200, 3000, 30000, 34, 66},  // Matrix HD.344.70
    {200, 200, 4000, 30000, 42, 58},  // Valtek Type 30 (Red)
    {200, 200, 2800, 30000, 40, 60},  // Valtek Type 34 (Fast)
    {200, 200, 2800, 30000, 34, 66},  // Keihin
    {200, 200, 2600, 30000, 34, 66},  // Lyon
    {200, 200, 3600, 30000, 36, 64},  // AT-14 ECO
}};

// The preset of an injector type, row 0 for a type outside the table.
inline const InjectorPreset& InjectorPresetOf(int type) {
  return kInjectorPresets[type >= 0 && type < static_cast<int>(kInjectorPresets.size()) ? type : 0];
}
