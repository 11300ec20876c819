/*
 * Builds the 256-entry platform table once, during static initialisation. First every entry gets
 * the common flash base, a default application region, a no-platform code and its own boot
 * signature. Then each row of kRealPlatforms overwrites the layout, code, names and platform
 * number of the entry it names. An entry whose platform number stays 0 counts as empty, and
 * FindPlatform returns nullptr for such entries and for out-of-range numbers. FirmwareImage is not
 * set here and stays null until a package read fills it. IsInterfacePlatform checks the separate
 * interface list.
 */
#include "session/PlatformTable.h"

#include <algorithm>

namespace {

// The start of the flash address space; the application bounds in the rows are absolute addresses
// above it.
constexpr std::uint32_t kFlashBase = 0x08000000;

struct PlatformLayout {
  // The row's index into the table, which also becomes the entry's platform number.
  int entry;
  const char* code;
  std::uint32_t appStart;
  std::uint32_t appEnd;
  const char* nameUpTo4;
  const char* nameOver4;  // nullptr: the same name for any cylinder count
};

// clang-format off
constexpr PlatformLayout kRealPlatforms[] = {
    {1, "DOLVEX_V1", 0x08001000, 0x0800F3FC, "DOLVEX-4C (HV 1.0x)", "DOLVEX-6C (HV 1.0x)"},
    {2, "DOLVEX_V2", 0x08001000, 0x0800F3FC, "DOLVEX-4C (HV 2.0x)", "DOLVEX-6C (HV 2.0x)"},
    {3, "DOLVEX_V3", 0x08001000, 0x0800F3FC, "DOLVEX-4C (HV 3.0x)", "DOLVEX-6C (HV 3.0x)"},
    {4, "DOLVEX_V4", 0x08001000, 0x0800F3FC, "DOLVEX-4C (HV 4.0x 5.0x 6.0x)", "DOLVEX-6C (HV 4.0x 5.0x 6.0x)"},
    {5, "DOLVEX_V64", 0x08001000, 0x0800F3FC, "DOLVEX-4C (HV 6.40)", "DOLVEX-6C (HV 6.40)"},
    {6, "DOLVEX_V7", 0x08001000, 0x0800F3FC, "DOLVEX-4C (HV 7.0x P)", "DOLVEX-6C (HV 7.0x P)"},
    {7, "DOLVEX_V4_105", 0x08001000, 0x0800E7FC, "DOLVEX-4C (HV 6.5x)", "DOLVEX-6C (HV 6.5x)"},
    {8, "DOLVEX_V64_105", 0x08001000, 0x0800E7FC, "DOLVEX-4C (HV 6.90 E)", nullptr},
    {9, "DOLVEX_V7_105", 0x08001000, 0x0800E7FC, "DOLVEX-4C (HV 7.0x)", "DOLVEX-6C (HV 7.0x)"},
    {10, "DOLVEX_V7_105_RC", 0x08004000, 0x0803E7FC, "DOLVEX-4C (HV-7.0x-C)", "DOLVEX-6C (HV-7.0x-C)"},
    {11, "DOLVEX_V79_105", 0x08001000, 0x0800E7FC, "DOLVEX-4C (HV-7.89)", nullptr},
    {12, "DOLVEX_V8_105", 0x08001000, 0x0800E7FC, "DOLVEX-4C (HV-8.0x)", nullptr},
    {13, "QZSLV1_103R8", 0x08001000, 0x0800F3FC, "QZSLV1_103R8", nullptr},
    {14, "QZSLV1_105R8", 0x08001000, 0x0800E7FC, "QZSLV1_105R8", nullptr},
    {15, "QZSLV1_107RC", 0x08008000, 0x0803E7FC, "QZSLV1_107RC", nullptr},
    {16, "QZSLV1_105RC", 0x08008000, 0x0803E7FC, "QZSLV1_105RC", nullptr},
    {17, "QZCNV3_105RC", 0x08008000, 0x0803E7FC, "QZCNV3_105RC", nullptr},
    {18, "QZCNV3_105R8", 0x08001000, 0x0800E7FC, "QZCNV3_105R8", nullptr},
    {19, "DOLVEX_V8_105_DS", 0x08001000, 0x0800E7FC, "DOLVEX-4C DS (HV-9.0x)", nullptr},
    {20, "DOLVEX_V10_EXP", 0x08001000, 0x0800E7FC, "DOLVEX-4C (HV-10.x EXP)", nullptr},
    {21, "DOLVEX_V11", 0x08001000, 0x0800E7FC, "DOLVEX-4C (HV-11.x)", nullptr},
    {22, "DOLVEX_V12", 0x08004000, 0x0803E7FC, "DOLVEX-4C OBD-II (HV-12.x)", nullptr},
    {23, "DOLVEX_TT_V0", 0x08010000, 0x080FFFFC, "DOLVEX_TT_V0", nullptr},
    {24, "DOLVEX_V16", 0x08004000, 0x0803E7FC, "DOLVEX-4C OBD-II (HV-16.x, HV-18.x)", nullptr},
    {25, "DOLVEX_V16_DS", 0x08004000, 0x0803E7FC, "DOLVEX-4C DS (HV-16.x HV-18.x)", nullptr},
    {26, "DOLVEX_V18_ID", 0x08004000, 0x0803FFFC, "DOLVEX-4C ID (HV-18.x)", nullptr},
    {27, "DOLVEX_V19", 0x08004000, 0x0803FFFC, "DOLVEX-6C OBD-II (HV-19.xx HV-24.xx)", nullptr},
    {28, "DOLVEX_V19_ID", 0x08004000, 0x0803FFFC, "DOLVEX-6C ID (HV-19.xx)", nullptr},
    {30, "DOLVEX_V18_103", 0x08001000, 0x0800F3FC, "DOLVEX-4C (HV-18.5x)", nullptr},
    {31, "DOLVEX_V18_105ECO", 0x08004000, 0x0803E7FC, "DOLVEX-4C (HV-18.4x)", nullptr},
    {32, "DOLVEX_V18_105EUPGRADE", 0x08004000, 0x0803E7FC, "DOLVEX-4C (HV-18.0x)", nullptr},
    {33, "DOLVEX_YDC4_V1", 0x08001000, 0x0800F3FC, "DOLVEX-YD-4C", nullptr},
    {34, "DOLVEX_TORLIS_V1", 0x08001000, 0x0800F3FC, "DOLVEX-TORLIS 2.4", nullptr},
    {35, "DOLVEX_V22", 0x08004000, 0x0803E7FC, "QZ-48 AO (HV-25.0x)", nullptr},
    {36, "DOLVEX_V22_PANEL", 0x08004000, 0x0803E7FC, "QZ-48 O (HV-25.2x)", nullptr},
    {37, "DOLVEX_V22_ECO", 0x08001000, 0x0800F3FC, "QZ-48 A (HV-25.5x)", "QZ-48 (HV-25.5x)"},
    {38, "DOLVEX_V22_ECO_PANEL", 0x08001000, 0x0800F3FC, "QZ-48 (HV-25.7x)", nullptr},
    {39, "DOLVEX_V23_ID", 0x08004000, 0x0803FFFC, "DOLVEX-4C ID (HV-23.x)", nullptr},
    {40, "VARNEL_V18_ID", 0x08004000, 0x0803FFFC, "VEK-200 (HV-21.x)", nullptr},
    {41, "VARNEL_V19_ID", 0x08004000, 0x0803FFFC, "VEK-3x0 (HV-19.x)", nullptr},
    {42, "VARNEL_PANEL_V1", 0x08008000, 0x0803E7FC, "VEK-150 (HV-1-4)", nullptr},
    {43, "VARNEL_CONNECT_V1", 0x08008000, 0x0803E7FC, "VEK-100", nullptr},
    {44, "VARNEL_ETC_V1", 0x08004000, 0x0803E7FC, "VEK-180 (ETC)", nullptr},
    {45, "DOLVEX_V21_405", 0x08004000, 0x0803FFFC, "DOLVEX-4C OBD-II (HV-21.6x)", nullptr},
    {46, "DOLVEX_V22_405_PANEL", 0x08004000, 0x0803FFFC, "QZ-48 O (HV-25.6x)", nullptr},
    {47, "VARNEL_V21_405", 0x08004000, 0x080FFFFC, "VEK-200 (HV-21.6x)", nullptr},
    {48, "VARNEL_V24_405", 0x08004000, 0x080FFFFC, "VEK-300 (HV-24.6x)", nullptr},
    {49, "DOLVEX_V21_205", 0x08004000, 0x0801FFFC, "DOLVEX-4C OBD-II (HV-21.7x)", nullptr},
    {50, "DOLVEX_V25_205", 0x08004000, 0x0801FFFC, "QZ-48 AO (HV-25.1x)", nullptr},
    {51, "DOLVEX_V25_205_PANEL", 0x08004000, 0x0801FFFC, "QZ-48 O (HV-25.3x)", nullptr},
    {52, "DOLVEX_CH24_V27", 0x08004000, 0x0803FFFC, "QZ-24 (HV-27.xx)", nullptr},
    {53, "DOLVEX_CH48_V28", 0x08001000, 0x0800F3FC, "QZ-48-ECO (HV-28.xx)", nullptr},
    {54, "DOLVEX_V21_GD105", 0x08004000, 0x0803E7FC, "DOLVEX-4C OBD-II (HV-21.8x)", nullptr},
    {55, "DOLVEX_V25_GD105", 0x08004000, 0x0803E7FC, "QZ-48 AO (HV-25.4x)", nullptr},
    {56, "DOLVEX_V25_GD105_PANEL", 0x08004000, 0x0803E7FC, "QZ-48 O (HV-25.4x)", nullptr},
    {57, "DOLVEX_V24_205_VB", 0x08004000, 0x0801FFFC, "DOLVEX-6C OBD-II (HV-24.2x)", nullptr},
    {58, "VARNEL_PANEL_V5", 0x08008000, 0x0803E7FC, "VEK-150 (HV-5.xx)", nullptr},
    {59, "DOLVEX_V30", 0x08004000, 0x0803E7FC, "DOLVEX-4C OBD-II (HV-30.xx)", nullptr},
    {60, "DOLVEX_V30_ID", 0x08004000, 0x0803FFFC, "DOLVEX-4C ID (HV-30.xx)", nullptr},
    {61, "DOLVEX_V30_GD105", 0x08004000, 0x0803E7FC, "DOLVEX-4C OBD-II (HV-30.8x)", nullptr},
    {62, "VARNEL_V30", 0x08004000, 0x0803FFFC, "VEK-200 (HV-30.0x)", "VEK-200 (HV-30.xx)"},
    {63, "VARNEL_V30_405", 0x08008000, 0x080FFFFC, "VEK-200 (HV-30.4x) USB", nullptr},
    {64, "VARNEL_V30_205_USB", 0x08008000, 0x0803FFFC, "VEK-200 (HV-30.2x) USB", nullptr},
    {65, "VARNEL_GBX_19", 0x08004000, 0x0803FFFC, "VEK-190 (GBX)", nullptr},
    {66, "VARNEL_PAVRIN_2", 0x08008000, 0x0803E7FC, "VEK-110 USB", nullptr},
};
// clang-format on

// The boot loaders' real identification answers are not known to us. These stand-ins are distinct
// for every entry, as identification needs, but they identify no real device: replace them with the
// devices' answers before programming real hardware.
std::array<std::uint8_t, 8> PlaceholderBootSignature(int entry) {
  // Only the low 8 bits of entry are kept; entries 0-255 fit exactly.
  const auto e = static_cast<std::uint8_t>(entry);
  // Bytes 4 and 5 carry the entry and its bitwise complement, so all 256 signatures differ; the
  // other six bytes are the same for every entry.
  return {0x51, 0x5A, 0x42, 0x4C, e, static_cast<std::uint8_t>(~e), 0xA5, 0x5A};
}

std::array<FirmwarePlatform, kPlatformCount> BuildPlatformTable() {
  // The first loop fills what every entry shares, the empty entries included.
  std::array<FirmwarePlatform, kPlatformCount> table;
  for (int entry = 0; entry < kPlatformCount; ++entry) {
    FirmwarePlatform& platform = table[entry];
    platform.FlashBase = kFlashBase;
    // Empty entries keep this default region, so their RecordCount is still defined: (0x0800F3FC -
    // 0x08001000) / 4 + 1 = 14592 records.
    platform.AppStart = 0x08001000;
    platform.AppEnd = 0x0800F3FC;
    // PlatformNumber keeps its 0 here, and that 0, not this code text, is what marks the entry as
    // empty.
    platform.PlatformCode = "NO_PLATFORM";
    // Set for every entry, empty or real; the second loop does not change it.
    platform.BootSignature = PlaceholderBootSignature(entry);
  }
  for (const PlatformLayout& layout : kRealPlatforms) {
    // Indexes by the row's entry number, not by its position in the array, so the gap at 29 stays
    // an empty entry.
    FirmwarePlatform& platform = table[layout.entry];
    platform.AppStart = layout.appStart;
    platform.AppEnd = layout.appEnd;
    // Non-zero for every row, since entries start at 1, which makes IsRealPlatform true.
    platform.PlatformNumber = static_cast<std::uint32_t>(layout.entry);
    platform.PlatformCode = layout.code;
    platform.DisplayNameUpTo4 = layout.nameUpTo4;
    // A null over-four name falls back to the up-to-four name, so DisplayName never returns null
    // for a real entry.
    platform.DisplayNameOver4 = layout.nameOver4 ? layout.nameOver4 : layout.nameUpTo4;
  }
  return table;
}

}  // namespace

// Not const, because package reads later set the FirmwareImage of entries.
std::array<FirmwarePlatform, kPlatformCount> PlatformTable = BuildPlatformTable();

const FirmwarePlatform* FindPlatform(std::int64_t platformNumber) {
  // Checked before indexing, so negative or large 64-bit numbers never reach the array.
  if (platformNumber < 0 || platformNumber >= kPlatformCount) return nullptr;
  const FirmwarePlatform& platform = PlatformTable[static_cast<std::size_t>(platformNumber)];
  // An in-range but empty entry, such as 0 or 29, also gives nullptr.
  return platform.IsRealPlatform() ? &platform : nullptr;
}

bool IsInterfacePlatform(std::int64_t platformNumber) {
  // A linear search over the seven entries; a number outside 0-255 never equals any of the 8-bit
  // values.
  return std::find(InterfacePlatforms.begin(), InterfacePlatforms.end(), platformNumber) !=
         InterfacePlatforms.end();
}
