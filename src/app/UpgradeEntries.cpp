/*
 * Keeps the notices tick's decisions as plain state: a once-per-run notice flag, a countdown that
 * spaces out how often the ECU entry is decided while on line, and the interface entry's last
 * shown state, so its widget is only touched on a change.
 */
#include "app/UpgradeEntries.h"

#include <cstdio>

#include "link/LinkTypes.h"

namespace {

std::string Caption(const char* name, std::uint16_t version) {
  if (version == 0) return name;
  char text[16];
  // The high byte is printed in hex and the low byte as two hex digits: 0x0305 gives "3.05" and
  // 0x037A gives "3.7a".
  std::snprintf(text, sizeof text, "%x.%2.2x", version / 256, version % 256);
  return std::string(name) + text;
}

}  // namespace

bool UpgradeEntries::TakeNotice(bool& interfaceUpdateNeeded) {
  if (!interfaceUpdateNeeded || NoticeShown) return false;
  interfaceUpdateNeeded = false;
  NoticeShown = true;
  return true;
}

bool UpgradeEntries::EcuEntryEnabled(int linkState, bool slowPlatform) {
  if (linkState == kLinkStateOnLine) {
    // The countdown starts at 2, so on the first on-line tick it drops to 1 and the earlier state
    // stands. Off line, the state follows boot mode at once and the countdown is left untouched.
    if (--UpgradeEntryCountdown <= 0) {
      ecuEnabled_ = !slowPlatform;
      UpgradeEntryCountdown = slowPlatform ? 10 : 1;
    }
  } else {
    ecuEnabled_ = linkState == kLinkStateBootMode;
  }
  return ecuEnabled_;
}

bool UpgradeEntries::InterfaceEntryChanged(std::uint16_t fileVersion, bool enabled, int& shownVersion) {
  if (shownVersion == fileVersion && interfaceShownEnabled_ == enabled) return false;
  shownVersion = fileVersion;
  interfaceShownEnabled_ = enabled;
  return true;
}

std::string UpgradeEntries::EcuCaption(std::uint16_t fileVersion) {
  return Caption(fileVersion ? "DOLVEX           V-" : "DOLVEX", fileVersion);
}

std::string UpgradeEntries::InterfaceCaption(std::uint16_t fileVersion) {
  return Caption(fileVersion ? "TRELLIK  V-" : "TRELLIK", fileVersion);
}
