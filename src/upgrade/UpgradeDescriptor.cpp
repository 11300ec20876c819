/*
 * Reads and parses upgrade descriptors. The file is read in 512-byte pieces up to
 * kMaxDescriptorBytes. Its first five non-empty lines then give the version and a package path
 * that is kept below the firmware folder.
 */
#include "upgrade/UpgradeDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::string_view kMagic = "MERVANE_UPGRADE_INFO";
constexpr std::size_t kMaxNameLength = 1024;

std::vector<std::string_view> Lines(std::string_view text, std::size_t wanted) {
  std::vector<std::string_view> lines;
  std::size_t position = 0;
  while (lines.size() < wanted) {
    // Runs of CR and LF are skipped first, so empty lines never count.
    position = text.find_first_not_of("\r\n", position);
    if (position == std::string_view::npos) break;
    const std::size_t end = std::min(text.find_first_of("\r\n", position), text.size());
    lines.push_back(text.substr(position, end - position));
    position = end;
  }
  return lines;
}

// A hexadecimal number as "%lx" reads it: blanks, a sign and "0x" allowed. Where it stopped goes
// to `rest`.
std::optional<unsigned long> ScanHex(std::string_view field, std::string_view& rest) {
  // strtoul needs a zero-terminated string, which a view does not give.
  const std::string copy(field);
  char* end = nullptr;
  const unsigned long value = std::strtoul(copy.c_str(), &end, 16);
  if (end == copy.c_str()) return std::nullopt;
  rest = field.substr(static_cast<std::size_t>(end - copy.c_str()));
  return value;
}

// Line 3 as a path below the firmware folder, or nothing when it would leave it.
std::optional<std::string> PackageName(std::string_view line) {
  // Longer names are cut to 1024 characters before checking.
  std::string name(line.substr(0, kMaxNameLength));
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.empty() || name.front() == '/') return std::nullopt;
  std::size_t start = 0;
  // Each part between slashes is compared, the last one included; "a/../b" and ".." are refused,
  // while "a..b" is kept.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    if (name.compare(start, end - start, "..") == 0) return std::nullopt;
    start = end + 1;
  }
  return name;
}

}  // namespace

std::optional<std::string> ReadDescriptorFile(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO; fstat then refuses anything but a regular
  // file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::string text;
  struct stat status {};
  bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  while (ok && text.size() < kMaxDescriptorBytes) {
    char piece[512];
    const std::size_t want = std::min(sizeof piece, kMaxDescriptorBytes - text.size());
    const ssize_t got = ::read(fd, piece, want);
    // An interrupted read is retried; any other error discards the text.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    text.append(piece, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return text;
}

std::optional<UpgradeDescriptor> ParseDescriptor(std::string_view text, const std::string& firmwareFolder) {
  text = text.substr(0, text.find('\0'));  // the text ends at the first zero byte
  const std::vector<std::string_view> lines = Lines(text, 5);
  if (lines.size() < 5 || !lines[0].starts_with(kMagic)) return std::nullopt;

  std::string_view rest;
  const auto major = ScanHex(lines[1], rest);
  if (!major || !rest.starts_with('.')) return std::nullopt;
  const auto minor = ScanHex(rest.substr(1), rest);
  if (!minor) return std::nullopt;

  const auto name = PackageName(lines[2]);
  if (!name || !ScanHex(lines[3], rest)) return std::nullopt;

  UpgradeDescriptor descriptor;
  // Example: "3.7A" gives major 3 and minor 0x7A, so version 0x037A; each number keeps only its
  // low byte.
  descriptor.version = static_cast<std::uint16_t>(((*major & 0xFF) << 8) | (*minor & 0xFF));
  descriptor.packagePath = firmwareFolder + "/" + *name;
  return descriptor;
}
