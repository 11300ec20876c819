#pragma once
// The update information file the update server publishes: five lines (runs of CR and LF end a
// line, so empty lines do not count) giving a marker, the offered version, the installer's address,
// its size in hexadecimal and its check value.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The first three numbers of a version text; missing ones count as 0. None when a field is not a
// decimal number, or too large.
using VersionNumbers = std::array<std::uint32_t, 3>;
std::optional<VersionNumbers> ParseVersion(std::string_view text);

// Whether `offered` is a newer version than `own` (major, then minor, then release). An offered
// text that is not a version is never newer.
bool IsNewerVersion(std::string_view offered, std::string_view own);

struct UpdateInfo {
  std::string versionText;      // line 2 as it stands
  std::string installerUrl;     // line 3
  std::uint32_t installerSize;  // line 4
  std::string checkValue;       // line 5
  std::string installerName;    // the local file name taken from line 3
};

// The information, or none when it is not valid: marker missing, a line missing, a size that is not
// hexadecimal, an installer address that is not https or whose last part is no safe file name.
std::optional<UpdateInfo> ParseUpdateInfo(std::string_view text);

// The last "/"-part of an https address when it is a plain file name: letters, digits, ".", "_" and
// "-", 1 to 128 of them, not beginning with "."; none otherwise (also for a query or escapes).
std::optional<std::string> InstallerFileName(std::string_view url);
