#pragma once
// The main window's live dashboard: the dials, bars, LED meters, read-outs, lamps and front switch
// that show the ECU while it runs; the cylinder injector panel with its per-cylinder switches; the
// correction and added-time panels; and the OBD-II panel's trims, icons and trouble-code hint.
//
// The main timer drives it: RefreshDashboard on every on-line tick, ClearDashboard while no ECU is
// on line, RefreshConfigurationControls after either, UpdateObdPanel / ResetObdPanel by the
// interface's state. Everything runs on the user-interface thread.
//
// The dashboard places its controls on the main window's client area at the window's own
// coordinates, next to the pictures the window loads (switch, lamps, OBD-II icons), which it only
// shows and hides. Repeated ticks with unchanged values change nothing on screen: visibility and
// colours are set only when they differ, and the instruments repaint only on a new value.

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

#include "app/DashboardLogic.h"
#include "app/PanelPictures.h"
#include "app/ProgramPalette.h"
#include "link/LinkView.h"
#include "session/ObdStatus.h"

class AngularGauge;
class CanvasLock;
class EcuSession;
class ImageControl;
class LinearGauge;
class QAction;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;
class ShadowLabel;
class TGVumetro;
class ThermometerBar;
class TspSkinGEdit;

// The parts of the main window that the dashboard uses but does not own.
struct DashboardHost {
  QWidget* client = nullptr;    // the instruments are placed on it
  QWidget* obdPanel = nullptr;  // the OBD-II panel, holding the icons below
  // The window's image controls; the dashboard shows and hides them.
  PanelImageSet images;
  // The eleven on-line switch pictures, in the order of dash::SwitchPicture.
  std::array<ImageControl*, dash::kSwitchPictures> switchPictures{};
  QAction* MapadeCorreccin1 = nullptr;
  QAction* MotorenV1 = nullptr;
  QAction* MTablasdeSustitucion1 = nullptr;
  QWidget* MBAutocalibracion = nullptr;
};

class Dashboard : public QObject {
  Q_OBJECT

 public:
  // Builds the controls in their blank state. `lock` is the main window's canvas lock.
  Dashboard(EcuSession& session, CanvasLock& lock, const DashboardHost& host);
  ~Dashboard() override;

  // The link the live words come from and the commands go to; without one the words read 0 and
  // commands go nowhere. Not owned.
  void SetLink(LinkView* link) { link_ = link; }

  // --- main-timer services
  void RefreshDashboard();
  void ClearDashboard();
  void ShowGasPressureLimits();
  void RefreshConfigurationControls();
  // The lambda groups are laid out again at the next refresh or blanking.
  void ResetLambdaLayout();
  void UpdateObdPanel(bool readFresh);
  void ResetObdPanel();
  int GetLambdaFromObdTrim() const { return obd::LambdaFromTrim(ObdStatus); }

  // --- commands
  void ToggleFuel();
  void SendGasInjectorCommand(bool cut, std::uint8_t injectorCode);
  void SendPetrolInjectorCommand(bool on, std::uint8_t injectorCode);
  // Clicks on cylinder row `row` (1-8): its gas bar and its petrol bar.
  void GasBarClick(int row);
  void PetrolBarClick(int row);
  // The correction and added-time buttons (and the + and - keys).
  void IncreaseCorrection();
  void DecreaseCorrection();
  void IncreaseAddedTime();
  void DecreaseAddedTime();
  // Recolours the instruments from the skin's colour set and sets the read-outs' font sizes.
  void ApplySkinColours(const SkinColours& colours);

  // --- state the dashboard keeps; other windows read it
  std::uint16_t Cnf19Copy = 0;  // kCnfOptions as the last refresh or blanking began
  int ShownLambdaType1 = -1;    // sensor type the lambda group was laid out for; -1: lay out again
  int ShownLambdaType2 = -1;
  std::array<bool, dash::kInjectorFlags> GasInjectorCut{};
  std::array<bool, dash::kInjectorFlags> PetrolInjectorOn{};
  obd::Record ObdStatus{};  // the OBD-II status last read
  obd::DtcList LastDtcs{};  // the trouble codes last shown

