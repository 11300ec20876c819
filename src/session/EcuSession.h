#pragma once
// The program's session with the ECU: the working configuration, the identity of the ECU units the
// main timer found, the debounced-send countdowns and the unsaved state. One instance, held by the
// main window and edited in place by every window. Only the user-interface thread touches it.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/LinkTypes.h"
#include "link/usb/UsbRequests.h"
#include "platform/RegularFile.h"
#include "session/ConfigChanges.h"
#include "session/MainWindowServices.h"

using usb::kCnf2Words;
using usb::kCnfWords;
constexpr int kMapPages = 3;
constexpr int kMapPageBytes = static_cast<int>(usb::kMapSize);  // 16 x 16, byte index 16 x row + column
constexpr std::size_t kMaxFilePathLength = 1999;

using MapPage = std::array<std::uint8_t, usb::kMapSize>;
using CnfBlock = std::array<std::int16_t, kCnfWords>;
using Cnf2Block = std::array<std::int16_t, kCnf2Words>;

// Live state of ECU unit 1, copied from its live words by the main timer on every on-line tick.
struct EcuUnit1State {
  std::uint16_t LiveFirmwareVersion = 0;  // kVidFirmwareVersion
  std::uint16_t StatusWord = 0;           // bits 1-3 fuel mode (2 = gas), bits 5-8 cylinder count
  std::uint16_t LockWord =
      0;  // kVid2LockWord: bit 0 configuration locked, bit 1 emulations off, 2-6 map page
  std::uint32_t ActiveErrors = 0;  // kVidActiveErrorsLow and High
  std::uint32_t StoredErrors = 0;  // kVidStoredErrorsLow and High
};

// Live state of ECU unit 2 (the second board, channel 1).
struct EcuUnit2State {
  std::uint16_t StatusWord = 0;
  std::uint32_t ActiveErrors = 0;
  std::uint32_t StoredErrors = 0;
};

// Where the session stands with the first ECU, as the main timer last handled the link: off line,
// the interface alone, a connect sequence under way, on line with the ECU the connect read, or the
// ECU in its boot loader. Connecting lasts from the start of a connect sequence to its end, however it
// ends: on line when it completed, back where the session stood before otherwise.
enum class SessionLinkState { OffLine, InterfaceOnly, Connecting, OnLine, BootMode };

class EcuSession {
 public:
  explicit EcuSession(MainWindowServices& mainWindow);

  // --- the record, in this order ---
  // Taken with a try-enter by the stable reads: refuses other threads, never its owner.
  std::recursive_mutex ConfigReadLock;
  bool InterfaceUpdateNeeded = false;
  std::int32_t ConfigSendCountdown = 0;
  bool SendInProgress = false;
  std::array<bool, kCnfWords> CNF_MODIFICADO{};
  CnfBlock CNF{};  // items by name in session/ConfigItems.h
  std::array<bool, kCnf2Words> CNF2_MODIFICADO{};
  Cnf2Block CNF2{};
  std::int32_t MapSendCountdown[kMapPages] = {};
  EcuUnit1State Unit1;
  EcuUnit2State Unit2;
  std::int32_t TotalCylinders = 0;
  std::int32_t PlatformNumber = 0;
  std::uint32_t FirmwareVersion = 0;
  bool LockNoticeArmed = false;
  bool ConfigUnsaved = false;
  std::string CurrentFilePath;  // empty = none; at most kMaxFilePathLength characters

