/*
 * Keeps the advanced program options (the start folder, the firmware and reference folders, the
 * language code and the update address) in memory and mirrors them into a settings store. Load
 * sets defaults from the startup folder, then replaces each one with its stored value when that
 * value fits the length limit. A setter records the changed field in unwritten_, and Save writes
 * only the fields recorded there. Problems are reported through the main window once
 * TellProblemsTo supplies it: a read failure waits until then, and a write failure is told once
 * until a later save succeeds.
 */
#include "session/ProgramOptions.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "UpdateServer.h"
#include "platform/MessageText.h"
#include "session/TextFileAccess.h"

namespace {

// Characters of UTF-8 text: every byte but the continuation bytes starts one.
std::size_t CharacterCount(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

std::string JoinPath(const std::string& folder, const char* name) {
  // Avoids a doubled separator; an empty folder gives "/name".
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace

std::string UpdateServerPrefix() {
  // The prefix that IsForeignUpdateUrl tests the update address against.
  return std::string("https://") + MERVANE_UPDATE_HOST + "/files/upn/";
}
std::string DefaultUpdateUrl() {
  return UpdateServerPrefix() + "Corvana.txt";
}

TOpcionesAvanzadas::TOpcionesAvanzadas(plat::SettingsStore& store, std::string startupFolder)
    : store_(store), startupFolder_(std::move(startupFolder)) {
  Load();
}

void TOpcionesAvanzadas::Load() {
  // Defaults come first, so a failed open or an unreadable value leaves them in force.
  pathEntrada_ = startupFolder_;
  pathFirmware_ = JoinPath(startupFolder_, "Firmware");
  pathConfs_ = JoinPath(startupFolder_, "Reference");
  langCode_.clear();
  insUrl_ = DefaultUpdateUrl();

  // Cleared so that a repeated Load starts with no pending report and no pending writes.
  readFailure_.reset();
  unwritten_.clear();
  switch (store_.Open()) {
    case plat::SettingsStore::OpenResult::Failed:
      // Told once the main window can say it in the user's language (TellProblemsTo).
      readFailure_ = store_.OpenError();
      return;
    case plat::SettingsStore::OpenResult::Created:
      // A new store gets every default written, not just changed fields.
      for (const auto& [name, field] : Fields()) unwritten_.insert(field);
      Save();
      return;
    case plat::SettingsStore::OpenResult::Opened:
      break;
  }
  // Each value on its own: one that cannot be read must not cost the others their stored values.
  const std::pair<const char*, std::string*> values[] = {{"PathEntrada", &pathEntrada_},
                                                         {"LangCode", &langCode_},
                                                         {"InsUrl", &insUrl_},
                                                         {"PathFirmware", &pathFirmware_},
                                                         {"PathConfs", &pathConfs_}};
  for (const auto& [name, field] : values) {
    std::optional<std::string> stored = store_.Value(name);
    if (!stored) continue;
    // find returns npos when there is no terminator, so min keeps the whole string.
    stored->resize(std::min(stored->size(), stored->find('\0')));  // the text ends at a terminator
    // A value longer than kMaxTextLength characters is dropped rather than truncated, and the
    // default stays.
    if (CharacterCount(*stored) <= kMaxTextLength) *field = std::move(*stored);
  }
  if (IsForeignUpdateUrl()) {
    // Written back as read, as the options always were after a load that found another address.
    for (const auto& [name, field] : Fields()) unwritten_.insert(field);
    Save();
  }
}

// This order is the order in which Save writes; Load reads in its own order.
std::vector<std::pair<const char*, std::string*>> TOpcionesAvanzadas::Fields() {
  return {{"PathEntrada", &pathEntrada_},
          {"PathFirmware", &pathFirmware_},
          {"PathConfs", &pathConfs_},
          {"LangCode", &langCode_},
          {"InsUrl", &insUrl_}};
}

int TOpcionesAvanzadas::Save() {
  std::vector<std::pair<std::string, std::string>> changed;
  for (const auto& [name, field] : Fields())
    if (unwritten_.count(field)) changed.emplace_back(name, *field);
  // With nothing pending there is no store write, and the result is success.
  if (changed.empty()) return 0;
  const plat::SettingsStore::WriteResult written = store_.WriteValues(changed);
  if (written.ok()) {
    // Only a fully successful write clears the pending fields; after a failure they stay for the
    // next Save.
    unwritten_.clear();
    writeFailureTold_ = false;
    return 0;
  }
  // exchange lets only the first of a run of failures be told. Without a main window nothing is
  // shown and the flag stays clear, so the next failing Save after TellProblemsTo is told.
  if (mainWindow_ && !std::exchange(writeFailureTold_, true)) TellProblem(1049, written.error);
  return -1;
}

void TOpcionesAvanzadas::TellProblem(plat::MessageId text, int error) {
  std::string where = store_.Location();
  const std::string why = FileProblemText(error);
  // Example: location "opts.ini" and reason "denied" give "opts.ini (denied)"; with no location
  // the result is just "(denied)".
  if (!why.empty()) where += (where.empty() ? "(" : " (") + why + ")";
  mainWindow_->MessageDialog(LoadMessageText(text) + (where.empty() ? "" : "\n" + where),
                             mainWindow_->WindowTitleText(), MessageKind::Warning, MbOk);
}

void TOpcionesAvanzadas::TellProblemsTo(MainWindowServices& mainWindow) {
  mainWindow_ = &mainWindow;
  // exchange empties readFailure_, so a second call does not repeat the message.
  if (const auto failure = std::exchange(readFailure_, std::nullopt)) TellProblem(1066, *failure);
}

int TOpcionesAvanzadas::SetOption(std::string& field, const std::string& text) {
  // A text that is too long leaves both the field and the store untouched and gives -1, the same
  // result as a failed write.
  if (CharacterCount(text) > kMaxTextLength) return -1;
  field = text;
  // The new value stays in memory even when the write fails; the caller learns of the failure only
  // from Save's result.
  unwritten_.insert(&field);
  return Save();
}

int TOpcionesAvanzadas::SetPathEntrada(const std::string& text) {
  return SetOption(pathEntrada_, text);
}
int TOpcionesAvanzadas::SetPathFirmware(const std::string& text) {
  return SetOption(pathFirmware_, text);
}
int TOpcionesAvanzadas::SetLangCode(const std::string& text) {
  return SetOption(langCode_, text);
}

bool TOpcionesAvanzadas::IsForeignUpdateUrl() const {
  // rfind from position 0 tests for a prefix: the address is foreign unless it begins with the
  // update server prefix.
  return insUrl_.rfind(UpdateServerPrefix(), 0) != 0;
}
