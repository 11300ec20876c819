// Feeds arbitrary bytes to the update information parser: it must never fail abruptly, and a local
// file name it takes is always a plain name.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "FuzzSupport.h"
#include "upgrade/UpdateInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<UpdateInfo> info = ParseUpdateInfo(text);
  fuzz::Require(
      !info || (!info->installerName.empty() && info->installerName.find('/') == std::string::npos &&
                info->installerName.front() != '.'),
      "a local file name taken is a plain name");
  if (info) IsNewerVersion(info->versionText, "1.6.58.0");
  ParseVersion(text);
  return 0;
}
