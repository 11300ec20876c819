#pragma once
// The ECU's factory configuration per platform, and the routines that bring a configuration into the
// ranges the ECU accepts. Item roles: 0/1 gas pressure and temperature sensor, 2 water temperature
// sensor, 6 injector minimum time, 7 injector full-opening time, 9/10 the injector's two complementary
// PWM percentages, 26 map type, 70 positive transient correction, 71 deceleration correction, 79
// cold-start settings.

#include <array>
#include <cstdint>

#include "link/LinkView.h"
#include "session/EcuSession.h"

using CnfTable = std::array<std::int16_t, kCnfWords>;
using Cnf2Table = std::array<std::int16_t, kCnf2Words>;

// The generic tables: the start-up configuration and the defaults of every platform without a variant.
// clang-format off
inline constexpr CnfTable kGenericFactoryCnf = {
      4000,      1,      1,      0,    100,    200,    200,   4000,  31000,     36,  // 0-9
        64,      1,      0,      0,      0,   2000,     30,      1,      0,    512,  // 10-19
         4,      0,      0, -32268, -31268, -26268,      2,   1100, -32768, -32768,  // 20-29
       100,     50,    110,    105,      2,    500,      1,      0,      0,      0,  // 30-39
         0,      0,      0,      0,      0,      0,      0,      0,      0,      0,  // 40-49
         0,      0,      0,      0,      0,      0,      0,      0,      0,      0,  // 50-59
         0,      0,    250,   2000,      1,    350,   1050,      3,      0,      5,  // 60-69
         0,    -50,      0,   3200,      2,      0,      0,  15586,  17970,  -2324,  // 70-79
};

inline constexpr Cnf2Table kGenericFactoryCnf2 = {
     -1500,      0,   1000,    450,      0,      0,      0,      0,      0,      0,  // 0-9
         0,      0,    300,      0,      0,      0,    250,    850,   1200,   1200,  // 10-19
         0,      0,      0,      0,      0,   2500,      0,      0,      0,      0,  // 20-29
         0,      0,      0,      0,      0,      0,      0,      0,      0,      0,  // 30-39
         0,      0,    100, -32768,      0,   1000,      0,   1000,      0,      0,  // 40-49
         0,      0,      0,      0,      0,      0,      0,      0,  -7836,      0,  // 50-59
         0,      0,      0,      0,  // 60-63
};
// clang-format on

// Which tables a platform's factory defaults use, and which map pages they clear.
struct FactoryTables {
  const CnfTable& cnf;
  const Cnf2Table& cnf2;
  bool clearsPages1And2;  // page 0 is always cleared
};
FactoryTables FactoryTablesFor(std::int32_t platformNumber);

// Loads the factory tables of the session's PlatformNumber into CNF and CNF2, clears the map pages and
// schedules configuration and pages 0-2 for sending.
void ApplyFactoryDefaults(EcuSession& session);

// Clamps the injector times, resets an implausible PWM pair and clears items that some firmware of
// platform 0x35 does not accept. True when anything changed;
// the caller then calls MarkConfigChanged.
bool SanitizeConfiguration(EcuSession& session);

// Clears CNF2 items that firmware of platform 0x35 below 0x450 does not know. True when anything
// changed; the caller then calls MarkConfigChanged.
bool SanitizeConfiguration2(EcuSession& session);

// Scales the PWM pair (items 9 and 10) so that it adds up to 100, and schedules the change itself.
void NormalizePwmPercentages(EcuSession& session);

// The configuration menu's factory-reset command: asks first, applies the defaults on Yes, for the ECU
// on `link` as it asked only: with another one on line by the answer, it changes nothing and says
// which ECU is on line now.
void ConfirmFactoryDefaults(EcuSession& session, const LinkView& link);
