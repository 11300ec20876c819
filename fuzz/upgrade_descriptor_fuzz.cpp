// Any file read as an upgrade descriptor. The file reader gives the file's bytes up to its bound; a
// descriptor is taken only when its first line begins with the magic word, and the package it names
// is always a file below the firmware folder: a relative name of one line, of at most 1,024
// characters, with no ".." part.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "upgrade/UpgradeDescriptor.h"

namespace {

constexpr std::string_view kFolder = "/firmware";

bool IsPlainName(std::string_view name) {
  if (name.empty() || name.size() > 1024 || name.front() == '/') return false;
  if (name.find_first_of(std::string_view("\\\r\n\0", 4)) != std::string_view::npos) return false;
  for (;;) {
    const auto slash = name.find('/');
    if (name.substr(0, slash) == "..") return false;
    if (slash == std::string_view::npos) return true;
    name.remove_prefix(slash + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::Text(data, size);
  const auto text = ReadDescriptorFile(fuzz::WriteFile("DOLVEX.txt", bytes));
  fuzz::Require(text && *text == bytes.substr(0, kMaxDescriptorBytes), "the file reads as its bytes");

  const auto descriptor = ParseDescriptor(*text, std::string(kFolder));
  if (!descriptor) return 0;
  const auto first = text->find_first_not_of("\r\n");
  fuzz::Require(
      first != std::string::npos && std::string_view(*text).substr(first).starts_with("MERVANE_UPGRADE_INFO"),
      "a descriptor begins with the magic word");
  const std::string_view path = descriptor->packagePath;
  fuzz::Require(path.starts_with(std::string(kFolder) + "/") && IsPlainName(path.substr(kFolder.size() + 1)),
                "the package lies below the firmware folder");
  return 0;
}
