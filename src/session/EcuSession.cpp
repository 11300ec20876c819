/*
 * Keeps the working configuration beside the session's copy of what the ECU holds and the copy
 * listeners were last told of. Edits run inside ConfigOperation objects; when the outermost one
 * closes, each block is compared with the told copy and one ConfigChange is published. Reads from
 * the ECU go through TakeUnder, which puts the ECU's words under the working copy and counts them.
 * Per-block debts turn lock refusals, give-ups and retry pauses into sends due at a later tick.
 */
#include "session/EcuSession.h"

#include <algorithm>
#include <utility>

#include "platform/MessageText.h"

EcuSession::EcuSession(MainWindowServices& mainWindow) : mainWindow_(mainWindow) {}

namespace {

// Only the first 20 CNF words decide whether the CNF counts as blank; later words may be nonzero.
constexpr int kIdentifyingCnfWords = 20;

}  // namespace

bool EcuSession::IsCnfBlank() const {
  return std::all_of(cnf_.begin(), cnf_.begin() + kIdentifyingCnfWords,
                     [](std::int16_t word) { return word == 0; });
}

void EcuSession::ClearCnf() {
  // The operation makes the zeroed CNF reach listeners when it ends, through the comparison with
  // their told copy.
  ConfigOperation operation(*this);
  cnf_.fill(0);
}

std::int16_t EcuSession::WorkingWord(ConfigBlock block, int index) const {
  const auto i = static_cast<std::size_t>(index);
  return block == ConfigBlock::Cnf2 ? cnf2_[i] : cnf_[i];
}

void EcuSession::WriteWord(ConfigBlock block, int index, std::int16_t value) {
  const auto i = static_cast<std::size_t>(index);
  if (block == ConfigBlock::Cnf2)
    cnf2_[i] = value;
  else
    cnf_[i] = value;
}

EcuSession::ConfigOperation::ConfigOperation(EcuSession& session) : session_(session) {
  ++session_.configOperationDepth_;
}

EcuSession::ConfigOperation::~ConfigOperation() {
  // The depth is already back to zero when EndConfigOperation runs, so a listener that opens a new
  // operation gets its own publish.
  if (--session_.configOperationDepth_ == 0) session_.EndConfigOperation();
}

void EcuSession::NoteBlockChanged(ConfigBlock block) {
  ConfigOperation operation(*this);
  pendingChange_.blocks[static_cast<std::size_t>(block)] = true;
}

void EcuSession::NoteReplaced(std::initializer_list<ConfigBlock> blocks) {
  ConfigOperation operation(*this);
  ++replacements_;
  pendingChange_.replaced = true;
  for (const ConfigBlock block : blocks) pendingChange_.blocks[static_cast<std::size_t>(block)] = true;
}

void EcuSession::EndConfigOperation() {
  // The pending change is taken and reset first, so anything noted by listeners during Publish
  // starts a fresh change.
  ConfigChange change = std::exchange(pendingChange_, ConfigChange{});
  const auto compare = [&change](ConfigBlock block, const auto& working, auto& told) {
    // A block equal to what listeners were last told adds nothing; otherwise the told copy catches
    // up, so each difference is reported once.
    if (working == told) return;
    told = working;
    change.blocks[static_cast<std::size_t>(block)] = true;
  };
  compare(ConfigBlock::Cnf, cnf_, toldCnf_);
  compare(ConfigBlock::Cnf2, cnf2_, toldCnf2_);
  for (int page = 0; page < kMapPages; ++page)
    compare(MapPageBlock(page), mapPages_[static_cast<std::size_t>(page)],
            toldMapPages_[static_cast<std::size_t>(page)]);
  Changes.Publish(change);
}

void EcuSession::TakeWorkingCopyFrom(const EcuOrigin& ecu) {
  // A reconnect to the same serial, platform and firmware keeps origin_, so the windows' edit
  // records stay valid.
  if (originEcu_ == ecu) return;
  originEcu_ = ecu;
  ++origin_;
}

void EcuSession::TakeOtherConfiguration() {
  ++origin_;
  // Off line the origin ECU is forgotten, so the next connect counts as a new origin even for the
  // same ECU; on line it is kept, so that ECU's next connect keeps this origin.
  if (LinkState(0) != kLinkStateOnLine) originEcu_.reset();
}

