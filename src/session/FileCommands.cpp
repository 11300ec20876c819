#include "session/FileCommands.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <utility>

#include "platform/MessageText.h"
#include "platform/RegularFile.h"
#include "session/ConfigSend.h"
#include "session/ConfigurationFile.h"
#include "session/SessionConnection.h"
#include "session/TextFileAccess.h"
#include "session/Tokenizer.h"

namespace {

// A current path this short counts as none.
bool HasCurrentFile(const EcuSession& session) {
  return session.CurrentFilePath().size() >= 2;
}

// A refusal's text followed by its cause: a file that read but holds no configuration, or why the
// file itself could not be read or written.
std::string WithCause(const std::string& text, int result, int error) {
  const std::string cause = result == kFileCannotOpen ? FileProblemText(error) : LoadMessageText(1050);
  return cause.empty() ? text : text + " (" + cause + ")";
}

// Whether two paths name one file: the same text, or two spellings (a link, another mount) of it.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return a == b || (std::filesystem::equivalent(a, b, error) && !error);
}

// Whether something else wrote the file since this session loaded or saved it last. Only its
// content counts where both contents are known: a file only touched or written again with the same
// bytes (a sync client, a backup) holds nothing to lose. A file that is not there any more loses
// nothing when it is written; one this session never read or wrote (a save that failed after the
// user chose to replace it) has nothing to compare with.
bool ChangedOnDisk(const EcuSession& session, const std::string& path) {
  if (!session.LastFileOnDisk() || !SameFile(session.LastFileOnDisk()->path, path)) return false;
  const auto now = plat::StampOfFile(path, kMaxConfigurationFileBytes);
  if (!now) return false;
  const plat::FileStamp& then = session.LastFileOnDisk()->stamp;
  if (now->digest != 0 && then.digest != 0) return now->size != then.size || now->digest != then.digest;
  return *now != then;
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
  // Another program, or a colleague on a share, may have saved the file last opened or saved here
  // since: ask before their work is written over.
  if (ChangedOnDisk(session_, path)) return Ask(LoadMessageText(1065), MbYes | MbNo) == MrYes;
  int error = 0;
  if (plat::NoFileAt(path, &error)) return true;
  if (error == ENAMETOOLONG) {  // no file can be there: the name itself is refused
    Tell(WithCause(LoadMessageText(1036), kFileCannotOpen, error));
    return false;
  }
  return Ask(LoadMessageText(1041), MbYes | MbNo) ==
         MrYes;  // a path that cannot be looked at may hide a file
}

std::optional<std::string> FileCommands::LoadAsCurrentFile(const std::string& path,
                                                           const std::string& refusal) {
  const std::string previous = session_.CurrentFilePath();
  session_.SetCurrentFilePath(path);  // set first: the load redraws the panels with it
  int error = 0;
  const int result = LoadConfigurationFile(session_, path, &error);
  if (result == kFileOk) return std::nullopt;
  session_.SetCurrentFilePath(previous);  // the file on screen and on disk is still the previous one
  return WithCause(refusal, result, error);
}

bool FileCommands::SaveAsCurrentFile(const std::string& path,
                                     const std::optional<EcuSession::FileContent>& content) {
  session_.SetCurrentFilePath(path);
  int error = 0;
  const int result = SaveConfigurationFile(session_, path, &error, content);
  if (result == kFileOk) return true;
  Tell(WithCause(LoadMessageText(1036), result, error));
  return false;
}

void FileCommands::SendOnlyWhenAsked(const ShownEcu& chosenFor) {
  if (session_.DataConnection() == kNoConnection || !chosenFor.Changed(*link_, session_.DataConnection()))
    return;
  // Held while the user is asked: the question's wait lets the main timer run.
  const bool config = session_.TakeDueSend(OwedBlock::Configuration);
  std::array<bool, kMapPages> maps{};
  for (int page = 0; page < kMapPages; ++page)
    maps[static_cast<std::size_t>(page)] = session_.TakeDueSend(MapPageOwed(page));
  const ShownEcu asked(*link_, session_.DataConnection());
  if (Ask(LoadMessageText(1071) + " " + EcuOnLineText(session_, *link_), MbYes | MbNo) != MrYes ||
      asked.Changed(*link_, session_.DataConnection()))
    return;
  if (config) MarkConfigChanged(session_);
  for (int page = 0; page < kMapPages; ++page)
    if (maps[static_cast<std::size_t>(page)]) MarkMapChanged(session_, page);
}

