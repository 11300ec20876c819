#pragma once
// The main window: holds the session with the ECU and shows the link state, the live data and the
// file state. Every other window reaches it through FMain (session/MainWindowAccess.h).

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/CanvasLock.h"
#include "app/MainWindowEntries.h"
#include "app/MainWindowLanguages.h"
#include "app/MainWindowUpgrades.h"
#include "app/WindowSet.h"
#include "components/PanelPictures.h"
#include "link/TQzComm.h"
#include "platform/qt/IniSettingsStore.h"
#include "session/EcuSession.h"
#include "session/FileCommands.h"
#include "session/MainTimer.h"
#include "session/MainWindowAccess.h"
#include "session/ProgramOptions.h"
#include "windowing/SessionSignals.h"

class Dashboard;
class ImageControl;
class NoticeLine;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;

class TFMain : public QMainWindow, public MainWindowAccess {
  Q_OBJECT

 public:
  // The link talks to the interface device through `linkBackend`; without one, through libusb. The
  // menus, tool bar, keys and the other windows come from `table`. Tests point the update check at
  // their own server through `adjustUpdateCheck`, which sees the program's settings first.
  using UpdateCheckAdjustment = MainWindowUpgrades::UpdateCheckAdjustment;
  explicit TFMain(QWidget* parent = nullptr, std::unique_ptr<usb::Backend> linkBackend = nullptr,
                  MainWindowTable table = ProgramTable(), UpdateCheckAdjustment adjustUpdateCheck = {});
  ~TFMain() override;

  // The device link; empty until FormCreate starts it. Other windows read it through Link().
  std::unique_ptr<TQzComm>& Comm = comm_;

 private:
  // Session and Options are reached through MainWindowAccess, the link through Comm.
  EcuSession session_;
  std::unique_ptr<TQzComm> comm_;
  std::unique_ptr<plat::SettingsStore> optionsStore_;  // before options_, which loads from it
  TOpcionesAvanzadas options_;
  // The session's side of Timer1: the link states, the connect sequence and the sends.
  std::unique_ptr<MainTimer> MainTick;
  FileCommands Files{Session, Options};
  SessionSignals sessionChanges_{session_};

 public:
  // Timer1's handler.
  void Timer1Timer();
  // Session commands to the first ECU: the calibration, log and clock commands.
  void SBEndWizardClick();
  void SBClearLogsClick() override;
  void SBSyncTimeClick();
  // The error lamp's caption: the error list, modal; "Clear" has the ECU clear its errors.
  void iLedErrorClick();

  // The live dashboard with its injector, correction and OBD-II panels, on the client area; it
  // reads the live words through the link.
  Dashboard* Board() const { return board_; }

