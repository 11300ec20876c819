#pragma once
// The main loop of the session: on every tick of the main window's 50 ms timer it asks the link for
// the state of the first ECU, shows it in the status bar and handles it. When an ECU comes on line
// it runs the connect sequence (wait for the interface, identify the ECU, read its whole
// configuration, sanitise it); afterwards every on-line tick copies the live words the session relies
// on into it (session/LiveState.h), refreshes the dashboard and starts the debounced sends.
//
// The main timer is the one that moves where the session stands with the link (SessionLinkState in
// session/EcuSession.h).
//
// User-interface thread only. A tick waits for the ECU while letting the loop run; a tick that
// comes meanwhile finds the session's TimerBusy set and does nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/TQzComm.h"
#include "session/EcuSession.h"

// Tries of each connect step.
constexpr int kConnectTries = 25;

// "%x.%2.2x" of the two bytes: 0x379 is "3.79", 0x1B is "0.1b".
std::string FirmwareVersionText(std::uint32_t version);
// The interface device's name, "V" and its firmware version.
std::string InterfaceVersionText(std::uint32_t version);
// The ECU's model name by platform and cylinder count (bits 5-8 of the status word); the generic
// name for a number that names no platform.
std::string EcuModelText(std::int32_t platformNumber, std::uint16_t statusWord);
// " #" and the ECU's serial number, counted from 4,000,000 on; empty when the ECU reports none.
std::string SerialNumberText(std::uint32_t serialNumber);
// The interface panel: "COM n" for a serial link, which reports its port where an interface reports
// its firmware version, else the interface's name, "V" and its version.
std::string InterfacePanelText(std::uint32_t version);
// The ECU panel from the texts of its parts: model name, "V", firmware version, serial number.
std::string EcuPanelText(const std::string& model, const std::string& firmware, const std::string& serial);
// Every text the link-state panel can show, in the current language: the status bar keeps room for
// the longest.
std::vector<std::string> LinkStatusTexts();

class MainTimer {
 public:
  MainTimer(EcuSession& session, TQzComm& comm) : session_(session), comm_(comm) {}

  // The handler of one tick.
  void Timer1Timer();
  // The window is closing: sends at once, each read back as usual, the changes whose delay has not
  // run out. False when one was due and is not held by the ECU (not on line, not connected yet, or
  // it did not take it).
  bool SendDueChanges();
  // An ECU's firmware upgrade runs with this timer stopped. Meanwhile the session stands as with an
  // ECU in its boot loader: connected to none, it writes nothing. Afterwards the next tick takes the
  // link's state afresh, unless a tick (the upgrade restarts the timer once done) has handled it.
  void HandOverToFirmwareUpgrade();
  void TakeBackFromFirmwareUpgrade();

 private:
  void HandleOffLine();
  void HandleInterfaceOnly();
  void HandleBootMode();
  void HandleOnLine();
  // True when the sequence completed; giving up ends the tick and the next one starts again. The
  // session is connecting from its start to its end, however it ends.
  bool RunConnectSequence();
  bool ConnectSequenceSteps();
  void ShowStatus(const std::string& text);
  // The interface's version (or the serial link's port) in the status bar.
  void ShowInterfaceVersion(std::uint32_t version);
  std::string OnLineText() const;

  EcuSession& session_;
  TQzComm& comm_;
  std::uint32_t shownInterfaceVersion_ = 0;  // 0: none shown
  // The ECU panel names the ECU as two successive frames agree on it, and follows what they agree on.
  void ShowEcuPanel();
  struct EcuPanelShown {
    std::int32_t platform = 0;
    std::uint32_t firmware = 0;
    std::uint16_t cylinders = 0;
    std::uint32_t serial = 0;
    bool operator==(const EcuPanelShown&) const = default;
  };
  std::optional<EcuPanelShown> shownEcuPanel_;  // nothing: the panel shows no ECU
};
