#pragma once
// The main window's File commands: open, open a reference configuration, save, save as, the start-up
// file, and the question on closing with unsaved changes. They reach the user only through the main
// window's services (dialogs, message boxes, status panels).

#include <optional>
#include <string>

#include "link/LinkView.h"
#include "session/EcuSession.h"
#include "session/ProgramOptions.h"

// Filters of the open and the save dialog.
constexpr const char* kOpenConfigurationFilter = "Dolvex Configuration Files (*.qzp) |*.qzp";
constexpr const char* kSaveConfigurationFilter = "Dolvex Configuration File (*.qzp) |*.qzp";

// The folder part of a path, up to and including its last '/'; empty when it has none.
std::string FolderOfPath(const std::string& path);

class FileCommands {
 public:
  FileCommands(EcuSession& session, TOpcionesAvanzadas& options) : session_(session), options_(options) {}

  // Asks for a file in PathEntrada, remembers its folder there and loads it as the current file. A
  // file that does not load leaves the current file and the configuration as they were.
  void Open();
  // Loads a file from PathConfs. It is shown as "Ref-<name>" and never becomes the current file.
  void OpenReference();
  // Saves to the current file, or asks for one (as SaveAs) when there is none. When something else
  // wrote the file since it was loaded or saved here, asks first.
  void Save();
  // Asks for a file, confirming before it replaces an existing one, and saves it as the current file.
  void SaveAs();
  // Whether the main window may close. With unsaved changes the user chooses: save (the window stays
  // open when the dialog is cancelled or the save fails), discard, or cancel.
  bool CloseQuery();
  // Opens the file named on the command line at start-up: no dialog, PathEntrada unchanged.
  void OpenCommandLineFile(const std::string& argument);
  // The link whose ECU a file chosen in the open dialog is for; none until the main window sets it.
  void SetLink(const LinkView& link) { link_ = &link; }

 private:
  // Loads path as the current file; on failure the previous current file stays, and the result is
  // `refusal` with the cause added, for telling the user.
  std::optional<std::string> LoadAsCurrentFile(const std::string& path, const std::string& refusal);
  // Saves to path as the current file; a save that fails is told with its cause.
  bool SaveAsCurrentFile(const std::string& path,
                         const std::optional<EcuSession::FileContent>& content = std::nullopt);
  // Asks before an existing file is replaced; true when it may be written.
  bool MayReplace(const std::string& path);
  // After a file chosen while `chosenFor` was on line was opened: with another ECU on line now, the
  // file's blocks go to it only once the user says so.
  void SendOnlyWhenAsked(const ShownEcu& chosenFor);
  int Ask(const std::string& text, int buttons);
  void Tell(const std::string& text);

  EcuSession& session_;
  TOpcionesAvanzadas& options_;
  const LinkView* link_ = &NoLink();
};
