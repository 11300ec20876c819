#include "session/FileCommands.h"

#include <algorithm>
#include <filesystem>

#include "platform/MessageText.h"
#include "platform/RegularFile.h"
#include "session/ConfigurationFile.h"
#include "session/Tokenizer.h"

namespace {

// A current path this short counts as none.
bool HasCurrentFile(const EcuSession& session) {
  return session.CurrentFilePath.size() >= 2;
}

}  // namespace

std::string FolderOfPath(const std::string& path) {
  const auto separator = path.rfind('/');
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

int FileCommands::Ask(const std::string& text, int buttons) {
  MainWindowServices& mainWindow = session_.mainWindow();
  return mainWindow.MessageDialog(text, mainWindow.WindowTitleText(), MessageKind::Warning, buttons);
}

void FileCommands::Tell(const std::string& text) {
  session_.ShowMessageBox(session_.mainWindow().WindowTitleText(), text);
}

bool FileCommands::MayReplace(const std::string& path) {
  if (plat::NoFileAt(path)) return true;  // a path that cannot be looked at may hide a file
  return Ask(LoadMessageText(1041), MbYes | MbNo) == MrYes;
}

bool FileCommands::LoadAsCurrentFile(const std::string& path) {
  const std::string previous = session_.CurrentFilePath;
  session_.CurrentFilePath = path;  // set first: the load redraws the panels with it
  if (LoadConfigurationFile(session_, path) == kFileOk) return true;
  session_.CurrentFilePath = previous;  // the file on screen and on disk is still the previous one
  return false;
}

void FileCommands::Open() {
  const auto chosen = session_.mainWindow().OpenFileDialog(
      {LoadMessageText(1034), options_.PathEntrada(), std::string(), kOpenConfigurationFilter});
  if (!chosen) return;
  options_.SetPathEntrada(FolderOfPath(*chosen));
  if (LoadAsCurrentFile(*chosen))
    session_.ShowFileName(session_.CurrentFilePath);
  else
    Tell(LoadMessageText(1035));
}

void FileCommands::OpenReference() {
  const auto chosen = session_.mainWindow().OpenFileDialog(
      {LoadMessageText(1044), options_.PathConfs(), std::string(), kOpenConfigurationFilter});
  if (!chosen) return;
  if (!LoadAsCurrentFile(*chosen)) {
    Tell(LoadMessageText(1035));
    return;
  }
  session_.mainWindow().SetStatusPanelText(StatusPanel::SPNombreArchivo, "Ref-" + FileNameOfPath(*chosen));
  session_.CurrentFilePath.clear();  // a reference configuration never becomes the current file
}

void FileCommands::Save() {
  if (!HasCurrentFile(session_)) {
    SaveAs();
    return;
  }
  if (SaveConfigurationFile(session_, session_.CurrentFilePath) != kFileOk) Tell(LoadMessageText(1036));
}

void FileCommands::SaveAs() {
  MainWindowServices& mainWindow = session_.mainWindow();
  const std::string proposed = HasCurrentFile(session_)
                                   ? session_.CurrentFilePath
                                   : mainWindow.StatusPanelText(StatusPanel::SPNombreArchivo);
  const auto chosen =
      mainWindow.SaveFileDialog({std::string(), options_.PathEntrada(), proposed, kSaveConfigurationFilter});
  if (!chosen) return;
  options_.SetPathEntrada(FolderOfPath(*chosen));
  if (!MayReplace(*chosen)) return;
  session_.CurrentFilePath = *chosen;
  if (SaveConfigurationFile(session_, session_.CurrentFilePath) == kFileOk)
    session_.ShowFileName(session_.CurrentFilePath);
  else
    Tell(LoadMessageText(1036));
}

bool FileCommands::CloseQuery() {
  if (!session_.ConfigUnsaved) return true;
  const int answer = Ask(LoadMessageText(1032), MbYes | MbNo | MbCancel);
  if (answer == MrNo) return true;
  if (answer != MrYes) return false;

  const auto chosen = session_.mainWindow().SaveFileDialog(
      {std::string(), options_.PathEntrada(), session_.CurrentFilePath, kSaveConfigurationFilter});
  if (!chosen || !MayReplace(*chosen)) return false;
  session_.CurrentFilePath = *chosen;
  if (SaveConfigurationFile(session_, session_.CurrentFilePath) != kFileOk) {
    // The user asked to keep the changes: closing now would lose them.
    Tell(LoadMessageText(1036));
    return false;
  }
  options_.SetPathEntrada(FolderOfPath(*chosen));
  return true;
}

void FileCommands::OpenCommandLineFile(const std::string& argument) {
  std::string path = argument;
  path.erase(std::remove(path.begin(), path.end(), '"'), path.end());
  // The current file by its whole path: the save dialog proposes it in a folder of its own choice.
  std::error_code error;
  const std::string current = path.empty() ? path : std::filesystem::absolute(path, error).string();
  if (LoadAsCurrentFile(current))
    session_.ShowFileName(session_.CurrentFilePath);
  else
    Tell(LoadMessageText(1035) + " " + path);
}
