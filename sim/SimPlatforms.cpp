/*
 * Builds, on first use, a table of 256 simulated platforms indexed by platform number, and hands
 * out entries by number. BuildTable first fills every slot as an empty entry, with the smallest
 * parts' flash layout and a signature derived from the slot's index. It then overwrites the slots
 * listed in kEntries with their number, code and region. Place turns a region in KiB into word
 * addresses, and SimPlatformOf clamps the number it is given so that any int lands on a slot.
 */
#include "sim/SimPlatforms.h"

#include <algorithm>

namespace sim {

namespace {

// Application regions as offsets from the start of flash, in KiB, the end excluded.
struct Region {
  // First KiB of the region, counted from the start of flash.
  std::uint32_t fromKiB;
  // The KiB just past the region; it must exceed fromKiB, or the platform has no records.
  std::uint32_t toKiB;
};
constexpr Region kFrom4KTo58K{4, 58};
constexpr Region kFrom4KTo61K{4, 61};
constexpr Region kFrom16KTo128K{16, 128};
constexpr Region kFrom16KTo250K{16, 250};
constexpr Region kFrom16KTo256K{16, 256};
constexpr Region kFrom16KTo1M{16, 1024};
constexpr Region kFrom32KTo250K{32, 250};
constexpr Region kFrom32KTo256K{32, 256};
constexpr Region kFrom32KTo1M{32, 1024};
constexpr Region kFrom64KTo1M{64, 1024};

// Base address that the region offsets are added to, so every appStart and appEnd lies above it.
constexpr std::uint32_t kFlashStart = 0x08000000;
// An empty entry's boot loader lays its flash out like the smallest parts.
constexpr Region kEmptyEntry = kFrom4KTo61K;

// One listed platform. Its number is also its table index, so it must lie in 1 to 255. If a number
// is listed twice, the later entry wins, because BuildTable writes entries in order.
struct Entry {
  int number;
  const char* code;
  Region region;
};

// clang-format off
constexpr Entry kEntries[] = {
    {1, "DOLVEX_V1", kFrom4KTo61K},
    {2, "DOLVEX_V2", kFrom4KTo61K},
    {3, "DOLVEX_V3", kFrom4KTo61K},
    {4, "DOLVEX_V4", kFrom4KTo61K},
    {5, "DOLVEX_V64", kFrom4KTo61K},
    {6, "DOLVEX_V7", kFrom4KTo61K},
    {7, "DOLVEX_V4_105", kFrom4KTo58K},
    {8, "DOLVEX_V64_105", kFrom4KTo58K},
    {9, "DOLVEX_V7_105", kFrom4KTo58K},
    {10, "DOLVEX_V7_105_RC", kFrom16KTo250K},
    {11, "DOLVEX_V79_105", kFrom4KTo58K},
    {12, "DOLVEX_V8_105", kFrom4KTo58K},
    {13, "QZSLV1_103R8", kFrom4KTo61K},
    {14, "QZSLV1_105R8", kFrom4KTo58K},
    {15, "QZSLV1_107RC", kFrom32KTo250K},
    {16, "QZSLV1_105RC", kFrom32KTo250K},
    {17, "QZCNV3_105RC", kFrom32KTo250K},
    {18, "QZCNV3_105R8", kFrom4KTo58K},
    {19, "DOLVEX_V8_105_DS", kFrom4KTo58K},
    {20, "DOLVEX_V10_EXP", kFrom4KTo58K},
    {21, "DOLVEX_V11", kFrom4KTo58K},
    {22, "DOLVEX_V12", kFrom16KTo250K},
    {23, "DOLVEX_TT_V0", kFrom64KTo1M},
    {24, "DOLVEX_V16", kFrom16KTo250K},
    {25, "DOLVEX_V16_DS", kFrom16KTo250K},
    {26, "DOLVEX_V18_ID", kFrom16KTo256K},
    {27, "DOLVEX_V19", kFrom16KTo256K},
    {28, "DOLVEX_V19_ID", kFrom16KTo256K},
    {30, "DOLVEX_V18_103", kFrom4KTo61K},
    {31, "DOLVEX_V18_105ECO", kFrom16KTo250K},
    {32, "DOLVEX_V18_105EUPGRADE", kFrom16KTo250K},
    {33, "DOLVEX_YDC4_V1", kFrom4KTo61K},
    {34, "DOLVEX_TORLIS_V1", kFrom4KTo61K},
    {35, "DOLVEX_V22", kFrom16KTo250K},
    {36, "DOLVEX_V22_PANEL", kFrom16KTo250K},
    {37, "DOLVEX_V22_ECO", kFrom4KTo61K},
    {38, "DOLVEX_V22_ECO_PANEL", kFrom4KTo61K},
    {39, "DOLVEX_V23_ID", kFrom16KTo256K},
    {40, "VARNEL_V18_ID", kFrom16KTo256K},
    {41, "VARNEL_V19_ID", kFrom16KTo256K},
    {42, "VARNEL_PANEL_V1", kFrom32KTo250K},
    {43, "VARNEL_CONNECT_V1", kFrom32KTo250K},
    {44, "VARNEL_ETC_V1", kFrom16KTo250K},
    {45, "DOLVEX_V21_405", kFrom16KTo256K},
    {46, "DOLVEX_V22_405_PANEL", kFrom16KTo256K},
    {47, "VARNEL_V21_405", kFrom16KTo1M},
    {48, "VARNEL_V24_405", kFrom16KTo1M},
    {49, "DOLVEX_V21_205", kFrom16KTo128K},
    {50, "DOLVEX_V25_205", kFrom16KTo128K},
    {51, "DOLVEX_V25_205_PANEL", kFrom16KTo128K},
    {52, "DOLVEX_CH24_V27", kFrom16KTo256K},
    {53, "DOLVEX_CH48_V28", kFrom4KTo61K},
    {54, "DOLVEX_V21_GD105", kFrom16KTo250K},
    {55, "DOLVEX_V25_GD105", kFrom16KTo250K},
    {56, "DOLVEX_V25_GD105_PANEL", kFrom16KTo250K},
    {57, "DOLVEX_V24_205_VB", kFrom16KTo128K},
    {58, "VARNEL_PANEL_V5", kFrom32KTo250K},
    {59, "DOLVEX_V30", kFrom16KTo250K},
    {60, "DOLVEX_V30_ID", kFrom16KTo256K},
    {61, "DOLVEX_V30_GD105", kFrom16KTo250K},
    {62, "VARNEL_V30", kFrom16KTo256K},
    {63, "VARNEL_V30_405", kFrom32KTo1M},
    {64, "VARNEL_V30_205_USB", kFrom32KTo256K},
    {65, "VARNEL_GBX_19", kFrom16KTo256K},
    {66, "VARNEL_PAVRIN_2", kFrom32KTo250K},
};
// clang-format on

// What a boot loader answers to the identification request: "QZBL", its entry and the entry's
// complement, then a fixed tail. The same stand-ins the program expects; distinct for every entry,
// empty ones included.
std::array<std::uint8_t, 8> Signature(int number) {
  // BuildTable passes only slot indices 0-255, so the fifth byte always equals the slot's index.
  const auto entry = static_cast<std::uint8_t>(number);
  // The sixth byte complements the fifth, so the two always sum to 0xFF; slot 3, for example,
  // gives 3 and 252.
  return {'Q', 'Z', 'B', 'L', entry, static_cast<std::uint8_t>(0xFF - entry), 0xA5, 0x5A};
}

// Example with kFrom4KTo58K: appStart = 0x08000000 + 4 * 1024 = 0x08001000, and appEnd =
// 0x08000000 + 58 * 1024 - 4 = 0x0800E7FC, the last word before 58 KiB. That gives 13824 four-byte
// records.
void Place(SimPlatform& platform, Region region) {
  platform.appStart = kFlashStart + region.fromKiB * 1024;
  platform.appEnd = kFlashStart + region.toKiB * 1024 - 4;
}

std::array<SimPlatform, kSimPlatformCount> BuildTable() {
  // Value-initialised, so unlisted slots keep the SimPlatform defaults: number 0 and code
  // "NO_PLATFORM", which real() reports as empty.
  std::array<SimPlatform, kSimPlatformCount> table{};
  // Every slot, listed or not, gets the default layout and its own signature; listed entries
  // replace only number, code and region below.
  for (int number = 0; number < kSimPlatformCount; ++number) {
    Place(table[static_cast<std::size_t>(number)], kEmptyEntry);
    table[static_cast<std::size_t>(number)].signature = Signature(number);
  }
  // Slots with no entry, such as 29, stay empty.
  for (const Entry& entry : kEntries) {
    SimPlatform& platform = table[static_cast<std::size_t>(entry.number)];
    platform.number = entry.number;
    platform.code = entry.code;
    Place(platform, entry.region);
  }
  return table;
}

}  // namespace

const SimPlatform& SimPlatformOf(int number) {
  // A function-local static, built on the first call; the language guarantees a single
  // initialisation even when the first calls come from several threads, and later calls only read
  // it.
  static const std::array<SimPlatform, kSimPlatformCount> table = BuildTable();
  // Clamping maps -5 to slot 0, an empty entry, and 300 to slot 255, so the reference always
  // points into the table.
  return table[static_cast<std::size_t>(std::clamp(number, 0, kSimPlatformCount - 1))];
}

}  // namespace sim
