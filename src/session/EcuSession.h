#pragma once
// The program's session with the ECU: the working configuration, the identity of the ECU units the
// main timer found, the debounced-send countdowns and the unsaved state. One instance, held by the
// main window and edited in place by every window. Only the user-interface thread touches it.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "session/MainWindowServices.h"

constexpr int kCnfWords = 80;
constexpr int kCnf2Words = 64;
constexpr int kMapPages = 3;
constexpr int kMapPageBytes = 256;  // 16 x 16, byte index 16 x row + column
constexpr std::size_t kMaxFilePathLength = 1999;

using MapPage = std::array<std::uint8_t, kMapPageBytes>;

// Live state of ECU unit 1, refreshed from its live words on every on-line tick.
struct EcuUnit1State {
  std::uint16_t LiveFirmwareVersion = 0;  // VID word 6
  std::uint16_t StatusWord = 0;           // bits 1-3 fuel mode (2 = gas), bits 5-8 cylinder count
  std::uint16_t LockWord = 0;  // VID2 0x76: bit 0 configuration locked, bit 1 emulations off, 2-6 map page
  std::uint32_t ActiveErrors = 0;  // VID 8 low, 9 high
  std::uint32_t StoredErrors = 0;  // VID 12 low, 13 high
};

// Live state of ECU unit 2 (the second board, channel 1).
struct EcuUnit2State {
  std::uint16_t StatusWord = 0;
  std::uint32_t ActiveErrors = 0;
  std::uint32_t StoredErrors = 0;
};

class EcuSession {
 public:
  explicit EcuSession(MainWindowServices& mainWindow);

  // --- the record, in this order ---
  // Taken with a try-enter by the stable reads: refuses other threads, never its owner.
  std::recursive_mutex ConfigReadLock;
  bool InterfaceUpdateNeeded = false;
  std::int32_t SessionLinkState = 0;  // link state of channel 0 last handled by the main timer
  std::int32_t ConfigSendCountdown = 0;
  bool SendInProgress = false;
  bool CNF_MODIFICADO[kCnfWords] = {};
  std::int16_t CNF[kCnfWords] = {};
  bool CNF2_MODIFICADO[kCnf2Words] = {};
  std::int16_t CNF2[kCnf2Words] = {};
  std::int32_t MapSendCountdown[kMapPages] = {};
  EcuUnit1State Unit1;
  EcuUnit2State Unit2;
  std::int32_t TotalCylinders = 0;
  std::int32_t PlatformNumber = 0;
  std::uint32_t FirmwareVersion = 0;
  bool LockNoticeArmed = false;
  bool ConfigUnsaved = false;
  std::string CurrentFilePath;  // empty = none; at most kMaxFilePathLength characters
  bool ConnectInProgress = false;

  // --- beside the record ---
  std::array<MapPage, kMapPages> MapPages{};  // page 0 is the correction map
  bool TimerBusy = false;                     // the main timer's handler is running

  // --- small operations ---
  bool IsCnfBlank() const;  // CNF words 0-19 all zero
  void ClearCnf();          // all CNF words to zero, flags untouched
  void ClearModifiedFlags();
  void MarkUnsaved();
  void MarkSaved();
  void ShowFileName(const std::string& path);
  int ShowMessageBox(const std::string& title, const std::string& text);

  MainWindowServices& mainWindow() { return mainWindow_; }

  // Where the session learns the link state (0-3) of an ECU channel. Whoever owns the link sets it;
  // while it is unset every channel reads as off line (0).
  using LinkStateQuery = std::function<int(int channel)>;
  LinkStateQuery LinkStateSource;
  int LinkState(int channel) const { return LinkStateSource ? LinkStateSource(channel) : 0; }

  // The main timer as change marking sees it; whoever runs the timer sets both. A change made while
  // the timer is stopped runs its handler once. Unset, the timer counts as running.
  std::function<bool()> MainTimerEnabled;
  std::function<void()> MainTimerHandler;

  // The last send gave up without the ECU holding the block; the status bar says so until a later
  // send gets through or the next connect starts.
  bool SendFailed = false;

 private:
  MainWindowServices& mainWindow_;
};

// The file-name part of a path: what follows its last '/' or '\'.
std::string FileNameOfPath(const std::string& path);