void EcuSession::MarkUnsaved() {
  if (configUnsaved_) return;
  configUnsaved_ = true;
  ShowFileName(currentFilePath_);
  mainWindow_.SetStatusPanelText(StatusPanel::SPConfiguracionModificada, LoadMessageText(1042));
}

void EcuSession::MarkSaved() {
  if (!configUnsaved_) return;
  configUnsaved_ = false;
  ShowFileName(currentFilePath_);
  mainWindow_.SetStatusPanelText(StatusPanel::SPConfiguracionModificada, "");
}

void EcuSession::FileHolds(const std::string& path, const FileContent& content,
                           const std::optional<plat::FileStamp>& stamp) {
  namedFileContent_ = content;
  lastFileOnDisk_.reset();
  if (stamp) lastFileOnDisk_ = FileOnDisk{path, *stamp};
  // configUnsaved_ is forced to true here so that MarkSaved does not take its early return and
  // always redraws the file name and status panel.
  configUnsaved_ = true;  // so that the panels are redrawn even when it was saved already
  MarkSaved();
}

EcuSession::FileContent EcuSession::ContentForFile() const {
  return {cnf_, cnf2_, mapPages_[0]};
}

namespace {

// `working` over `base` (what the ECU held) takes `read` (what it holds now) wherever the user owes it
// nothing. Returns how many words of `working` it changed.
template <typename Block>
std::uint64_t TakeUnder(Block& working, Block& base, const Block& read, bool keepOwed) {
  std::uint64_t changed = 0;
  for (std::size_t i = 0; i < working.size(); ++i) {
    // With keepOwed, base 5 and read 7: a working 5 owes nothing and becomes 7, while a working 9
    // is owed and stays 9. Without keepOwed every differing word takes the read value.
    if ((!keepOwed || working[i] == base[i]) && working[i] != read[i]) {
      working[i] = read[i];
      ++changed;
    }
  }
  // The ECU's copy always becomes what was read, even where the working word was kept, so a kept
  // word stays owed.
  base = read;
  return changed;
}

}  // namespace

void EcuSession::TakeEcuCnf(const CnfBlock& read, bool keepOwed) {
  wordsTakenFromEcu_ += TakeUnder(cnf_, ecuCnf_, read, keepOwed);
}

// Read after the first block, always: with it, the configuration is known as the ECU holds it now.
void EcuSession::TakeEcuCnf2(const Cnf2Block& read, bool keepOwed) {
  wordsTakenFromEcu_ += TakeUnder(cnf2_, ecuCnf2_, read, keepOwed);
}

void EcuSession::TakeEcuMapPage(int page, const MapPage& read, bool keepOwed) {
  const auto p = static_cast<std::size_t>(page);
  wordsTakenFromEcu_ += TakeUnder(mapPages_[p], ecuMapPages_[p], read, keepOwed);
}

EcuSession::EcuBlocks EcuSession::EcuContent() const {
  return {ecuCnf_, ecuCnf2_, ecuMapPages_};
}

void EcuSession::RestoreEcuContent(const EcuBlocks& blocks) {
  ecuCnf_ = blocks.cnf;
  ecuCnf2_ = blocks.cnf2;
  ecuMapPages_ = blocks.maps;
}

bool EcuSession::SendFailed() const {
  return std::ranges::any_of(debts_, [](const BlockDebt& debt) { return debt.notTaken; });
}

bool EcuSession::HoldsChangesNotTaken() const {
  return std::ranges::any_of(debts_, [](const BlockDebt& debt) { return debt.refusedByLock || debt.gaveUp; });
}

bool EcuSession::CountDownDue(OwedBlock block) {
  auto& debt = debts_[static_cast<std::size_t>(block)];
  // A count of 0 means no wait; a count of 1 returns true on this tick and leaves 0, so the send
  // fires once.
  return debt.dueInTicks != 0 && --debt.dueInTicks == 0;
}

bool EcuSession::TakeDueSend(OwedBlock block) {
  return std::exchange(debts_[static_cast<std::size_t>(block)].dueInTicks, 0) != 0;
}

void EcuSession::SendRefusedByLock(OwedBlock block) {
  auto& debt = debts_[static_cast<std::size_t>(block)];
  debt.refusedByLock = true;
  debt.notTaken = true;
  ++sendsNotHeld_;
}