  // MainWindowAccess
  void ToggleFuel() override;
  void FormKeyDown(int& key, KeyShift shift) override;
  int GetLambdaFromObdTrim() const override;
  SessionSignals& SessionChanges() override { return sessionChanges_; }
  const obd::Record& ObdStatus() const override;
  std::string AppDir() const override;
  LinkView& Link() override { return *link_; }
  // The link the windows and the dashboard read from now on; nullptr: none. Starting the device
  // link puts it here; benches and tests put a fake.
  void SetLink(LinkView* link);
  bool ReadConfiguration() override;
  bool ClearEcuMapPage(int page) override;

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
  void ShowNotice(const Notice& notice) override;
  // The notice line's text; empty while it is hidden.
  std::string NoticeText() const;
  // Says the notice again, in the language in use now.
  void ShowNoticeAgain() { ShowNotice(notice_); }
  std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) override;
  std::optional<std::string> SaveFileDialog(const FileDialogRequest& request) override;

  // --- the window's parts, by the names of its table and picture table
  // A menu entry or a popup menu; none for a name the window does not have.
  QAction* Entry(std::string_view name) const;
  QMenu* Menu(std::string_view name) const;
  QToolBar* ToolBar() const { return spSkinToolBar1; }
  ImageControl* Picture(PanelImage id) const { return pictures_[id]; }
  QTimer* SessionTimer() const { return Timer1; }            // 50 ms
  MainTimer* SessionTick() const { return MainTick.get(); }  // its handler; none before the link starts
  QTimer* NoticesTimer() const { return Timer2; }            // 1 s
  // One of the program's other windows, or none when it does not exist (yet).
  QWidget* Window(std::string_view name) const { return windows_.Find(name); }
  // Shows that window modeless and brings it to the front, when it exists.
  void ShowWindow(std::string_view name);
  // Shows the main window as the program starts: at its designed size, within a smaller screen (its
  // dashboard then scrolls).
  void ShowAtStart();
  // The status panels as wide as the texts they show in the current language.
  void FitStatusPanels();

  // How a document is opened: the desktop's opener, never a shell; tests put their own in. False when
  // the desktop has nothing that opens it.
  using DocumentOpener = std::function<bool(const QString& path)>;
  void SetDocumentOpener(DocumentOpener opener) { openDocument_ = std::move(opener); }

  // The window's texts in the current language, the languages and the language switch.
  MainWindowLanguages& Languages() { return languages_; }
  // Held while the windows change their language; the dashboard skips its drawing meanwhile.
  CanvasLock Canvas;

  // The firmware upgraders, the notices timer's tick and the program update check; from the window's
  // creation on.
  MainWindowUpgrades& Upgrades() const { return *upgrades_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  // The window sees its keys before its controls do, and only its own: not those of another window,
  // nor any while a modal window is up.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The commands of the window's own entries; the program's table names them.
  friend std::vector<MainWindowEntry> ProgramEntries();
  // File menu commands, and the close query they end in.
  void Abrir1Click() { Files.Open(); }
  void OpenReferenceConfiguration1Click() { Files.OpenReference(); }
  void Guardar2Click() { Files.Save(); }
  void GuardarComo2Click() { Files.SaveAs(); }
  void Salir1Click() { close(); }
  bool FormCloseQuery() { return Files.CloseQuery(); }
  // Session commands: the factory defaults (asked first) and the configuration key entry
  // (Ctrl+Shift+F3 through the key handler).
  void RestablecerConfiguracindeFbrica1Click();
  void EnterKeytoEnableConfig1Click();
  // Help > Manual: the manual of the saved language (or of the language in use) from the program
  // folder, else the English one, else a message that there is none; a message naming the file when
  // the desktop cannot open it.
  void Manual1Click();
  // Help > About: shows the About window with its Ok button.
  void MenuItem5Click();

  void FormCreate();
  // The window is closing: the timers stop, the upgraders end and the update check is asked to end.
  void FormClose();
  // Loads the pictures of "custom/" in the program folder; the first that cannot be loaded ends the
  // loading, and it and the rest keep their design pictures.
  void LoadPanelImages();
  void StartLink();
  void StartMainTimer();  // after StartLink
  void CreateWindowControls();
  void CreateEntries();
  void CreatePictures(QWidget* client);
  // What a screen reader hears of each picture.
  void NamePictures();
  void CreateDashboard();  // after CreateWindowControls, before FormCreate
  // What a click on the entry of that row does: show its window or run its command.
  void RunEntry(const MainWindowEntry& entry);

  std::vector<MainWindowEntry> entries_;
  std::vector<WindowRow> windowRows_;  // until the windows are created
  std::map<std::string, QAction*, std::less<>> actions_;
  std::map<std::string, QMenu*, std::less<>> menus_;
  std::map<std::string, QToolButton*, std::less<>> buttons_;
  WindowSet windows_;
  MainWindowLanguages languages_{*this, windows_};

  QTimer* Timer1 = nullptr;  // 50 ms session timer
  QTimer* Timer2 = nullptr;  // 1 s notices timer
  QToolBar* spSkinToolBar1 = nullptr;
  QWidget* client_ = nullptr;      // the dashboard and the tool bar, where the design put them
  QFrame* spSkinPanel2 = nullptr;  // the OBD-II panel
  PanelImageSet pictures_;
  Dashboard* board_ = nullptr;

  std::array<QLabel*, 5> statusPanels_{};
  NoticeLine* noticeLine_ = nullptr;
  Notice notice_;                              // what the notice line says
  std::unique_ptr<usb::Backend> linkBackend_;  // until FormCreate starts the link with it
  LinkView* link_ = &NoLink();
  std::unique_ptr<MainWindowUpgrades> upgrades_;
  DocumentOpener openDocument_;
  UpdateCheckAdjustment adjustUpdateCheck_;
  // The user agreed to close (the save prompt is answered); a running send may put the close off.
  bool closeAgreed_ = false;
  // The session's count of sends not held when the close began, before its save question.
  std::uint64_t sendsNotHeldWhenCloseBegan_ = 0;
};
