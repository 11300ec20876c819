/*
 * Parses the update information file: lines are split with empty ones dropped, and the first must
 * begin with the marker. The size line is read as hexadecimal, and the installer's address must
 * yield a plain file name. Version texts are compared as three decimal numbers.
 */
#include "upgrade/UpdateInfo.h"

#include <charconv>
#include <vector>

namespace {

constexpr std::string_view kMarker = "MERVANE_UPGRADE_INFO";
constexpr std::size_t kLongestFileName = 128;

// Example: "a\r\n\r\nb\n" gives "a" and "b"; a run of CR and LF counts as one line end.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end != start) lines.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = text.find_first_not_of("\r\n", end);
    if (start == std::string_view::npos) break;
  }
  return lines;
}

bool IsFileNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

// "%lX": optional blanks, an optional "0x", hexadecimal digits; what follows them is not looked at.
std::optional<std::uint32_t> ParseHexSize(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  text.remove_prefix(first);
  // A "0x" is stripped only when something follows it.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // Example: " 0x1F kB" gives 31; a number past 32 bits fails with result_out_of_range.
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<VersionNumbers> ParseVersion(std::string_view text) {
  VersionNumbers numbers{0, 0, 0};
  std::size_t field = 0;
  std::size_t start = 0;
  // Only the first three fields are read; "1,2.3.4" gives 1, 2, 3, and "2.5" gives 2, 5, 0.
  while (field < numbers.size()) {
    const std::size_t end = text.find_first_of(".,", start);
    const std::string_view part = text.substr(start, end == std::string_view::npos ? end : end - start);
    const auto [stop, error] = std::from_chars(part.data(), part.data() + part.size(), numbers[field]);
    // An empty field, as in "1..2" or "", or a trailing non-digit, as in "1a", makes the whole
    // text invalid.
    if (part.empty() || error != std::errc() || stop != part.data() + part.size()) return std::nullopt;
    ++field;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return numbers;
}

bool IsNewerVersion(std::string_view offered, std::string_view own) {
  const std::optional<VersionNumbers> theirs = ParseVersion(offered);
  const std::optional<VersionNumbers> ours = ParseVersion(own);
  // std::array compares element by element, so 2.0.0 is newer than 1.9.9.
  return theirs && ours && *theirs > *ours;
}

std::optional<std::string> InstallerFileName(std::string_view url) {
  if (url.rfind("https://", 0) != 0) return std::nullopt;
  constexpr std::size_t kHostStart = 8;  // after "https://"
  const std::size_t pathStart = url.find('/', kHostStart);
  // A slash right after the scheme means no host, and an address without a path has no file name.
  if (pathStart == std::string_view::npos || pathStart == kHostStart) return std::nullopt;
  const std::string_view name = url.substr(url.rfind('/') + 1);
  if (name.empty() || name.size() > kLongestFileName || name.front() == '.') return std::nullopt;
  for (const char c : name)
    if (!IsFileNameCharacter(c)) return std::nullopt;
  return std::string(name);
}

std::optional<UpdateInfo> ParseUpdateInfo(std::string_view text) {
  const std::vector<std::string_view> lines = SplitLines(text);
  if (lines.size() < 5 || lines[0].rfind(kMarker, 0) != 0) return std::nullopt;
  const std::optional<std::uint32_t> size = ParseHexSize(lines[3]);
  std::optional<std::string> name = InstallerFileName(lines[2]);
  if (!size || !name) return std::nullopt;
  return UpdateInfo{std::string(lines[1]), std::string(lines[2]), *size, std::string(lines[4]),
                    std::move(*name)};
}
