#pragma once
// What the program's other windows reach of the main window, through FMain: the session, the link,
// the options, the fuel toggle, the shortcut keys, the OBD-II lambda and status copy, the clear-logs
// command, the program folder, the session's change notices and (from MainWindowServices) the message
// and file dialogs. The main window implements it; tests
// fake it. Nothing here names a widget, so a window folder can include it without the main window's
// headers.

#include <memory>
#include <string>

#include "link/LinkView.h"
#include "session/EcuSession.h"
#include "session/MainWindowServices.h"
#include "session/ObdStatus.h"
#include "session/ProgramOptions.h"

class SessionSignals;  // windowing/SessionSignals.h: the session's change notices as Qt signals

// Key codes as the key handlers compare them, whatever the window system calls the keys.
namespace keys {
constexpr int kNone = 0;  // a consumed key
constexpr int kLineFeed = 10;
constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kF1 = 0x70;  // F1 to F12 follow in order
constexpr int kF3 = kF1 + 2;
constexpr int kF10 = kF1 + 9;
constexpr int kF12 = kF1 + 11;
constexpr int kKeypadPlus = 0x6B;
constexpr int kKeypadMinus = 0x6D;
constexpr int kPlus = 0xBB;   // the plus key of the main keyboard
constexpr int kMinus = 0xBD;  // the minus key of the main keyboard
}  // namespace keys

// The modifier and mouse-button states that come with a key, combinable.
enum KeyShiftState : unsigned { kShiftHeld = 1, kCtrlHeld = 2, kAltHeld = 4, kMouseButtonHeld = 8 };
using KeyShift = unsigned;

class MainWindowAccess : public MainWindowServices {
 public:
  MainWindowAccess(const MainWindowAccess&) = delete;
  MainWindowAccess& operator=(const MainWindowAccess&) = delete;

  EcuSession& Session;
  TOpcionesAvanzadas& Options;

  // The link as the windows read it and send through it; with no link every word reads 0 and
  // frames go nowhere.
  virtual LinkView& Link() = 0;
  // Reads the ECU's configuration into the session; false when it failed or there is no link (the
  // session keeps what it took). Windows go through the session's re-read (session/ConfigReread.h),
  // which waits its turn for it.
  virtual bool ReadConfiguration() = 0;
  // Zeros map page `page` in the session and sends it to the ECU (session/MapPageRecords.h); false,
  // with nothing done, without a link.
  virtual bool ClearEcuMapPage(int page) = 0;

  // The fuel toggle to the first ECU.
  virtual void ToggleFuel() = 0;
  // The program's shortcut keys; a window passes on the keys it does not handle itself. A key acted on
  // is set to keys::kNone.
  virtual void FormKeyDown(int& key, KeyShift shift) = 0;
  // The lambda the OBD-II short-term trim stands for.
  virtual int GetLambdaFromObdTrim() const = 0;
  // The session's change notices as signals, one source for every window: a window that reloads
  // when the working configuration is replaced connects to it.
  virtual SessionSignals& SessionChanges() = 0;
  // The main window's clear-logs command: the ECU's logs cleared with mask 0x3FFC and argument 20.
  virtual void SBClearLogsClick() = 0;
  // The interface's OBD-II status record as the main window copied it last.
  virtual const obd::Record& ObdStatus() const = 0;
  // The program folder, ending in '/'; empty before start-up recorded it.
  virtual std::string AppDir() const = 0;

 protected:
  // The implementation owns the two; they may still be under construction when this runs.
  MainWindowAccess(EcuSession& session, TOpcionesAvanzadas& options) : Session(session), Options(options) {}
  ~MainWindowAccess() override = default;
};

// The one main window, while it exists.
inline MainWindowAccess* FMain = nullptr;

// The main window's link; without a main window, no link.
inline LinkView& WindowLink() {
  return FMain ? FMain->Link() : NoLink();
}