void FileCommands::Open() {
  const ShownEcu chosenFor(*link_, session_.DataConnection());
  const auto chosen = session_.mainWindow().OpenFileDialog(
      {LoadMessageText(1034), options_.PathEntrada(), std::string(), kOpenConfigurationFilter});
  if (!chosen) return;
  options_.SetPathEntrada(FolderOfPath(*chosen));
  if (const auto refused = LoadAsCurrentFile(*chosen, LoadMessageText(1035))) {
    Tell(*refused);
    return;
  }
  session_.ShowFileName(session_.CurrentFilePath());
  SendOnlyWhenAsked(chosenFor);
}

void FileCommands::OpenReference() {
  const ShownEcu chosenFor(*link_, session_.DataConnection());
  const auto chosen = session_.mainWindow().OpenFileDialog(
      {LoadMessageText(1044), options_.PathConfs(), std::string(), kOpenConfigurationFilter});
  if (!chosen) return;
  if (const auto refused = LoadAsCurrentFile(*chosen, LoadMessageText(1035))) {
    Tell(*refused);
    return;
  }
  session_.mainWindow().SetStatusPanelText(StatusPanel::SPNombreArchivo, "Ref-" + FileNameOfPath(*chosen));
  session_.SetCurrentFilePath("");  // a reference configuration never becomes the current file
  SendOnlyWhenAsked(chosenFor);
}

void FileCommands::Save() {
  if (!HasCurrentFile(session_)) {
    SaveAs();
    return;
  }
  if (ChangedOnDisk(session_, session_.CurrentFilePath()) && !MayReplace(session_.CurrentFilePath())) return;
  SaveAsCurrentFile(session_.CurrentFilePath());
}

void FileCommands::SaveAs() {
  MainWindowServices& mainWindow = session_.mainWindow();
  const EcuSession::FileContent content = ContentToSave(session_);  // as the user asked, not after
  const std::string proposed = HasCurrentFile(session_)
                                   ? session_.CurrentFilePath()
                                   : mainWindow.StatusPanelText(StatusPanel::SPNombreArchivo);
  const auto chosen =
      mainWindow.SaveFileDialog({std::string(), options_.PathEntrada(), proposed, kSaveConfigurationFilter});
  if (!chosen) return;
  options_.SetPathEntrada(FolderOfPath(*chosen));
  if (!MayReplace(*chosen)) return;
  if (SaveAsCurrentFile(*chosen, content)) session_.ShowFileName(session_.CurrentFilePath());
}

bool FileCommands::CloseQuery() {
  if (!session_.ConfigUnsaved()) return true;
  const EcuSession::FileContent content = ContentToSave(session_);
  const int answer = Ask(LoadMessageText(1032), MbYes | MbNo | MbCancel);
  if (answer == MrNo) return true;
  if (answer != MrYes) return false;

  const auto chosen = session_.mainWindow().SaveFileDialog(
      {std::string(), options_.PathEntrada(), session_.CurrentFilePath(), kSaveConfigurationFilter});
  if (!chosen || !MayReplace(*chosen)) return false;
  // The user asked to keep the changes: when the save fails, closing now would lose them.
  if (!SaveAsCurrentFile(*chosen, content)) return false;
  options_.SetPathEntrada(FolderOfPath(*chosen));
  return true;
}

void FileCommands::OpenCommandLineFile(const std::string& argument) {
  std::string path = argument;
  path.erase(std::remove(path.begin(), path.end(), '"'), path.end());
  // The current file by its whole path: the save dialog proposes it in a folder of its own choice.
  std::error_code error;
  const std::string current = path.empty() ? path : std::filesystem::absolute(path, error).string();
  if (const auto refused = LoadAsCurrentFile(current, LoadMessageText(1035) + " " + path))
    Tell(*refused);
  else
    session_.ShowFileName(session_.CurrentFilePath());
}
