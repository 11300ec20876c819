#pragma once
// The hardware platforms of the ECUs and of the interface device, indexed by the platform number
// (0-255) a device reports: display names, flash layout of the application region, the code keyword
// that names the platform's section in a firmware package, and the boot loader's identification
// answer. Everything but the firmware images is fixed at build time.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

constexpr int kPlatformCount = 256;

struct FirmwarePlatform {
  // Firmware loaded from a package: RecordCount() records of four 32-bit words. Null until a package
  // supplies it. Shared, so that a programming job that took its own reference (under the package
  // readers' lock) keeps reading its image while a later package read replaces the entry's.
  std::shared_ptr<const std::vector<std::uint32_t>> FirmwareImage;
  std::uint32_t FlashBase = 0;
  std::uint32_t AppStart = 0;        // first 32-bit word of the application region
  std::uint32_t AppEnd = 0;          // last 32-bit word of the application region, inclusive
  std::uint32_t PlatformNumber = 0;  // the entry's index for a real platform, 0 for an empty entry
  const char* PlatformCode = "";
  const char* DisplayNameUpTo4 = "";
  const char* DisplayNameOver4 = "";
  std::array<std::uint8_t, 8> BootSignature{};

  bool IsRealPlatform() const { return (PlatformNumber & 0xFF) != 0; }
  // One record per 32-bit flash word of the application region, both ends included.
  std::uint32_t RecordCount() const { return (AppEnd - AppStart) / 4 + 1; }
  // The name shown for an ECU that reports this many cylinders.
  const char* DisplayName(int cylinders) const { return cylinders > 4 ? DisplayNameOver4 : DisplayNameUpTo4; }
};

extern std::array<FirmwarePlatform, kPlatformCount> PlatformTable;

// The entry of a platform number taken from a device or a file, or nullptr when the number names no
// platform: outside 0-255, or an empty entry (0, 29, 67-255).
const FirmwarePlatform* FindPlatform(std::int64_t platformNumber);

// The platform numbers the interface device itself can have; only these are firmware targets when
// the interface is upgraded.
inline constexpr std::array<std::uint8_t, 7> InterfacePlatforms = {0x11, 0x2A, 0x2B, 0x3A, 0x3F, 0x40, 0x42};
bool IsInterfacePlatform(std::int64_t platformNumber);
