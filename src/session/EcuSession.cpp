#include "session/EcuSession.h"

#include <algorithm>
#include <utility>

#include "platform/MessageText.h"

EcuSession::EcuSession(MainWindowServices& mainWindow) : mainWindow_(mainWindow) {}

namespace {

constexpr int kIdentifyingCnfWords = 20;

}  // namespace

bool EcuSession::IsCnfBlank() const {
  return std::all_of(CNF.begin(), CNF.begin() + kIdentifyingCnfWords,
                     [](std::int16_t word) { return word == 0; });
}

void EcuSession::ClearCnf() {
  ConfigOperation operation(*this);
  CNF.fill(0);
}

void EcuSession::ClearModifiedFlags() {
  CNF_MODIFICADO.fill(false);
  CNF2_MODIFICADO.fill(false);
}

void EcuSession::WriteWord(ConfigBlock block, int index, std::int16_t value) {
  const auto i = static_cast<std::size_t>(index);
  if (block == ConfigBlock::Cnf2) {
    CNF2[i] = value;
    CNF2_MODIFICADO[i] = true;
  } else {
    CNF[i] = value;
    CNF_MODIFICADO[i] = true;
  }
}

EcuSession::ConfigOperation::ConfigOperation(EcuSession& session) : session_(session) {
  ++session_.configOperationDepth_;
}

EcuSession::ConfigOperation::~ConfigOperation() {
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
  ConfigChange change = std::exchange(pendingChange_, ConfigChange{});
  const auto compare = [&change](ConfigBlock block, const auto& working, auto& told) {
    if (working == told) return;
    told = working;
    change.blocks[static_cast<std::size_t>(block)] = true;
  };
  compare(ConfigBlock::Cnf, CNF, toldCnf_);
  compare(ConfigBlock::Cnf2, CNF2, toldCnf2_);
  for (int page = 0; page < kMapPages; ++page)
    compare(MapPageBlock(page), MapPages[static_cast<std::size_t>(page)],
            toldMapPages_[static_cast<std::size_t>(page)]);
  Changes.Publish(change);
}

void EcuSession::TakeWorkingCopyFrom(const EcuOrigin& ecu) {
  if (originEcu_ == ecu) return;
  originEcu_ = ecu;
  ++origin_;
}

void EcuSession::TakeOtherConfiguration() {
  ++origin_;
  if (LinkState(0) != kLinkStateOnLine) originEcu_.reset();
}

void EcuSession::MarkUnsaved() {
  if (ConfigUnsaved) return;
  ConfigUnsaved = true;
  ShowFileName(CurrentFilePath);
  mainWindow_.SetStatusPanelText(StatusPanel::SPConfiguracionModificada, LoadMessageText(1042));
}

void EcuSession::MarkSaved() {
  if (!ConfigUnsaved) return;
  ConfigUnsaved = false;
  ShowFileName(CurrentFilePath);
  mainWindow_.SetStatusPanelText(StatusPanel::SPConfiguracionModificada, "");
}

EcuSession::FileContent EcuSession::ContentForFile() const {
  return {CNF, CNF2, MapPages[0]};
}

namespace {

// `working` over `base` (what the ECU held) takes `read` (what it holds now) wherever the user owes it
// nothing; `owed(i)` is told which words stay owed.
template <typename Block, typename Owed>
std::uint64_t TakeUnder(Block& working, Block& base, const Block& read, bool keepOwed, Owed owed) {
  std::uint64_t changed = 0;
  for (std::size_t i = 0; i < working.size(); ++i) {
    if ((!keepOwed || working[i] == base[i]) && working[i] != read[i]) {
      working[i] = read[i];
      ++changed;
    }
    owed(i, working[i] != read[i]);
  }
  base = read;
  return changed;
}

}  // namespace

void EcuSession::TakeEcuCnf(const CnfBlock& read, bool keepOwed) {
  wordsTakenFromEcu_ +=
      TakeUnder(CNF, EcuCnf, read, keepOwed, [this](std::size_t i, bool owed) { CNF_MODIFICADO[i] = owed; });
}

// Read after the first block, always: with it, the configuration is known as the ECU holds it now.
void EcuSession::TakeEcuCnf2(const Cnf2Block& read, bool keepOwed) {
  wordsTakenFromEcu_ += TakeUnder(CNF2, EcuCnf2, read, keepOwed,
                                  [this](std::size_t i, bool owed) { CNF2_MODIFICADO[i] = owed; });
}

void EcuSession::TakeEcuMapPage(int page, const MapPage& read, bool keepOwed) {
  const auto p = static_cast<std::size_t>(page);
  wordsTakenFromEcu_ += TakeUnder(MapPages[p], EcuMapPages[p], read, keepOwed, [](std::size_t, bool) {});
}

EcuSession::EcuBlocks EcuSession::EcuContent() const {
  return {EcuCnf, EcuCnf2, EcuMapPages};
}

void EcuSession::RestoreEcuContent(const EcuBlocks& blocks) {
  EcuCnf = blocks.cnf;
  EcuCnf2 = blocks.cnf2;
  EcuMapPages = blocks.maps;
}

void EcuSession::ForgetChangesNoLongerOwed(int exchangedPages) {
  const auto forget = [](ChangesNotTaken& changes, bool configOwed,
                         const std::array<bool, kMapPages>& mapsOwed) {
    changes.config = changes.config && configOwed;
    for (std::size_t p = 0; p < changes.maps.size(); ++p) changes.maps[p] = changes.maps[p] && mapsOwed[p];
  };
  std::array<bool, kMapPages> mapsOwed{};
  for (int page = 0; page < exchangedPages && page < kMapPages; ++page)
    mapsOwed[static_cast<std::size_t>(page)] = OwesMapPage(page);
  const bool configOwed = OwesConfiguration();
  forget(RefusedByLock, configOwed, mapsOwed);
  forget(SendsGaveUp, configOwed, mapsOwed);
  const bool anyOwed = configOwed || std::find(mapsOwed.begin(), mapsOwed.end(), true) != mapsOwed.end();
  if (!anyOwed) SendFailed = false;
}

bool EcuSession::ChangesNotTaken::Any() const {
  return config || std::find(maps.begin(), maps.end(), true) != maps.end();
}

void EcuSession::ForgetFileNotHoldingWorkingCopy(const FileContent& replaced, bool owedKept) {
  const FileContent read = ContentForFile();
  if (replaced == read) return;
  const std::string fileName = mainWindow_.StatusPanelText(StatusPanel::SPNombreArchivo);
  const bool fileDropped = NamedFileContent != read && (!CurrentFilePath.empty() || !fileName.empty());
  if (NamedFileContent != read) NamedFileContent.reset();
  if (fileDropped) {
    CurrentFilePath.clear();
    ShowFileName(CurrentFilePath);
    mainWindow_.ShowNotice({.message = plat::MessageId(1048), .fileName = fileName});
  } else if (ConfigUnsaved) {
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
  const auto separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}