void EcuSession::SendGaveUp(OwedBlock block, int pauseTicks) {
  auto& debt = debts_[static_cast<std::size_t>(block)];
  debt.notTaken = true;
  debt.gaveUp = true;
  // With retries left, the pause is armed and one retry is used. With none, retryInTicks stays 0
  // and the block waits for GaveUpChangesDue.
  debt.retryInTicks = debt.retriesLeft > 0 ? pauseTicks : 0;
  if (debt.retriesLeft > 0) --debt.retriesLeft;
}

void EcuSession::EcuTookBlock(OwedBlock block) {
  auto& debt = debts_[static_cast<std::size_t>(block)];
  debt.gaveUp = false;
  debt.retryInTicks = 0;
  debt.notTaken = false;
}

void EcuSession::RenewRetries(int retries) {
  for (BlockDebt& debt : debts_) {
    // Running pauses are dropped too, so a renewed block goes only once GaveUpChangesDue or a new
    // change makes it due.
    debt.retriesLeft = retries;
    debt.retryInTicks = 0;
  }
}

namespace {

// A change kept for a reason (`waits`) goes at the next tick, unless its wait already runs.
void DueNextFor(bool& waits, std::int32_t& dueInTicks) {
  // The reason flag is always cleared; a wait already running keeps its own count rather than
  // being set to one tick.
  if (std::exchange(waits, false) && dueInTicks == 0) dueInTicks = 1;
}

}  // namespace

void EcuSession::RefusedChangesDue() {
  for (BlockDebt& debt : debts_) DueNextFor(debt.refusedByLock, debt.dueInTicks);
}

void EcuSession::GaveUpChangesDue() {
  for (BlockDebt& debt : debts_) DueNextFor(debt.gaveUp, debt.dueInTicks);
}

void EcuSession::CountDownRetryPauses() {
  for (BlockDebt& debt : debts_)
    if (debt.retryInTicks > 0 && --debt.retryInTicks == 0) DueNextFor(debt.gaveUp, debt.dueInTicks);
}

void EcuSession::ForgetChangesNoLongerOwed(int exchangedPages) {
  const auto forget = [](BlockDebt& debt) {
    debt.refusedByLock = false;
    debt.gaveUp = false;
    debt.notTaken = false;
  };
  // The configuration debt clears only when CNF and CNF2 both match the ECU's copy.
  if (!OwesConfiguration()) forget(debts_[static_cast<std::size_t>(OwedBlock::Configuration)]);
  for (int page = 0; page < kMapPages; ++page)
    if (page >= exchangedPages || !OwesMapPage(page))
      forget(debts_[static_cast<std::size_t>(MapPageOwed(page))]);
}

void EcuSession::ForgetFileNotHoldingWorkingCopy(const FileContent& replaced, bool owedKept) {
  const FileContent read = ContentForFile();
  if (replaced == read) return;
  const std::string fileName = mainWindow_.StatusPanelText(StatusPanel::SPNombreArchivo);
  // The file counts as dropped only when it no longer matches and a path or a shown name exists;
  // with neither, nothing is announced.
  const bool fileDropped = namedFileContent_ != read && (!currentFilePath_.empty() || !fileName.empty());
  if (namedFileContent_ != read) namedFileContent_.reset();
  if (fileDropped) {
    currentFilePath_.clear();
    ShowFileName(currentFilePath_);
    // The name is taken from the status panel before ShowFileName blanks it, so the notice can
    // still show it.
    mainWindow_.ShowNotice({.message = plat::MessageId(1048), .fileName = fileName});
  } else if (configUnsaved_) {
    // The file still matches, but unsaved changes were replaced: message 1077 when owed words were
    // kept, 1047 otherwise.
    mainWindow_.ShowNotice({.message = owedKept ? plat::MessageId(1077) : plat::MessageId(1047)});
  }
}

void EcuSession::ShowFileName(const std::string& path) {
  mainWindow_.SetStatusPanelText(StatusPanel::SPNombreArchivo, FileNameOfPath(path));
}

int EcuSession::ShowMessageBox(const std::string& title, const std::string& text) {
  return mainWindow_.MessageDialog(text, title, MessageKind::Warning, MbOk);
}

std::string NoticeText(const Notice& notice) {
  if (!notice.message) return {};
  std::string text = LoadMessageText(*notice.message);
  if (!notice.fileName.empty()) text += " " + notice.fileName;
  return text;
}

std::string FileNameOfPath(const std::string& path) {
  // Both separators count, so C:\cfg\a.qzp gives a.qzp. A path with neither is returned whole, and
  // one ending in a separator gives an empty name.
  const auto separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}
