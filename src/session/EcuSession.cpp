#include "session/EcuSession.h"

#include <algorithm>

#include "platform/MessageText.h"

EcuSession::EcuSession(MainWindowServices& mainWindow) : mainWindow_(mainWindow) {}

bool EcuSession::IsCnfBlank() const {
  return std::all_of(CNF, CNF + 20, [](std::int16_t word) { return word == 0; });
}

void EcuSession::ClearCnf() { std::fill(std::begin(CNF), std::end(CNF), std::int16_t{0}); }

void EcuSession::ClearModifiedFlags() {
  std::fill(std::begin(CNF_MODIFICADO), std::end(CNF_MODIFICADO), false);
  std::fill(std::begin(CNF2_MODIFICADO), std::end(CNF2_MODIFICADO), false);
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

void EcuSession::ShowFileName(const std::string& path) {
  mainWindow_.SetStatusPanelText(StatusPanel::SPNombreArchivo, FileNameOfPath(path));
}

int EcuSession::ShowMessageBox(const std::string& title, const std::string& text) {
  return mainWindow_.MessageDialog(text, title, MessageKind::Warning, MbOk);
}

std::string FileNameOfPath(const std::string& path) {
  const auto separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}
