#pragma once
// What the session logic needs of the main window. The main window implements it; tests fake it.
// Nothing here names a widget.

#include <optional>
#include <string>

#include "platform/MessageText.h"

// The panels of the main window's status bar, left to right.
enum class StatusPanel {
  StatusComm,                 // link state and connect-sequence texts
  TrellikVersion,             // interface firmware version, or the COM port of a serial link
  DolvexVersion,              // ECU model, firmware version and serial number
  SPNombreArchivo,            // name of the current configuration file
  SPConfiguracionModificada,  // "Settings Not Saved" while the configuration is unsaved
};

enum class MessageKind { Warning, Error, Information, Confirmation };

// What the notice line says: a message of the string table and, after it, the name of the file it
// concerns. Kept so rather than as a text, the line says it again in a language chosen later.
struct Notice {
  std::optional<plat::MessageId> message{};  // none: no notice, the line hides
  std::string fileName{};
};
// The notice in the current language; empty for none.
std::string NoticeText(const Notice& notice);

// Buttons of a message dialog, combinable.
enum MessageButtons : int { MbOk = 1, MbYes = 2, MbNo = 4, MbCancel = 8 };

// Modal results of a message dialog.
enum ModalResult : int { MrNone = 0, MrOk = 1, MrCancel = 2, MrYes = 6, MrNo = 7 };

// How a file dialog is set up before it is shown. filter: "description (*.ext) |*.ext".
struct FileDialogRequest {
  std::string title;
  std::string initialFolder;
  std::string proposedName;
  std::string filter;
};

class MainWindowServices {
 public:
  virtual ~MainWindowServices() = default;

  // Blanks every live read-out of the dashboard (skipped while a connect sequence runs).
  virtual void ClearDashboard() = 0;
  // Shows the configuration items the dashboard edits and enables the menu entries they govern.
  virtual void RefreshConfigurationControls() = 0;
  // Copies unit 1 and unit 2 live words into the session and shows the live values.
  virtual void RefreshDashboard() = 0;
  // Forgets the remembered lambda sensor types, so the next refresh lays the lambda displays out.
  virtual void ResetLambdaLayout() = 0;
  // Redraws the OBD-II panel, first copying the link's OBD-II status when `readFresh` is set.
  virtual void UpdateObdPanel(bool readFresh) = 0;
  // Clears the kept OBD-II status and trouble codes and redraws the panel.
  virtual void ResetObdPanel() = 0;

  virtual void SetStatusPanelText(StatusPanel panel, const std::string& text) = 0;
  // The main window's title text, which every session message box carries as its title.
  virtual std::string WindowTitleText() const = 0;
  // The main window's modal message dialog; returns a ModalResult.
  virtual int MessageDialog(const std::string& text, const std::string& title, MessageKind kind,
                            int buttons) = 0;
  // A line under the window's other controls that tells without interrupting; no message hides it.
  // It stays until the next notice or the next file loaded or saved, and follows a language switch.
  virtual void ShowNotice(const Notice& notice) = 0;
  // The text a status panel shows now.
  virtual std::string StatusPanelText(StatusPanel panel) const = 0;
  // The file dialogs: the chosen path, or nothing when the user cancelled. The save dialog does not
  // ask itself whether to replace an existing file.
  virtual std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> SaveFileDialog(const FileDialogRequest& request) = 0;
};
