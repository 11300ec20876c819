#pragma once
// The dashboard's rules that need no widget: how the status word reads, which live words feed
// which cylinder row, how the injector bits of two ECU units merge, the lambda group's layout by
// sensor type, the front-switch picture by fuel mode and gas level, the petrol bar colour, the
// gas-pressure limits and the steps of the correction and added-time panels.

#include <array>
#include <cstdint>
#include <optional>

#include "link/LiveWords.h"
#include "platform/qt/Graphics.h"

namespace dash {

// --- status word of an ECU unit: how the live words read (link/LiveWords.h)

using ::CylinderCount;
using ::ErrorSet;
using ::FuelMode;
using ::kFuelModeGas;
using ::kFuelModePetrol;
using ::kFuelModePetrolWithLevel;
using ::WithCylinderCount;

// --- cylinder injector panel

constexpr int kCylinderRows = 8;
constexpr int kInjectorFlags = 10;  // bits 8 and 9 are kept but have no row

// The injector states the ECUs report, one entry per cylinder.
struct InjectorStates {
  std::array<bool, kInjectorFlags> gasCut{};
  std::array<bool, kInjectorFlags> petrolOn{};
};

// Unit 1's cut and petrol bits, masked to its cylinders when it has 4 or 6, with unit 2's bits
// (when it has cylinders) shifted in after unit 1's: a 16-bit word, so bits pushed past bit 15
// are lost.
InjectorStates MergeInjectorBits(std::uint16_t gasCut1, std::uint16_t petrol1, std::uint16_t gasCut2,
                                 std::uint16_t petrol2, int cylinders1, int cylinders2);

// Where a row's two injection times come from.
struct CylinderSource {
  int unit = 0;  // 1 or 2; 0: the row is blank
  int petrolWord = 0;
  int gasWord = 0;
};
// Rows 1-4 always show unit 1; rows 5-8 show unit 1 or unit 2 by unit 1's cylinder count, and
// only while the installation has that many cylinders. Row numbers outside 1-8 are blank.
CylinderSource CylinderRowSource(int row, int cylinders1, int totalCylinders);

// The injector code of a row in the injector commands, whichever unit runs the cylinder.
constexpr std::uint8_t InjectorCode(int row) {
  return std::uint8_t(0x14 + (row - 1));
}

constexpr plat::TColor kPetrolBarRed = 0x0000FF;
constexpr plat::TColor kPetrolBarNormal = 0x5B6758;
// Red when the row injects no gas and the cylinder is on petrol, the ECU is not on gas, or the gas
// injector is cut.
plat::TColor PetrolBarColor(double gasTime, bool petrolOn, int fuelMode, bool gasCut);

// --- lambda groups

enum class LambdaSource { None, LambdaSensor, RailPressure, ExhaustTemperature };
// Types 1-6 are lambda sensors, 7 a rail pressure sensor, 8 an exhaust temperature sensor.
LambdaSource LambdaSourceOf(int sensorType);
// The group's caption for a sensor type (input 1 or 2); nullptr for a type that has none.
const char* LambdaCaption(int sensorType, int input);

// --- front switch

// The eleven switch pictures shown while an ECU is on line, in this order.
enum class SwitchPicture {
  Petrol,
  PetrolReserve,
  PetrolQuarter1,
  PetrolQuarter2,
  PetrolQuarter3,
  PetrolQuarter4,
  GasReserve,
  GasQuarter1,
  GasQuarter2,
  GasQuarter3,
  GasQuarter4,
};
constexpr int kSwitchPictures = 11;
// The picture for a fuel mode and gas level; none when the switch is to stay as it is.
std::optional<SwitchPicture> SwitchPictureFor(int fuelMode, int gasLevel);

// --- gas pressure dial

// A limit in millibar as a section end in bar; a negative limit (none) keeps `fallback`.
double GasPressureSectionEnd(std::int16_t limitMillibar, double fallback);

// --- correction (kCnfCorrection, tenths of a percent) and added time (kCnfAddedTime, microseconds)

// Each tests its limit first and leaves the item alone when it fails; true when it stepped.
bool IncreaseCorrectionStep(std::int16_t& item);
bool DecreaseCorrectionStep(std::int16_t& item);
bool IncreaseAddedTimeStep(std::int16_t& item);
bool DecreaseAddedTimeStep(std::int16_t& item);
// The correction as shown: whole percent, truncated toward zero.
constexpr int CorrectionPercent(std::int16_t item) {
  return item / 10;
}

}  // namespace dash
