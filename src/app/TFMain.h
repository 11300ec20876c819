#pragma once
// The main window: holds the session with the ECU and shows the link state, the live data and the
// file state. Every other window reaches the session through FMain.

#include <QMainWindow>
#include <array>
#include <memory>

#include "platform/SettingsStore.h"
#include "session/EcuSession.h"
#include "session/FileCommands.h"
#include "session/MainWindowServices.h"
#include "session/ProgramOptions.h"

class QLabel;

class TFMain : public QMainWindow, public MainWindowServices {
  Q_OBJECT

 public:
  explicit TFMain(QWidget* parent = nullptr);
  ~TFMain() override;

  EcuSession Session;

 private:
  std::unique_ptr<plat::SettingsStore> optionsStore_;  // before Options, which loads from it

 public:
  TOpcionesAvanzadas Options;
  FileCommands Files{Session, Options};

  // File menu commands, and the close query they end in.
  void Abrir1Click() { Files.Open(); }
  void OpenReferenceConfiguration1Click() { Files.OpenReference(); }
  void Guardar2Click() { Files.Save(); }
  void GuardarComo2Click() { Files.SaveAs(); }
  void Salir1Click() { close(); }
  bool FormCloseQuery() { return Files.CloseQuery(); }
  // Opens the configuration file named on the command line.
  void OpenCommandLineFile(const std::string& path) { Files.OpenCommandLineFile(path); }

  // MainWindowServices
  void ClearDashboard() override;
  void RefreshConfigurationControls() override;
  void RefreshDashboard() override;
  void ResetLambdaLayout() override;
  void UpdateObdPanel(bool readFresh) override;
  void ResetObdPanel() override;
  void SetStatusPanelText(StatusPanel panel, const std::string& text) override;
  std::string WindowTitleText() const override;
  int MessageDialog(const std::string& text, const std::string& title, MessageKind kind,
                    int buttons) override;
  std::string StatusPanelText(StatusPanel panel) const override;
  std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) override;
  std::optional<std::string> SaveFileDialog(const FileDialogRequest& request) override;

  QString statusPanelText(StatusPanel panel) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void LoadWindowTexts();

  std::array<QLabel*, 5> statusPanels_{};
  std::string windowTitleText_;
};

// The one main window.
extern TFMain* FMain;
