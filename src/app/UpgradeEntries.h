#pragma once
// What the main window's 1 s notices timer decides for the two firmware upgrade entries and the old
// interface notice, apart from the widgets, so that a run of ticks can be followed state by state.

#include <cstdint>
#include <string>

class UpgradeEntries {
 public:
  // Interface firmware from this version on (its boot loader reports exactly this) can be upgraded.
  static constexpr std::uint16_t kFirstUpgradableInterface = 0x1B;

  static bool InterfaceEntryEnabled(std::uint16_t interfaceVersion) {
    return interfaceVersion >= kFirstUpgradableInterface;
  }
  // True once per run, when the session asked for the notice; the request is taken.
  bool TakeNotice(bool& interfaceUpdateNeeded);
  // The ECU entry's state for this tick, from channel 0's link state. An ECU on line is decided on
  // the tick where the countdown runs out: never on a slow platform (decided again 10 ticks later),
  // otherwise on every tick.
  bool EcuEntryEnabled(int linkState, bool slowPlatform);
  // True when the interface entry must be set again: its version or enabled state changed.
  bool InterfaceEntryChanged(std::uint16_t fileVersion, bool enabled, int& shownVersion);

  // "DOLVEX           V-3.7a"; the bare name for version 0.
  static std::string EcuCaption(std::uint16_t fileVersion);
  // "TRELLIK  V-1.05"; the bare name for version 0.
  static std::string InterfaceCaption(std::uint16_t fileVersion);

  bool NoticeShown = false;
  int UpgradeEntryCountdown = 2;

 private:
  bool ecuEnabled_ = false;
  bool interfaceShownEnabled_ = false;
};