  // --- beside the record ---
  std::array<MapPage, kMapPages> MapPages{};  // page 0 is the correction map
  // The main timer's handler is running: its guard against running again inside its own waits, no
  // part of where the session stands with the link.
  bool TimerBusy = false;
  bool RereadInProgress = false;  // a window's re-read of the configuration runs
  // Where the session stands with the link (SessionLinkState). Only the main timer moves it.
  SessionLinkState LinkStateHandled() const { return linkState_; }
  // A connect sequence runs: the working copy may be half read, and the ECU is not yet the session's.
  bool IsConnecting() const { return linkState_ == SessionLinkState::Connecting; }
  // The last connect sequence completed, and the main timer has not seen the link leave since.
  bool IsConnected() const { return linkState_ == SessionLinkState::OnLine; }
  // The link's connection whose ECU the working copy and the identity belong to: the one the last
  // connect sequence began on. Everything that waits for, reads from or writes to the ECU stops once
  // the link has another (session/SessionConnection.h).
  ConnectionNumber Connection() const { return connection_; }
  // The working copy as each read of the ECU's configuration under way found it, the innermost last.
  // A read that cannot complete puts it back, word by word, where it took the ECU's; a window's Cancel
  // meanwhile gives its edits back here as well, so that the working copy put back is as the user left
  // it (session/ConfigRead.h).
  struct WorkingCopyAtRead {
    CnfBlock cnf{};
    std::array<bool, kCnfWords> cnfModified{};
    Cnf2Block cnf2{};
    std::array<bool, kCnf2Words> cnf2Modified{};
    std::array<MapPage, kMapPages> maps{};
  };
  std::vector<WorkingCopyAtRead*> ReadsUnderWay;
  // The connection whose ECU the live words the session copies (errors, status) came from: the one
  // it is connected to; kNoConnection while it is not (a connect under way included).
  ConnectionNumber DataConnection() const { return IsConnected() ? connection_ : kNoConnection; }

  // Revisions of the working configuration and its listeners. Changes are told once per operation
  // (see ConfigOperation), never while one runs.
  ConfigChangeNotice Changes;

  // One operation on the working configuration (a change marked, a file opened, a read from the
  // ECU): what changed while the outermost one is open is told once, when it ends. A block counts
  // as changed when it was noted or when its words differ from what listeners were last told.
  class ConfigOperation {
   public:
    explicit ConfigOperation(EcuSession& session);
    ~ConfigOperation();
    ConfigOperation(const ConfigOperation&) = delete;
    ConfigOperation& operator=(const ConfigOperation&) = delete;

   private:
    EcuSession& session_;
  };
  // Within an operation (or, outside one, told at once): a block changed, or was replaced whole.
  void NoteBlockChanged(ConfigBlock block);
  void NoteReplaced(std::initializer_list<ConfigBlock> blocks);
  // Blocks were replaced whole within the operation still open: listeners have not heard of it yet.
  bool ReplacementUntold() const { return pendingChange_.replaced; }
  // How often blocks were replaced whole (read from the ECU, a file opened, factory defaults), so
  // that a read can tell whether something else replaced the working copy while it waited.
  std::uint64_t Replacements() const { return replacements_; }

  // Where the working copy came from: the ECU a connect read it from, known by its agreed serial
  // number, platform and firmware, or a file, a reference or the factory defaults the user took. A
  // window's record of edits belongs to the origin it was made on: once the working copy comes from
  // another, what the edits replaced is no longer there to be given back.
  struct EcuOrigin {
    std::uint32_t serial = 0;
    std::int32_t platform = 0;
    std::uint32_t firmware = 0;
    bool operator==(const EcuOrigin&) const = default;
  };
  // A connect read the working copy from `ecu`: the same origin when the copy already was that ECU's
  // (a reconnect), another otherwise.
  void TakeWorkingCopyFrom(const EcuOrigin& ecu);
  // The user took another configuration (a file, a reference, the factory defaults): always another
  // origin. On line it goes to the ECU on line, whose next connect then keeps the origin.
  void TakeOtherConfiguration();
  // Changes whenever the origin does; windows compare it, nothing else.
  std::uint64_t WorkingCopyOrigin() const { return origin_; }