  // --- controls (reached by name by tests and by the main window's handlers)
  AngularGauge* AGRPM = nullptr;
  TspSkinGEdit* GERPM2 = nullptr;
  AngularGauge* SGPRSGAS2 = nullptr;
  TspSkinGEdit* GEPRSGAS2 = nullptr;
  AngularGauge* SGPRSMAP = nullptr;
  TspSkinGEdit* GEPRSMAP = nullptr;
  QLabel* LBAR = nullptr;
  ThermometerBar* SGTMPGAS2 = nullptr;
  TspSkinGEdit* GETMPGAS2 = nullptr;
  ThermometerBar* SGTMPRED2 = nullptr;
  TspSkinGEdit* GETMPRED2 = nullptr;
  ThermometerBar* SGTIN = nullptr;
  TspSkinGEdit* GETIN = nullptr;
  ThermometerBar* SGTIG = nullptr;
  TspSkinGEdit* GETIG = nullptr;
  ThermometerBar* SGTINADDON = nullptr;
  TspSkinGEdit* GETINADDON = nullptr;
  QLabel* LSGTINADDON = nullptr;
  TGVumetro* SGLAMBDA1 = nullptr;
  TspSkinGEdit* GELAMBDA1 = nullptr;
  QLabel* LLambda1 = nullptr;
  TGVumetro* SGLAMBDA2 = nullptr;
  TspSkinGEdit* GELAMBDA2 = nullptr;
  QLabel* LLambda2 = nullptr;
  TGVumetro* SG_POSICION_TPS = nullptr;
  TspSkinGEdit* GE_POSICION_TPS = nullptr;
  QLabel* LTPS = nullptr;
  ShadowLabel* iLedGas = nullptr;
  ShadowLabel* iLedError = nullptr;
  QFrame* spSkinPanel4 = nullptr;                           // cylinder injector panel
  std::array<TspSkinGEdit*, dash::kCylinderRows> GETINn{};  // petrol time read-outs, rows 1-8
  std::array<ThermometerBar*, dash::kCylinderRows> SGTINn{};
  std::array<ThermometerBar*, dash::kCylinderRows> SGTIGn{};
  std::array<TspSkinGEdit*, dash::kCylinderRows> GETIGn{};
  QFrame* spSkinPanel1 = nullptr;  // correction
  QPushButton* spSkinButton12 = nullptr;
  TspSkinGEdit* GECORRECCION = nullptr;
  QPushButton* spSkinButton11 = nullptr;
  QFrame* spSkinPanel3 = nullptr;  // added time
  QPushButton* spSkinButton14 = nullptr;
  TspSkinGEdit* GESUMATI = nullptr;
  QPushButton* spSkinButton13 = nullptr;
  TspSkinGEdit* GEShortTermFuel = nullptr;
  TspSkinGEdit* GELongTermFuel = nullptr;
  LinearGauge* LGShortTermFuel = nullptr;
  LinearGauge* LGLongTermFuel = nullptr;

 private:
  void BuildInstruments();
  void BuildInjectorPanel();
  void BuildAdjustmentPanels();
  void BuildObdControls();

  std::int16_t Vid(int index) const;
  std::int16_t SecondVid(int index) const;
  std::int16_t Vid2(int index) const;
  void Send(const EcuCommandFrame& frame);

  void RefreshInjectorPanel();
  void BlankCylinder(int row);
  void LayOutLambdaForRefresh(int input);
  void LayOutLambdaForBlank(int input);
  void ShowLambdaValue(int input);
  void ShowSwitchPicture(int fuelMode);
  void StepConfigItem(int item, bool (*step)(std::int16_t&));
  void ShowTrim(bool valid, std::uint8_t raw, TspSkinGEdit* readout, LinearGauge* gauge);

  EcuSession& session_;
  CanvasLock& canvasLock_;
  DashboardHost host_;
  LinkView* link_ = nullptr;
  QString addOnCaption_;  // the add-on row's caption as designed
};
