#pragma once
// What an ECU model offers, told by the platform number it reports (PlatformNumber of the session) and,
// for a few features, by its firmware version and lock word. Pure functions: callers pass the session's
// values. Numbers outside the platform table (negative, 256 and above) answer false everywhere.

#include <cstdint>

// Petrol add-on injection options and the add-on time read-out. Platform 0x35 has it from firmware
// 0x450 on; the firmware word counts as signed there.
bool HasAddOnInjection(std::int32_t platform, std::uint32_t firmwareVersion);
// The auto-calibration menu button.
bool HasAutoCalibration(std::int32_t platform);
// The "Other Emulations" option group; the ECU switches it off for good (lock word bit 1) from firmware
// 0x452 on.
bool HasOtherEmulations(std::int32_t platform, std::uint32_t firmwareVersion, std::uint16_t lockWord);
// A choosable reference source for the petrol injection time.
bool HasReferenceSource(std::int32_t platform);
// The OBD-II options.
bool IsObdPlatform(std::int32_t platform);
// The alternate factory CNF table.
bool UsesAlternateDefaults(std::int32_t platform);
// The ID factory tables and the ID read-outs.
bool IsIdPlatform(std::int32_t platform);
// Map pages 1 and 2 exchanged with the ECU: no platform has them yet.
bool HasThreeMapPages(std::int32_t platform, std::uint32_t firmwareVersion);
// Longer waits when sending and reading the configuration.
bool IsSlowPlatform(std::int32_t platform);
