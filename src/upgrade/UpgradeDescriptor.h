#pragma once
// Upgrade descriptors ("DOLVEX.txt", "VARNEL_CONNECT_PANEL.txt" in the firmware folder): five lines
// that name the package of the automatic upgrade and its version.
//
//   MERVANE_UPGRADE_INFO ...      (a prefix)
//   3.7A                          version, two hexadecimal numbers
//   dolvex_v4_105.upd             the package, relative to the descriptor's folder
//   1F                            a hexadecimal number, not used
//   any text                      not used
//
// Lines end at any run of CR and LF, so empty lines do not count.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Only the first five lines matter: a longer file is read up to here and the rest ignored.
constexpr std::size_t kMaxDescriptorBytes = 32767;

// The descriptor's bytes, at most kMaxDescriptorBytes; nothing when it is not a readable regular file.
std::optional<std::string> ReadDescriptorFile(const std::string& path);

struct UpgradeDescriptor {
  std::uint16_t version = 0;  // major in the high byte, minor in the low byte
  std::string packagePath;    // firmware folder + "/" + line 3
};

// Nothing when a line is missing or malformed, or when line 3 leaves the firmware folder (an
// absolute path or a ".." part; a backslash separates folders).
std::optional<UpgradeDescriptor> ParseDescriptor(std::string_view text, const std::string& firmwareFolder);
