/*
 * Answers feature questions about an ECU model from fixed lists and inclusive ranges of platform
 * numbers, and two answers also depend on the firmware version and the lock word. The emulation
 * family list backs both HasOtherEmulations and IsObdPlatform, so editing it changes both answers.
 * The functions keep no state.
 */
#include "session/PlatformPredicates.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool IsOneOf(std::int32_t platform, std::initializer_list<std::int32_t> platforms) {
  return std::find(platforms.begin(), platforms.end(), platform) != platforms.end();
}

bool InRange(std::int32_t platform, std::int32_t first, std::int32_t last) {
  return platform >= first && platform <= last;
}

// The platforms with the emulation and OBD-II option groups.
bool IsEmulationFamily(std::int32_t platform) {
  return IsOneOf(platform, {0x16, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x23, 0x24, 0x27, 0x2D, 0x2E,
                            0x31, 0x32, 0x33, 0x36, 0x37, 0x38, 0x39, 0x3B, 0x3C, 0x3D});
}

}  // namespace

bool HasAddOnInjection(std::int32_t platform, std::uint32_t firmwareVersion) {
  // Only the low 16 bits count, read as signed: 0x00010450 passes as 0x450, while 0x8450 reads as
  // negative and fails.
  if (platform == 0x35) return static_cast<std::int16_t>(firmwareVersion & 0xFFFF) >= 0x450;
  return IsOneOf(platform, {0x16, 0x18, 0x1A, 0x1B, 0x1C, 0x1E, 0x1F, 0x20, 0x23, 0x24, 0x25, 0x26, 0x27,
                            0x2D, 0x2E, 0x31, 0x32, 0x33, 0x36, 0x37, 0x38, 0x39, 0x3B, 0x3C, 0x3D});
}

bool HasAutoCalibration(std::int32_t platform) {
  // Each range includes both ends, e.g. 0x04 through 0x0C is nine platforms.
  return InRange(platform, 0x04, 0x0C) || InRange(platform, 0x13, 0x1C) || InRange(platform, 0x1E, 0x20) ||
         InRange(platform, 0x23, 0x27) || InRange(platform, 0x2D, 0x2E) || InRange(platform, 0x31, 0x33) ||
         InRange(platform, 0x35, 0x39) || InRange(platform, 0x3B, 0x3D);
}

bool HasOtherEmulations(std::int32_t platform, std::uint32_t firmwareVersion, std::uint16_t lockWord) {
  // Firmware 0x451 with lock bit 1 set still gets the group; 0x452 with the same bit does not.
  if (firmwareVersion >= 0x452 && (lockWord & 0x0002) != 0) return false;
  return IsEmulationFamily(platform);
}

bool HasReferenceSource(std::int32_t platform) {
  return IsOneOf(platform, {0x19, 0x1A, 0x1C, 0x27, 0x3C});
}

bool IsObdPlatform(std::int32_t platform) {
  // The same list as HasOtherEmulations, so the OBD-II options show on those platforms even where
  // the lock has removed the emulation group.
  return IsEmulationFamily(platform);
}

bool UsesAlternateDefaults(std::int32_t platform) {
  return IsOneOf(platform, {0x13, 0x19});
}

bool IsIdPlatform(std::int32_t platform) {
  return IsOneOf(platform, {0x1A, 0x1C, 0x27, 0x3C});
}

// The parameters are unnamed because the answer depends on neither of them.
bool HasThreeMapPages(std::int32_t, std::uint32_t) {
  return false;
}

bool IsSlowPlatform(std::int32_t platform) {
  return IsOneOf(platform, {0x21, 0x22, 0x35});
}
