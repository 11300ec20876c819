// Any text read as the update information. Information taken is the file's lines as they stand
// (runs of CR and LF end a line): the first begins with the marker, the version, address and check
// value are lines 2, 3 and 5, and the local file name is the address's last part, a plain name.
// The version comparison gives what the first three numbers of the offered version give against
// the program's own 1.6.58: newer only when they are greater, never for a line that is no version.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "upgrade/UpdateInfo.h"

namespace {

constexpr std::string_view kOwnVersion = "1.6.58.0";
constexpr std::array<std::uint64_t, 3> kOwnNumbers = {1, 6, 58};

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
    if (i > start) lines.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return lines;
}

// The first three numbers of a version line, missing ones 0; none when one of them is not a
// decimal number of 32 bits. What follows the third number's separator is not looked at.
std::optional<std::array<std::uint64_t, 3>> VersionOf(std::string_view text) {
  std::array<std::uint64_t, 3> numbers{0, 0, 0};
  std::size_t field = 0;
  std::size_t digits = 0;
  for (std::size_t i = 0; i <= text.size() && field < numbers.size(); ++i) {
    if (i == text.size() || text[i] == '.' || text[i] == ',') {
      if (digits == 0) return std::nullopt;
      ++field;
      digits = 0;
      if (i == text.size()) break;
      continue;
    }
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    numbers[field] = numbers[field] * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (numbers[field] > 0xFFFFFFFFu) return std::nullopt;
    ++digits;
  }
  return numbers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  const std::vector<std::string_view> lines = Lines(text);
  const std::optional<UpdateInfo> info = ParseUpdateInfo(text);
  if (info) {
    fuzz::Require(lines.size() >= 5 && lines[0].starts_with("MERVANE_UPGRADE_INFO"),
                  "information is taken only from five lines under the marker");
    fuzz::Require(
        info->versionText == lines[1] && info->installerUrl == lines[2] && info->checkValue == lines[4],
        "the version, address and check value are the file's lines as they stand");
    fuzz::Require(info->installerUrl.starts_with("https://"), "the installer comes over https");
    fuzz::Require(!info->installerName.empty() && info->installerName.find('/') == std::string::npos &&
                      info->installerName.front() != '.' &&
                      info->installerUrl.ends_with("/" + info->installerName),
                  "the local file name is the address's last part, a plain name");
  }

  // The offered version: the file's second line, or the whole text when it has none.
  const std::string_view offered = lines.size() > 1 ? lines[1] : text;
  const auto numbers = VersionOf(offered);
  fuzz::Require(IsNewerVersion(offered, kOwnVersion) == (numbers && *numbers > kOwnNumbers),
                "an offered version is newer exactly when its first three numbers are greater");
  fuzz::Require(IsNewerVersion(kOwnVersion, offered) == (numbers && *numbers < kOwnNumbers),
                "the own version is newer exactly when the offered one's numbers are smaller");
  fuzz::Require(!IsNewerVersion(offered, offered), "no version is newer than itself");
  return 0;
}
