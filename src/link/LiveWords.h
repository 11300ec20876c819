#pragma once
// The words of an ECU's two live groups, `VID` (72 words) and `VID2` (128 words), by name, and the
// reading of the packed ones. Sizes of the groups: usb::kVidWords and usb::kVid2Words.

#include <cstdint>

// --- `VID`
constexpr int kVidGasPressure = 0;         // mbar
constexpr int kVidGasTemperature = 1;      // °C
constexpr int kVidReducerTemperature = 2;  // °C
constexpr int kVidGasLevel = 3;            // 0 (reserve) to 4 (full)
constexpr int kVidStatusWord = 4;       // bits 1-3 fuel mode, bits 5-8 cylinders, bits 9-13 calibration step
constexpr int kVidCorrection = 5;       // 0.1 %
constexpr int kVidFirmwareVersion = 6;  // 0x379 is 3.79
constexpr int kVidCoreTemperature = 7;  // °C
constexpr int kVidActiveErrorsLow = 8;
constexpr int kVidActiveErrorsHigh = 9;
constexpr int kVidGasInjectorCuts = 10;     // one bit per cylinder
constexpr int kVidPetrolInjectorCuts = 11;  // one bit per cylinder
constexpr int kVidStoredErrorsLow = 12;
constexpr int kVidStoredErrorsHigh = 13;
constexpr int kVidDiagnosisCounterLow = 14;
constexpr int kVidDiagnosisCounterHigh = 15;
constexpr int kVidPetrolTimeCylinder1 = 16;  // µs, cylinders 1-4 in words 16-19
constexpr int kVidGasTimeCylinder1 = 20;     // µs, cylinders 1-4 in words 20-23
constexpr int kVidPetrolTimeCylinder5 = 24;  // µs, cylinders 5-8 in words 24-27
constexpr int kVidGasTimeCylinder5 = 28;     // µs, cylinders 5-8 in words 28-31
constexpr int kVidEngineSpeed = 32;          // rpm
constexpr int kVidValveCurrent = 33;
constexpr int kVidLambda1 = 34;
constexpr int kVidManifoldPressure = 35;  // mbar
constexpr int kVidLambda2 = 36;
constexpr int kVidCalibrationProgress = 38;  // bits 0-4 overall progress, bits 5-9 step progress (31sts)
constexpr int kVidCalibrationStatus = 39;    // bits 0-4 result; bits 8-10 and 12-14 range lights
constexpr int kVidInjectorSupplyVoltage = 40;
constexpr int kVidMapSensorVoltage = 41;  // mV
constexpr int kVidLambda2Voltage = 42;    // mV
constexpr int kVidValveVoltage = 43;
constexpr int kVidLambda1Voltage = 44;
constexpr int kVidInjectorSupplyCurrent = 45;
constexpr int kVidMapSensorReading = 46;
constexpr int kVidTemperatureInput1 = 47;
constexpr int kVidManometerInput = 48;
constexpr int kVidTemperatureInput2 = 50;
// Gas injector voltages, two injectors per word (1/2, 3/4, 5/6, 7/8), four words each.
constexpr int kVidInjectorVoltageOff = 52;
constexpr int kVidInjectorVoltageOn = 56;
constexpr int kVidInjectorVoltageLiberation = 60;

// --- `VID2`
// Words 0 to 55 are the auto-calibration assist values and log grid.
constexpr int kVid2AssistRpmStable = 0;
constexpr int kVid2AssistMapStable = 1;
constexpr int kVid2AssistTinStable = 2;
constexpr int kVid2AssistConditionFlags = 3;  // high byte
constexpr int kVid2AssistShortTermFuel = 13;
constexpr int kVid2AssistTigStable = 20;
// Bits 10-15 the platform number, bit 5 and bits 0-4 the serial link's assist state.
constexpr int kVid2AssistPlatformState = 40;
constexpr int kVid2AssistShortTermFuelAcc = 35;
constexpr int kVid2AssistLast = 55;
constexpr int kVid2ConsumptionCounter = 56;  // 64-bit, words 56 (lowest) to 59
constexpr int kVid2AverageConsumption = 60;
constexpr int kVid2AddOnTime = 61;  // µs
constexpr int kVid2RunningTimePetrol = 62;
constexpr int kVid2RunningTimeGas = 63;
constexpr int kVid2PetrolAnglesPulse0 = 64;  // petrol injectors 1-4, time and angle
constexpr int kVid2GasAngleInjector1 = 70;
constexpr int kVid2GasAngleInjector4 = 71;
constexpr int kVid2PetrolAnglesPulse1 = 72;
constexpr int kVid2GasAngleInjector2 = 78;
constexpr int kVid2PetrolAnglesPulse2 = 80;
constexpr int kVid2GasAngleInjector3 = 86;
constexpr int kVid2ReferencePetrolTime = 88;  // µs, unsigned, from the reference source
constexpr int kVid2Substitution = 89;         // 0.1 %
constexpr int kVid2ExhaustTemperature = 91;   // °C
constexpr int kVid2RailPressure = 92;         // 0.1 %
constexpr int kVid2LockWord = 118;
constexpr int kVid2PlatformNumber = 119;  // low byte
constexpr int kVid2SerialLow = 120;
constexpr int kVid2SerialHigh = 121;
// The identity block the serial link fills once platform and firmware are known: the platform
// word and its complement, two zero words, then the serial number high and low word again.
constexpr int kVid2IdentityPlatform = 122;
constexpr int kVid2IdentityPlatformComplement = 123;
constexpr int kVid2IdentityReserved = 124;  // words 124-125
constexpr int kVid2IdentitySerialHigh = 126;
constexpr int kVid2IdentitySerialLow = 127;

// --- the lock word
constexpr std::uint16_t kLockConfigurationLocked = 0x0001;
constexpr std::uint16_t kLockEmulationsOff = 0x0002;  // firmware 0x452 and later
constexpr int kLockMapPageShift = 2;                  // bits 2-6: the current map page
constexpr std::uint16_t kLockMapPageMask = 0x1F;

// --- the status word
constexpr int kFuelModePetrol = 0;
constexpr int kFuelModePetrolWithLevel = 1;
constexpr int kFuelModeGas = 2;

constexpr int FuelMode(std::uint16_t status) {
  return (status >> 1) & 0x7;
}
constexpr int CylinderCount(std::uint16_t status) {
  return (status >> 5) & 0xF;
}
constexpr std::uint16_t WithCylinderCount(std::uint16_t status, int count) {
  return std::uint16_t((status & ~0x1E0u) | ((unsigned(count) & 0xFu) << 5));
}
// Firmware older than this reports no cylinder counts: it runs six cylinders on unit 1 alone.
constexpr std::uint16_t kFirstFirmwareWithCylinderCounts = 0x116;

// A 32-bit error set from its two live words.
constexpr std::uint32_t ErrorSet(std::int16_t low, std::int16_t high) {
  return std::uint32_t(std::uint16_t(low)) | (std::uint32_t(std::uint16_t(high)) << 16);
}