  // The working copy as a configuration file keeps it.
  struct FileContent {
    CnfBlock cnf{};
    Cnf2Block cnf2{};
    MapPage map{};
    bool operator==(const FileContent&) const = default;
  };
  FileContent ContentForFile() const;
  // What the file named in the status bar (the current file, or a reference) holds: the working
  // copy as it was when last loaded from or saved to it. None while no file is named.
  std::optional<FileContent> NamedFileContent;
  // The file last loaded or saved, as it was on disk right after, so that Save can tell whether
  // something else has written it since.
  struct FileOnDisk {
    std::string path;
    plat::FileStamp stamp;
  };
  std::optional<FileOnDisk> LastFileOnDisk;
  // The ECU's configuration replaced `replaced`, the working copy before the read. A read that
  // changed nothing leaves the file current, with its unsaved mark. Otherwise a file that does not
  // hold what was read is named no more, so that Save asks for a name instead of writing the ECU's
  // configuration over the file; and when that dropped the file or replaced unsaved changes, the
  // main window's notice line says so. `owedKept`: the read kept every word the user owes the ECU, so
  // that only words the ECU changed by itself came in; the notice says that instead.
  void ForgetFileNotHoldingWorkingCopy(const FileContent& replaced, bool owedKept = false);

  // --- small operations ---
  bool IsCnfBlank() const;  // CNF words 0-19 all zero
  void ClearCnf();          // all CNF words to zero, flags untouched
  void ClearModifiedFlags();
  // Every edit of a CNF or CNF2 word goes through here: the word and its modified flag. The one who
  // edits marks the configuration changed once the action is done (MarkConfigChanged).
  void WriteWord(ConfigBlock block, int index, std::int16_t value);
  void MarkUnsaved();
  void MarkSaved();
  void ShowFileName(const std::string& path);
  int ShowMessageBox(const std::string& title, const std::string& text);

  MainWindowServices& mainWindow() { return mainWindow_; }

  // Where the session learns the link state (a kLinkState value) of an ECU channel. Whoever owns the
  // link sets it; while it is unset every channel reads as off line.
  using LinkStateQuery = std::function<int(int channel)>;
  LinkStateQuery LinkStateSource;
  int LinkState(int channel) const { return LinkStateSource ? LinkStateSource(channel) : kLinkStateOffLine; }

  // The main timer as change marking sees it; whoever runs the timer sets both. A change made while
  // the timer is stopped runs its handler once. Unset, the timer counts as running.
  std::function<bool()> MainTimerEnabled;
  std::function<void()> MainTimerHandler;

  // The ECU's configuration as the session last knew it held it: read from it, or held by it after a
  // send. The working copy is that with the user's words the ECU has not taken over it: a word that
  // differs from it is owed to the ECU.
  CnfBlock EcuCnf{};
  Cnf2Block EcuCnf2{};
  std::array<MapPage, kMapPages> EcuMapPages{};
  struct ChangesNotTaken;
  // What the session knows of the ECU's blocks, kept so that a read that fails can give it back.
  struct EcuBlocks;
  EcuBlocks EcuContent() const;
  void RestoreEcuContent(const EcuBlocks& blocks);
  // The ECU's block as read now goes under the working copy. `keepOwed`: every word the working copy
  // owes the ECU keeps the user's value, the others take the ECU's (a re-read); otherwise the ECU's
  // block replaces the working one (the connect). The modified flags then mark the words owed.
  void TakeEcuCnf(const CnfBlock& read, bool keepOwed);
  void TakeEcuCnf2(const Cnf2Block& read, bool keepOwed);
  void TakeEcuMapPage(int page, const MapPage& read, bool keepOwed);
  // How many words of the working copy the ECU's blocks have changed so far. A read compares it
  // before and after, so that what a window wrote into the copy while the read waited (a page's
  // load, an edit) is never taken for something the ECU changed.
  std::uint64_t WordsTakenFromEcu() const { return wordsTakenFromEcu_; }
  // The ECU holds the block as sent.
  void EcuHoldsCnf(const CnfBlock& sent) { EcuCnf = sent; }
  void EcuHoldsCnf2(const Cnf2Block& sent) { EcuCnf2 = sent; }
  void EcuHoldsMapPage(int page, const MapPage& sent) { EcuMapPages[static_cast<std::size_t>(page)] = sent; }
  // The working configuration (CNF and CNF2), or a map page, holds words the ECU does not.
  bool OwesConfiguration() const { return CNF != EcuCnf || CNF2 != EcuCnf2; }
  bool OwesMapPage(int page) const {
    return MapPages[static_cast<std::size_t>(page)] != EcuMapPages[static_cast<std::size_t>(page)];
  }
  // A block that owes the ECU nothing leaves the changes not taken, however it came to that (the
  // user put its words back, the ECU took them, a read brought them); once none is owed any more, the
  // status bar no longer says that a send failed. Only the first `exchangedPages` map pages are ever
  // sent; the others owe nothing.
  void ForgetChangesNoLongerOwed(int exchangedPages);

