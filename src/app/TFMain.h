#pragma once
// The main window: holds the session with the ECU and shows the link state, the live data and the
// file state. Every other window reaches the session through FMain.

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <memory>

#include "app/CanvasLock.h"
#include "app/DashboardLink.h"

#include "link/TQzComm.h"
#include "platform/qt/IniSettingsStore.h"
#include "session/EcuSession.h"
#include "session/FileCommands.h"
#include "session/MainTimer.h"
#include "session/MainWindowServices.h"
#include "session/ProgramOptions.h"

class Dashboard;
class ImageControl;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;

class TFMain : public QMainWindow, public MainWindowServices {
  Q_OBJECT

 public:
  // The link talks to the interface device through `linkBackend`; without one, through libusb.
  explicit TFMain(QWidget* parent = nullptr, std::unique_ptr<usb::Backend> linkBackend = nullptr);
  ~TFMain() override;

  EcuSession Session;
  // The device link, started with the window and ended when it closes. Its poll timer runs on the
  // event loop of the thread that creates the window (none in a test without a loop).
  std::unique_ptr<TQzComm> Comm;
  // The session's side of Timer1: the link states, the connect sequence and the sends.
  std::unique_ptr<MainTimer> MainTick;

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

  // Timer1's handler.
  void Timer1Timer();
  // Session commands: the factory defaults (asked first), the configuration key entry (Ctrl+Shift+F3
  // through the key handler), and the calibration, log and clock commands to the first ECU.
  void RestablecerConfiguracindeFbrica1Click();
  void EnterKeytoEnableConfig1Click();
  void SBEndWizardClick();
  void SBClearLogsClick();
  void SBSyncTimeClick();

  // The live dashboard with its injector, correction and OBD-II panels, on the client area; it
  // reads the live words through Comm.
  Dashboard* Board = nullptr;
  // The fuel toggle to the first ECU (fuel lamp, switch pictures, F10 here and in other windows).
  void ToggleFuel();
  // The lambda the OBD-II short-term trim stands for (the correction-map editor's fallback).
  int GetLambdaFromObdTrim() const;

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

  // --- window, menus, texts and languages ---
  // Title and message texts in the current language; entry 0 is also the window title.
  std::array<QString, 11> WindowTexts;
  QStringList LanguageCodes;  // languages with a catalogue
  QStringList LanguageNames;  // their names, entry by entry
  CanvasLock Canvas;
  // The firmware version the interface upgrade entry shows; -1: set its caption again.
  int InterfaceEntryShownVersion = -1;

  QTimer* Timer1 = nullptr;  // 50 ms session timer
  QTimer* Timer2 = nullptr;  // 1 s notices timer

  QToolBar* spSkinToolBar1 = nullptr;
  QToolButton* MBBasicConfiguration = nullptr;
  QToolButton* MBAutocalibracion = nullptr;
  QMenu* MArchivo = nullptr;
  QMenu* MConfiguracion = nullptr;
  QMenu* MAyuda = nullptr;
  QMenu* MTools = nullptr;
  QMenu* MAutocalibracion = nullptr;
  QMenu* SMLanguage = nullptr;
  QMenu* SMFirmwareUpgrade = nullptr;
  QAction* Abrir1 = nullptr;
  QAction* OpenReferenceConfiguration1 = nullptr;
  QAction* Guardar2 = nullptr;
  QAction* GuardarComo2 = nullptr;
  QAction* Salir1 = nullptr;
  QAction* ConfiguracinAvanzada1 = nullptr;
  QAction* ModifeAdvencedIDDieselSettings1 = nullptr;
  QAction* MapadeCorreccin1 = nullptr;
  QAction* ModifieColdSettings1 = nullptr;
  QAction* OBDII1 = nullptr;
  QAction* MotorenV1 = nullptr;
  QAction* MTablasdeSustitucion1 = nullptr;
  QAction* AutoaprendizajeporOBDII1 = nullptr;
  QAction* RestablecerConfiguracindeFbrica1 = nullptr;
  QAction* SM_UPDATE_DOLVEX = nullptr;
  QAction* SM_UPDATE_TRELLIK = nullptr;
  QAction* EnterKeytoEnableConfig1 = nullptr;
  QAction* Manual1 = nullptr;
  QAction* CheckforUpgrades1 = nullptr;
  QAction* MenuItem5 = nullptr;
  QAction* MOscilloscope1 = nullptr;
  QAction* MDiagnosis1 = nullptr;
  QAction* Angulos1 = nullptr;

  // Dashboard and OBD-II panel pictures.
  QFrame* spSkinPanel2 = nullptr;
  ImageControl* imFrente14 = nullptr;
  ImageControl* imFrente24 = nullptr;
  ImageControl* imFrente34 = nullptr;
  ImageControl* imFrente44 = nullptr;
  ImageControl* imFrenteApagado = nullptr;
  ImageControl* imFrenteNafta = nullptr;
  ImageControl* imFrenteNafta14 = nullptr;
  ImageControl* imFrenteNafta24 = nullptr;
  ImageControl* imFrenteNafta34 = nullptr;
  ImageControl* imFrenteNafta44 = nullptr;
  ImageControl* imFrenteNaftaReserva = nullptr;
  ImageControl* imFrenteReserva = nullptr;
  ImageControl* imLedErrorAmarillo = nullptr;
  ImageControl* imLedErrorRojo = nullptr;
  ImageControl* imLedGasRojo = nullptr;
  ImageControl* imLedGasRojoOff = nullptr;
  ImageControl* imLedGasVerde = nullptr;
  ImageControl* imMWSmall = nullptr;
  ImageControl* imNoOBD2 = nullptr;
  ImageControl* imISO = nullptr;
  ImageControl* imCAN = nullptr;
  ImageControl* imCHECK = nullptr;
  ImageControl* imNOCHECK = nullptr;
  ImageControl* imLC = nullptr;
  ImageControl* imLA = nullptr;
  ImageControl* imNoLA = nullptr;

  // Loads the pictures of "custom/" in the program folder; the first that cannot be loaded ends the
  // loading, and it and the rest keep their design pictures.
  void LoadPanelImages();
  // Fills WindowTexts and sets the window title.
  void LoadWindowTexts();
  // Switches the program to the language of a language menu item.
  void MILanguageSelect(QAction* item);
  // Help > About: shows the About window with its Ok button.
  void MenuItem5Click();
  // The window is closing: the timers stop.
  void FormClose();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void StartLink();
  void StartMainTimer();  // after StartLink
  void CreateWindowControls();
  void CreateDashboard();  // after CreateWindowControls, before FormCreate
  void BuildLanguageMenu();

  std::array<QLabel*, 5> statusPanels_{};
  std::unique_ptr<usb::Backend> linkBackend_;  // until FormCreate starts the link with it
  std::unique_ptr<DashboardLink> boardLink_;  // the dashboard's view of Comm
};

// The one main window.
extern TFMain* FMain;
