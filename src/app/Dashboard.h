#pragma once
// The main window's live dashboard: the dials, bars, LED meters, read-outs, lamps and front switch
// that show the ECU while it runs, and the panels it holds: the cylinder injector panel, the
// correction and added-time panels, and the OBD-II panel.
//
// The main timer drives it: RefreshDashboard on every on-line tick, ClearDashboard while no ECU is
// on line, RefreshConfigurationControls after either; both take the panels along in their order.
// The session timer drives the OBD-II panel by the interface's state. Everything runs on the
// user-interface thread.
//
// The dashboard places its controls on the main window's client area at the window's own
// coordinates, next to the pictures the window loads (switch, lamps, OBD-II icons), which it only
// shows and hides. Repeated ticks with unchanged values change nothing on screen: visibility and
// colours are set only when they differ, and the instruments repaint only on a new value.

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

#include "app/AdjustmentPanel.h"
#include "app/DashboardLogic.h"
#include "app/InjectorPanel.h"
#include "app/ObdPanel.h"
#include "app/ProgramPalette.h"
#include "components/PanelPictures.h"
#include "link/LinkView.h"
#include "session/ObdStatus.h"

class AngularGauge;
class CanvasLock;
class EcuSession;
class ImageControl;
class QFrame;
class QLabel;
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
  AdjustmentMenuEntries menuEntries;
  QWidget* MBAutocalibracion = nullptr;
};

class Dashboard : public QObject {
  Q_OBJECT

 public:
  // Builds the controls in their blank state. `lock` is the main window's canvas lock.
  Dashboard(EcuSession& session, CanvasLock& lock, const DashboardHost& host);
  ~Dashboard() override;

  // The link the live words come from and the commands go to, the panels' too; without one the
  // words read 0 and commands go nowhere. Not owned.
  void SetLink(LinkView* link);

  InjectorPanel& Injectors() { return *injectors_; }
  AdjustmentPanel& Adjustments() { return *adjustments_; }
  ObdPanel& Obd() { return *obd_; }

  // --- main-timer services
  void RefreshDashboard();
  void ClearDashboard();
  void ShowGasPressureLimits();
  void RefreshConfigurationControls();
  // The lambda groups are laid out again at the next refresh or blanking.
  void ResetLambdaLayout();

  void ToggleFuel();
  // Recolours the instruments from the skin's colour set and sets the read-outs' font sizes.
  void ApplySkinColours(const SkinColours& colours);

  // --- state the dashboard keeps; other windows read it
  std::uint16_t Cnf19Copy = 0;  // kCnfOptions as the last refresh or blanking began
  int ShownLambdaType1 = -1;    // sensor type the lambda group was laid out for; -1: lay out again
  int ShownLambdaType2 = -1;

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

 private:
  void BuildInstruments();

  void LayOutLambdaForRefresh(int input);
  void LayOutLambdaForBlank(int input);
  void ShowLambdaValue(int input);
  void ShowSwitchPicture(int fuelMode);

  EcuSession& session_;
  CanvasLock& canvasLock_;
  DashboardHost host_;
  LinkView* link_ = &NoLink();  // never null
  QString addOnCaption_;        // the add-on row's caption as designed
  // Children of the window's widgets, like the controls they build.
  InjectorPanel* injectors_ = nullptr;
  AdjustmentPanel* adjustments_ = nullptr;
  ObdPanel* obd_ = nullptr;
};
