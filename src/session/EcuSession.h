#pragma once
// The program's session with the ECU: the working configuration, the identity of the ECU units the
// main timer found, what each block still owes the ECU and the unsaved state. One instance, held by the
// main window and edited in place by every window. Only the user-interface thread touches it.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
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
// What the session sends on its own: the configuration (both word blocks go as one) or a map page.
enum class OwedBlock { Configuration, MapPage0, MapPage1, MapPage2 };
constexpr int kOwedBlocks = 1 + kMapPages;
constexpr OwedBlock MapPageOwed(int page) {
  return static_cast<OwedBlock>(static_cast<int>(OwedBlock::MapPage0) + page);
}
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
  // The interface runs firmware that needs updating: the main window tells the user once per
  // arrival of such an interface.
  bool InterfaceUpdateNeeded() const { return interfaceUpdateNeeded_; }
  void InterfaceUpdateNoticed() { interfaceUpdateNeeded_ = false; }
  // A send of a block to the ECU runs, perhaps waiting in a nested event loop: one at a time.
  bool SendInProgress() const { return sendInProgress_; }
  // Claims the send for the caller: false while another one runs.
  bool ClaimSend() { return !std::exchange(sendInProgress_, true); }
  void ReleaseSend() { sendInProgress_ = false; }
  // The live words the session relies on, copied from the link by the main timer on every on-line
  // tick (session/LiveState.h): one copy of the link's, written in that one place.
  EcuUnit1State Unit1;
  EcuUnit2State Unit2;
  std::int32_t TotalCylinders = 0;
  // The ECU's platform and firmware, as two successive identity frames agreed on them during the
  // connect; 0 while none is known. They decide the sanitising, the pages and the pauses.
  std::int32_t PlatformNumber() const { return platformNumber_; }
  std::uint32_t FirmwareVersion() const { return firmwareVersion_; }
  void IdentifyEcu(std::int32_t platform, std::uint32_t firmware) {
    platformNumber_ = platform;
    firmwareVersion_ = firmware;
  }
  void ForgetIdentity() { IdentifyEcu(0, 0); }
  // Whether a send refused by a locked ECU tells the user: once until the main timer arms it again.
  bool TakeLockNotice() { return std::exchange(lockNoticeArmed_, false); }

  // --- the working copy: the configuration the program shows, edits, saves and sends ---
  // Items by name in session/ConfigItems.h; map page 0 is the correction map.
  const CnfBlock& WorkingCnf() const { return cnf_; }
  const Cnf2Block& WorkingCnf2() const { return cnf2_; }
  const MapPage& WorkingMapPage(int page) const { return mapPages_[static_cast<std::size_t>(page)]; }
  std::int16_t WorkingWord(ConfigBlock block, int index) const;
  // Every edit of the working copy goes through these. The one who edits marks the configuration
  // changed once the action is done (MarkConfigChanged, MarkMapChanged); listeners hear of it at the
  // end of the operation that holds the edit (ConfigOperation).
  void WriteWord(ConfigBlock block, int index, std::int16_t value);
  void WriteCnf(const CnfBlock& words) { cnf_ = words; }
  void WriteCnf2(const Cnf2Block& words) { cnf2_ = words; }
  void WriteMapPage(int page, const MapPage& bytes) { mapPages_[static_cast<std::size_t>(page)] = bytes; }
  void WriteMapByte(int page, int index, std::uint8_t value) {
    mapPages_[static_cast<std::size_t>(page)][static_cast<std::size_t>(index)] = value;
  }

  // --- beside the record ---
  // The main timer's handler is running: its guard against running again inside its own waits, no
  // part of where the session stands with the link.
  bool TimerBusy() const { return timerBusy_; }
  // A window's re-read of the configuration runs: one at a time.
  bool RereadInProgress() const { return rereadInProgress_; }
  bool ClaimReread() { return !std::exchange(rereadInProgress_, true); }
  void ReleaseReread() { rereadInProgress_ = false; }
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
    Cnf2Block cnf2{};
    std::array<MapPage, kMapPages> maps{};
  };
  const std::vector<WorkingCopyAtRead*>& ReadsUnderWay() const { return readsUnderWay_; }
  void BeginRead(WorkingCopyAtRead& start) { readsUnderWay_.push_back(&start); }
  void EndRead() { readsUnderWay_.pop_back(); }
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

  // --- the document: the file the working copy belongs to, and whether it holds it ---
  // The current file (Save writes it without asking for a name): empty for none; at most
  // kMaxFilePathLength characters. A reference is named in the status bar but is no current file.
  const std::string& CurrentFilePath() const { return currentFilePath_; }
  void SetCurrentFilePath(const std::string& path) { currentFilePath_ = path; }
  // The working copy holds something no file holds.
  bool ConfigUnsaved() const { return configUnsaved_; }
  // What the file named in the status bar (the current file, or a reference) holds: the working
  // copy as it was when last loaded from or saved to it. None while no file is named.
  const std::optional<FileContent>& NamedFileContent() const { return namedFileContent_; }
  // The file last loaded or saved, as it was on disk right after, so that Save can tell whether
  // something else has written it since.
  struct FileOnDisk {
    std::string path;
    plat::FileStamp stamp;
  };
  const std::optional<FileOnDisk>& LastFileOnDisk() const { return lastFileOnDisk_; }
  // `content` was just written to or read from the file at `path` (as `stamp` found it on disk, when
  // it could): the configuration counts as saved, and the file name is shown again even when it was.
  void FileHolds(const std::string& path, const FileContent& content,
                 const std::optional<plat::FileStamp>& stamp);
  // The ECU's configuration replaced `replaced`, the working copy before the read. A read that
  // changed nothing leaves the file current, with its unsaved mark. Otherwise a file that does not
  // hold what was read is named no more, so that Save asks for a name instead of writing the ECU's
  // configuration over the file; and when that dropped the file or replaced unsaved changes, the
  // main window's notice line says so. `owedKept`: the read kept every word the user owes the ECU, so
  // that only words the ECU changed by itself came in; the notice says that instead.
  void ForgetFileNotHoldingWorkingCopy(const FileContent& replaced, bool owedKept = false);

  // --- small operations ---
  bool IsCnfBlank() const;  // CNF words 0-19 all zero
  void ClearCnf();          // all CNF words to zero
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
  const CnfBlock& EcuCnf() const { return ecuCnf_; }
  const Cnf2Block& EcuCnf2() const { return ecuCnf2_; }
  const MapPage& EcuMapPage(int page) const { return ecuMapPages_[static_cast<std::size_t>(page)]; }
  // What the session knows of the ECU's blocks, kept so that a read that fails can give it back.
  struct EcuBlocks;
  EcuBlocks EcuContent() const;
  void RestoreEcuContent(const EcuBlocks& blocks);
  // The ECU's block as read now goes under the working copy. `keepOwed`: every word the working copy
  // owes the ECU keeps the user's value, the others take the ECU's (a re-read); otherwise the ECU's
  // block replaces the working one (the connect).
  void TakeEcuCnf(const CnfBlock& read, bool keepOwed);
  void TakeEcuCnf2(const Cnf2Block& read, bool keepOwed);
  void TakeEcuMapPage(int page, const MapPage& read, bool keepOwed);
  // How many words of the working copy the ECU's blocks have changed so far. A read compares it
  // before and after, so that what a window wrote into the copy while the read waited (a page's
  // load, an edit) is never taken for something the ECU changed.
  std::uint64_t WordsTakenFromEcu() const { return wordsTakenFromEcu_; }
  // The ECU holds the block as sent.
  void EcuHoldsCnf(const CnfBlock& sent) { ecuCnf_ = sent; }
  void EcuHoldsCnf2(const Cnf2Block& sent) { ecuCnf2_ = sent; }
  void EcuHoldsMapPage(int page, const MapPage& sent) { ecuMapPages_[static_cast<std::size_t>(page)] = sent; }
  // The working configuration (CNF and CNF2), or a map page, holds words the ECU does not.
  bool OwesConfiguration() const { return cnf_ != ecuCnf_ || cnf2_ != ecuCnf2_; }
  bool OwesMapPage(int page) const { return WorkingMapPage(page) != EcuMapPage(page); }
  struct EcuBlocks {
    CnfBlock cnf{};
    Cnf2Block cnf2{};
    std::array<MapPage, kMapPages> maps{};
  };

  // What each block owes the ECU beside its words (which are the difference between the working copy
  // and the ECU's copy): when its send is due, and why an earlier one did not get through. The sends
  // and the status bar's text follow from it; it changes only through the operations below.
  struct BlockDebt {
    std::int32_t dueInTicks = 0;  // main-timer ticks until its send goes; 0: none due
    bool refusedByLock = false;   // a locked ECU refused it: due again once the ECU takes changes
    // Its send gave up without the ECU holding it: due again on its own `retriesLeft` more times,
    // `retryInTicks` ticks after it gave up, then at the user's next change or at the close.
    bool gaveUp = false;
    int retriesLeft = 0;
    int retryInTicks = 0;
    // Its last send was refused or gave up, and the ECU has not taken the block since: the status bar
    // says so, through the sends that try it again.
    bool notTaken = false;
  };
  const BlockDebt& Debt(OwedBlock block) const { return debts_[static_cast<std::size_t>(block)]; }
  bool SendDue(OwedBlock block) const { return Debt(block).dueInTicks != 0; }
  // Some block's send failed and the ECU has not taken it since.
  bool SendFailed() const;
  // Changes refused by the lock or given up wait to go again.
  bool HoldsChangesNotTaken() const;
  // How many sends ended without the ECU holding their block (gave up, refused, or the link
  // dropped), not counting those that stopped for a newer change of the block, which goes out in its
  // turn. Closing the window tells the user when one ended so while the close waited.
  std::uint64_t SendsNotHeld() const { return sendsNotHeld_; }

  // The block's send goes in `ticks` main-timer ticks (a change marked), whatever wait ran before.
  void SendDueIn(OwedBlock block, int ticks) { debts_[static_cast<std::size_t>(block)].dueInTicks = ticks; }
  // One tick of the block's wait: true when it ran out now.
  bool CountDownDue(OwedBlock block);
  // The block's due send is taken out of the wait (to go now, or to be held): whether one was due.
  bool TakeDueSend(OwedBlock block);
  // A locked ECU refused the block's send.
  void SendRefusedByLock(OwedBlock block);
  // The block's send gave up: it goes again on its own after `pauseTicks` while retries are left.
  void SendGaveUp(OwedBlock block, int pauseTicks);
  // The ECU holds the block as sent.
  void EcuTookBlock(OwedBlock block);
  // A send ended without the ECU holding its block (see SendsNotHeld).
  void CountSendNotHeld() { ++sendsNotHeld_; }
  // The user acted: every block whose send gave up has `retries` tries on its own again.
  void RenewRetries(int retries);
  // The changes a locked ECU refused, or those whose send gave up, are due at the next tick.
  void RefusedChangesDue();
  void GaveUpChangesDue();
  // One tick of the pauses before a send that gave up goes again on its own.
  void CountDownRetryPauses();
  // Nothing is owed any more: a connect reads the ECU's configuration afresh, the program starts.
  void ForgetDebts() { debts_ = {}; }
  // A block that owes the ECU nothing leaves the changes not taken, however it came to that (the
  // user put its words back, the ECU took them, a read brought them), and the status bar no longer
  // says that its send failed. Only the first `exchangedPages` map pages are ever sent; the others
  // owe nothing.
  void ForgetChangesNoLongerOwed(int exchangedPages);

 private:
  friend class MainTimer;              // moves the link state; nothing else does
  friend class SessionLinkTestAccess;  // tests that stage a link state without a main timer
  void MoveLinkState(SessionLinkState to) { linkState_ = to; }
  // The main timer's handler runs, or holds off its ticks while the sends wait.
  void HoldTimer(bool busy) { timerBusy_ = busy; }
  void ArmLockNotice() { lockNoticeArmed_ = true; }
  void NeedInterfaceUpdate() { interfaceUpdateNeeded_ = true; }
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
  bool sendInProgress_ = false;
  bool rereadInProgress_ = false;
  bool timerBusy_ = false;
  bool lockNoticeArmed_ = false;
  bool interfaceUpdateNeeded_ = false;
  std::vector<WorkingCopyAtRead*> readsUnderWay_;
  std::int32_t platformNumber_ = 0;
  std::uint32_t firmwareVersion_ = 0;
  CnfBlock cnf_{};
  Cnf2Block cnf2_{};
  std::array<MapPage, kMapPages> mapPages_{};
  std::string currentFilePath_;
  bool configUnsaved_ = false;
  std::optional<FileContent> namedFileContent_;
  std::optional<FileOnDisk> lastFileOnDisk_;
  CnfBlock ecuCnf_{};
  Cnf2Block ecuCnf2_{};
  std::array<MapPage, kMapPages> ecuMapPages_{};
  std::array<BlockDebt, kOwedBlocks> debts_{};
  std::uint64_t sendsNotHeld_ = 0;
  ConfigChange pendingChange_;
  // The blocks as listeners were last told of them.
  CnfBlock toldCnf_{};
  Cnf2Block toldCnf2_{};
  std::array<MapPage, kMapPages> toldMapPages_{};
};

// The file-name part of a path: what follows its last '/' or '\'.
std::string FileNameOfPath(const std::string& path);
