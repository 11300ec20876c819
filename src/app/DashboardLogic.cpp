/*
 * Plain functions that turn the ECU's live words and configuration items into what the dashboard
 * shows or sends, with no widgets involved. Each one depends only on its arguments, apart from the
 * step functions, which change the item passed to them in place.
 */
#include "app/DashboardLogic.h"

namespace dash {

InjectorStates MergeInjectorBits(std::uint16_t gasCut1, std::uint16_t petrol1, std::uint16_t gasCut2,
                                 std::uint16_t petrol2, int cylinders1, int cylinders2) {
  std::uint16_t gas = gasCut1, petrol = petrol1;
  // Only 4 and 6 cylinders are masked; any other count keeps all of unit 1's bits.
  if (cylinders1 == 4) {
    gas &= 0x000F;
    petrol &= 0x000F;
  } else if (cylinders1 == 6) {
    gas &= 0x003F;
    petrol &= 0x003F;
  }
  // The guard keeps the shift between 0 and 15. For example, with cylinders1 = 4 and gasCut2 =
  // 0b11, unit 2's bits land on bits 4 and 5.
  if (cylinders2 != 0 && cylinders1 >= 0 && cylinders1 < 16) {
    gas |= std::uint16_t(std::uint32_t(gasCut2) << cylinders1);
    petrol |= std::uint16_t(std::uint32_t(petrol2) << cylinders1);
  }
  InjectorStates states;
  // Only the low ten bits are read, so anything above bit 9 is dropped.
  for (int i = 0; i < kInjectorFlags; ++i) {
    states.gasCut[std::size_t(i)] = (gas >> i) & 1;
    states.petrolOn[std::size_t(i)] = (petrol >> i) & 1;
  }
  return states;
}

CylinderSource CylinderRowSource(int row, int cylinders1, int totalCylinders) {
  // Cylinder k (0-7) of a unit: petrol and gas time in the words of cylinders 1-4 or 5-8.
  const auto cylinder = [](int unit, int k) {
    // Cylinders 5-8 have their own block of words, so k = 5 reads the second word of that block.
    return k < 4 ? CylinderSource{unit, kVidPetrolTimeCylinder1 + k, kVidGasTimeCylinder1 + k}
                 : CylinderSource{unit, kVidPetrolTimeCylinder5 + k - 4, kVidGasTimeCylinder5 + k - 4};
  };
  // With 8 cylinders and cylinders1 = 4, rows 5-8 read unit 2's cylinders 0-3. With cylinders1 =
  // 6, rows 5-6 read unit 1's cylinders 4-5 and rows 7-8 read unit 2's cylinders 0-1.
  if (row >= 1 && row <= 4) return cylinder(1, row - 1);
  if (row == 5 || row == 6) {
    if (totalCylinders <= 4) return {};
    const int i = row - 5;
    if (cylinders1 > 4) return cylinder(1, 4 + i);
    return cylinder(2, i);
  }
  if (row == 7 || row == 8) {
    if (totalCylinders <= 6) return {};
    const int i = row - 7;
    if (cylinders1 > 6) return cylinder(1, 6 + i);
    if (cylinders1 >= 5) return cylinder(2, i);
    return cylinder(2, 2 + i);
  }
  return {};
}

plat::TColor PetrolBarColor(double gasTime, bool petrolOn, int fuelMode, bool gasCut) {
  // A non-zero gas time is never red. A zero gas time stays at the normal colour only when petrol
  // is off, the mode is gas and the injector is not cut.
  const bool red = gasTime == 0 && (petrolOn || fuelMode != kFuelModeGas || gasCut);
  return red ? kPetrolBarRed : kPetrolBarNormal;
}

LambdaSource LambdaSourceOf(int sensorType) {
  if (sensorType >= 1 && sensorType <= 6) return LambdaSource::LambdaSensor;
  if (sensorType == 7) return LambdaSource::RailPressure;
  if (sensorType == 8) return LambdaSource::ExhaustTemperature;
  return LambdaSource::None;
}

const char* LambdaCaption(int sensorType, int input) {
  switch (LambdaSourceOf(sensorType)) {
    case LambdaSource::LambdaSensor:
      // Any input other than 2 is captioned as input 1.
      return input == 2 ? "Lambda 2" : "Lambda 1";
    case LambdaSource::RailPressure:
      return "Fuel Rail Pressure [%]";
    case LambdaSource::ExhaustTemperature:
      return "Exhaust Temperature [C]";
    case LambdaSource::None:
      break;
  }
  return nullptr;
}

std::optional<SwitchPicture> SwitchPictureFor(int fuelMode, int gasLevel) {
  // Levels 0-4 step from the reserve picture through the four quarters. For example, gas at level
  // 2 gives GasQuarter2.
  const bool levelKnown = gasLevel >= 0 && gasLevel <= 4;
  switch (fuelMode) {
    case kFuelModePetrol:
      return SwitchPicture::Petrol;
    case kFuelModePetrolWithLevel:
      if (!levelKnown) return std::nullopt;
      return SwitchPicture(int(SwitchPicture::PetrolReserve) + gasLevel);
    case kFuelModeGas:
      if (!levelKnown) return std::nullopt;
      return SwitchPicture(int(SwitchPicture::GasReserve) + gasLevel);
    default:
      return std::nullopt;
  }
}

double GasPressureSectionEnd(std::int16_t limitMillibar, double fallback) {
  // For example, 2500 mbar gives 2.5 bar. A limit of 0 is kept as 0 and does not fall back.
  return limitMillibar >= 0 ? limitMillibar * 0.001 : fallback;
}

bool IncreaseCorrectionStep(std::int16_t& item) {
  // The test is on the value before the step, so 1990 steps to 2000 and the next call stops.
  if (!(item < 2000)) return false;
  item = std::int16_t(item + 10);
  return true;
}

bool DecreaseCorrectionStep(std::int16_t& item) {
  if (!(item > -500)) return false;
  item = std::int16_t(item - 10);
  return true;
}

// The remainder takes the dividend's sign, so positive values round down and negative ones up to a
// multiple of 50; the result stays within -500..5000.
bool IncreaseAddedTimeStep(std::int16_t& item) {
  if (!(item < 5000)) return false;
  int value = item + 50;
  // For example, 1234 becomes 1284 and then 1250, while -120 becomes -70 and then -50.
  value -= value % 50;
  item = std::int16_t(value);
  return true;
}

bool DecreaseAddedTimeStep(std::int16_t& item) {
  if (!(item > -500)) return false;
  int value = item - 50;
  // For example, 1234 becomes 1184 and then 1150, while -480 becomes -530 and then -500.
  value -= value % 50;
  item = std::int16_t(value);
  return true;
}

}  // namespace dash