  // A send gave up or was refused, and the ECU has not taken the block since; the status bar says so,
  // steadily, until a send gets through, nothing is owed any more, or the next connect starts.
  bool SendFailed = false;
  // How many sends ended without the ECU holding their block (gave up, refused, or the link
  // dropped), not counting those that stopped for a newer change of the block, which goes out in its
  // turn. Closing the window tells the user when one ended so while the close waited.
  std::uint64_t SendsNotHeld = 0;
  // Changes the ECU has not taken, by block. They stay in the working copy through every re-read
  // (a re-read waits for them as for a send that is due) and go out again, with read-back, once the
  // ECU takes changes; a connect replaces them.
  struct ChangesNotTaken {
    bool config = false;
    std::array<bool, kMapPages> maps{};
    bool Any() const;
  };
  struct EcuBlocks {
    CnfBlock cnf{};
    Cnf2Block cnf2{};
    std::array<MapPage, kMapPages> maps{};
  };
  // Refused by a locked ECU: due again as soon as it is unlocked.
  ChangesNotTaken RefusedByLock;
  // Their send gave up without the ECU holding the block: due again a few times on their own
  // (GaveUpRetry), then at the user's next change, at the close, or never once a connect replaced them.
  ChangesNotTaken SendsGaveUp;
  // How a block whose send gave up goes again on its own: `left` more times, each `ticks` main-timer
  // ticks after the last gave up. Index 0 is the configuration, 1 + p map page p.
  struct GaveUpRetry {
    int left = 0;
    int ticks = 0;
  };
  std::array<GaveUpRetry, 1 + kMapPages> GaveUpRetries{};

 private:
  friend class MainTimer;              // moves the link state; nothing else does
  friend class SessionLinkTestAccess;  // tests that stage a link state without a main timer
  void MoveLinkState(SessionLinkState to) { linkState_ = to; }
  // A connect sequence starts on `connection`.
  void StartConnecting(ConnectionNumber connection) {
    linkState_ = SessionLinkState::Connecting;
    connection_ = connection;
  }

  void EndConfigOperation();

  MainWindowServices& mainWindow_;
  SessionLinkState linkState_ = SessionLinkState::OffLine;
  ConnectionNumber connection_ = kNoConnection;
  int configOperationDepth_ = 0;
  std::uint64_t replacements_ = 0;
  std::uint64_t origin_ = 0;
  std::uint64_t wordsTakenFromEcu_ = 0;
  std::optional<EcuOrigin> originEcu_;  // the ECU whose configuration the working copy is
  ConfigChange pendingChange_;
  // The blocks as listeners were last told of them.
  CnfBlock toldCnf_{};
  Cnf2Block toldCnf2_{};
  std::array<MapPage, kMapPages> toldMapPages_{};
};

// The file-name part of a path: what follows its last '/' or '\'.
std::string FileNameOfPath(const std::string& path);
