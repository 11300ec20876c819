/*
 * Declares the main window's menus, menu items, tool bar buttons and key-only bindings as one list
 * of MainWindowEntry records, and the windows those entries can open as WindowRow records;
 * ProgramTable hands both over together. Entries refer to one another and to windows only by
 * object name. place names the menu an item or sub-menu sits in, popup and rightClickPopup name
 * the menu a button shows, and window names a row of the window list. An entry opens a window by
 * name, runs a command on TFMain, or does neither.
 */
#include "app/MainWindowEntries.h"

#include "app/Dashboard.h"
#include "app/TFMain.h"
#include "app/TFPresentacion.h"
#include "diagnosis/TFAngulos.h"
#include "diagnosis/TFAutocalibracion.h"
#include "diagnosis/TFDiagnosis.h"
#include "diagnosis/TFDiagnosisAutoCalib.h"
#include "diagnosis/TFErrores.h"
#include "diagnosis/TFOBD2DTCS.h"
#include "diagnosis/TFOsciloscopio.h"
#include "diagnosis/TFRegistros.h"
#include "editors/TFAdvancedIDSettings.h"
#include "editors/TFAjusteMotorEnV.h"
#include "editors/TFAjustesEnFrio.h"
#include "editors/TFConfigKeyInput.h"
#include "editors/TFConfiguracion.h"
#include "editors/TFConfiguracionAFRLearning.h"
#include "editors/TFConfiguracionAvanzada.h"
#include "editors/TFConfiguracionInyector.h"
#include "editors/TFConfiguracionMAP.h"
#include "editors/TFLevelSensorConf.h"
#include "editors/TFMapeo.h"
#include "editors/TFMapeoCurva.h"
#include "editors/TFOBD2Settings.h"
#include "platform/qt/Translation.h"
#include "upgrade/TFInternetUpgrade.h"
#include "upgrade/TFUpgrade.h"

namespace {

using Kind = EntryKind;
using Start = StartState;

// Each call of the returned function builds a new default-constructed Window, so a row keeps only
// this recipe and no window.
template <class Window>
std::function<std::unique_ptr<QWidget>()> Factory() {
  // The lambda captures nothing, so every copy of the function behaves the same.
  return [] { return std::make_unique<Window>(); };
}

// The refill of a window whose lists come from the string table.
template <class Window>
std::function<void(QWidget&)> FillCombosOf() {
  // The static_cast holds only while the widget passed is really a Window. Each row below
  // therefore pairs this refill with a factory of the same class.
  return [](QWidget& window) { static_cast<Window&>(window).FillCombos(); };
}

// F1 is 1.
constexpr int FunctionKey(int number) {
  // Counts from kF1, so FunctionKey(5) is kF1 + 4; the entries use it for F5, as their labels
  // show.
  return keys::kF1 + number - 1;
}

}  // namespace

// Fields an entry leaves out keep their defaults, and the plain items give no kind and take
// EntryKind's default. label and keys are separate fields and need not agree.
// ModifeAdvancedIDDieselSettings1 shows Ctrl+F6 yet binds both Ctrl+Shift+F6 and Ctrl+F6.
// MTablasdeSustitucion1 shows Ctrl+F11 with no key. Angulos1 shows F5 with no key, window or
// command, while Ctrl+Shift+F5 opens FAngulos through ShowAngles.
std::vector<MainWindowEntry> ProgramEntries() {
  // Each menu's own entry comes before anything placed in it or popped up from it, and every
  // window named here has a row in ProgramWindowRows. One function key can serve several entries
  // by its modifiers: plain F3 opens FOsciloscopio and Ctrl+Shift+F3 runs EnterKeytoEnableConfig1,
  // while plain F10 toggles the fuel and Ctrl+F10 opens FAjusteMotorEnV. The Keys entries have no
  // caption and only bind keys.
  return {
      // --- File
      {.kind = Kind::Menu, .name = "MArchivo", .caption = N_("&File")},
      {.name = "Abrir1", .caption = N_("&Open"), .place = "MArchivo", .command = &TFMain::Abrir1Click},
      {.name = "OpenReferenceConfiguration1",
       .caption = N_("Open &Reference Configuration"),
       .place = "MArchivo",
       .command = &TFMain::OpenReferenceConfiguration1Click},
      {.name = "Guardar2", .caption = N_("&Save"), .place = "MArchivo", .command = &TFMain::Guardar2Click},
      {.name = "GuardarComo2",
       .caption = N_("Save &As"),
       .place = "MArchivo",
       .command = &TFMain::GuardarComo2Click},
      {.name = "Salir1",
       .caption = N_("E&xit"),
       .place = "MArchivo",
       .separatorBefore = true,
       .command = &TFMain::Salir1Click},

      // --- Config
      {.kind = Kind::Menu, .name = "MConfiguracion", .caption = N_("&Config")},
      {.name = "ConfiguracinAvanzada1",
       .caption = N_("Modifie &Advanced Parameters"),
       .label = "Ctrl+F5",
       .place = "MConfiguracion",
       .window = "FConfiguracionAvanzada",
       .keys = {CtrlKey(FunctionKey(5))}},
      {.name = "ModifeAdvencedIDDieselSettings1",
       .caption = N_("Modife Advanced &ID and Diesel Settings"),
       .label = "Ctrl+F6",
       .place = "MConfiguracion",
       .start = Start::HiddenDisabled,
       .window = "FAdvancedIDSettings",
       .keys = {CtrlShiftKey(FunctionKey(6)), CtrlKey(FunctionKey(6))}},
      {.name = "MapadeCorreccin1",
       .caption = N_("Modifie Correction &Map"),
       .label = "Ctrl+F7",
       .place = "MConfiguracion",
       .start = Start::Disabled,
       .window = "FMapeo",
       .keys = {CtrlKey(FunctionKey(7), true)}},
      {.name = "ModifieColdSettings1",
       .caption = N_("Modifie &Cold Settings"),
       .label = "F8",
       .place = "MConfiguracion",
       .window = "FAjustesEnFrio",
       .keys = {PlainKey(FunctionKey(8))}},
      {.name = "OBDII1",
       .caption = N_("OBD-II"),
       .label = "Ctrl+F9",
       .place = "MConfiguracion",
       .window = "FOBD2Settings",
       .keys = {CtrlKey(FunctionKey(9))}},
      {.name = "MotorenV1",
       .caption = N_("Ajustes Motor en &V"),
       .label = "Ctrl+F10",
       .place = "MConfiguracion",
       .window = "FAjusteMotorEnV",
       .keys = {CtrlKey(FunctionKey(10), true)}},
      {.name = "MTablasdeSustitucion1",
       .caption = N_("Modificar Tablas de Sustitución"),
       .label = "Ctrl+F11",
       .place = "MConfiguracion",
       .start = Start::HiddenDisabled,
       .window = "FMapeoCurva"},
      {.name = "AutoaprendizajeporOBDII1",
       .caption = N_("Autoaprendizaje por OBDII"),
       .place = "MConfiguracion",
       .start = Start::Hidden,
       .window = "FConfiguracionAFRLearning"},
      {.name = "RestablecerConfiguracindeFbrica1",
       .caption = N_("Re-establish &Default Factory Settings"),
       .place = "MConfiguracion",
       .separatorBefore = true,
       .command = &TFMain::RestablecerConfiguracindeFbrica1Click},
      {.kind = Kind::Menu,
       .name = "SMFirmwareUpgrade",
       .caption = N_("Firmware Upgrade"),
       .place = "MConfiguracion"},
      {.name = "SM_UPDATE_DOLVEX",
       .caption = N_("DOLVEX"),
       .place = "SMFirmwareUpgrade",
       .command = [](TFMain& window) { window.Upgrades().SM_UPDATE_DOLVEXClick(); }},
      {.name = "SM_UPDATE_TRELLIK",
       .caption = N_("TRELLIK"),
       .place = "SMFirmwareUpgrade",
       .command = [](TFMain& window) { window.Upgrades().FirmwareUpgradeforTrellik1Click(); }},
      // Hidden, yet reached by its key.
      {.name = "EnterKeytoEnableConfig1",
       .caption = N_("Enter Key to Enable Config"),
       .place = "MConfiguracion",
       .start = Start::HiddenDisabled,
       .command = &TFMain::EnterKeytoEnableConfig1Click,
       .keys = {CtrlShiftKey(FunctionKey(3))}},

      // --- Help
      {.kind = Kind::Menu, .name = "MAyuda", .caption = N_("&Help")},
      {.kind = Kind::Menu, .name = "SMLanguage", .caption = N_("&Language"), .place = "MAyuda"},
      {.name = "Manual1", .caption = N_("&Manual"), .place = "MAyuda", .command = &TFMain::Manual1Click},
      {.name = "CheckforUpgrades1",
       .caption = N_("Check for &Updates"),
       .place = "MAyuda",
       .command = [](TFMain& window) { window.Upgrades().CheckforUpgrades1Click(); }},
      {.name = "MenuItem5",
       .caption = N_("&About ..."),
       .place = "MAyuda",
       .command = &TFMain::MenuItem5Click},

      // --- Tools
      {.kind = Kind::Menu, .name = "MTools", .caption = N_("&Tools")},
      {.name = "MOscilloscope1",
       .caption = N_("&Oscilloscope"),
       .label = "F3",
       .place = "MTools",
       .window = "FOsciloscopio",
       .keys = {PlainKey(FunctionKey(3))}},
      {.name = "MDiagnosis1",
       .caption = N_("&Diagnosis"),
       .label = "F9",
       .place = "MTools",
       .window = "FDiagnosis",
       .keys = {PlainKey(FunctionKey(9))}},
      // What the ERROR lamp and the check-engine icon open, also while they do not show.
      {.name = "MErrors1", .caption = N_("&Errors"), .place = "MTools", .command = &TFMain::iLedErrorClick},
      {.name = "MDTCs1", .caption = N_("D&TCs"), .place = "MTools", .window = "FOBD2DTCS"},
      {.name = "Angulos1",
       .caption = N_("&Angulos"),
       .label = "F5",
       .place = "MTools",
       .start = Start::HiddenDisabled},

      // --- Auto calibration: its entries start nothing
      {.kind = Kind::Menu, .name = "MAutocalibracion", .caption = N_("&Auto Calibración")},
      {.name = "IniciarAutoCalibracindelMAP1",
       .caption = N_("Iniciar Auto-Calibración del MAP"),
       .place = "MAutocalibracion"},
      {.name = "IniciarAutoCalibracinGeneral1",
       .caption = N_("&Iniciar Auto-Calibración General"),
       .place = "MAutocalibracion"},

      // --- tool bar, left to right
      {.kind = Kind::Button, .name = "TBFile", .caption = N_("&File"), .popup = "MArchivo"},
      {.kind = Kind::Button, .name = "TBConfig", .caption = N_("&Config"), .popup = "MConfiguracion"},
      {.kind = Kind::Button, .name = "TBHelp", .caption = N_("&Help"), .popup = "MAyuda"},
      {.kind = Kind::Button,
       .name = "MBBasicConfiguration",
       .caption = N_("&Basic Configuration"),
       .window = "FConfiguracion",
       .keys = {PlainKey(FunctionKey(4))}},
      {.kind = Kind::Button, .name = "TBTools", .caption = N_("&Tools"), .popup = "MTools"},
      {.kind = Kind::Button,
       .name = "MBAutocalibracion",
       .caption = N_("&Auto Calibración"),
       .rightClickPopup = "MAutocalibracion",
       .window = "FAutocalibracion",
       .keys = {PlainKey(FunctionKey(6))}},

      // --- keys without an entry
      {.kind = Kind::Keys,
       .name = "ShowAngles",
       .window = "FAngulos",
       .keys = {CtrlShiftKey(FunctionKey(5))}},
      {.kind = Kind::Keys,
       .name = "ShowCalibrationMonitor",
       .window = "FDiagnosisAutoCalib",
       .keys = {CtrlShiftKey(FunctionKey(7))}},
      {.kind = Kind::Keys,
       .name = "ToggleFuel",
       .command = &TFMain::ToggleFuel,
       .keys = {PlainKey(FunctionKey(10))}},
      {.kind = Kind::Keys,
       .name = "IncreaseCorrection",
       .command = [](TFMain& window) { window.Board()->Adjustments().IncreaseCorrection(); },
       .keys = {PlainKey(keys::kPlus)}},
      {.kind = Kind::Keys,
       .name = "DecreaseCorrection",
       .command = [](TFMain& window) { window.Board()->Adjustments().DecreaseCorrection(); },
       .keys = {PlainKey(keys::kMinus)}},
      {.kind = Kind::Keys,
       .name = "IncreaseAddedTime",
       .command = [](TFMain& window) { window.Board()->Adjustments().IncreaseAddedTime(); },
       .keys = {CtrlKey(keys::kPlus)}},
      {.kind = Kind::Keys,
       .name = "DecreaseAddedTime",
       .command = [](TFMain& window) { window.Board()->Adjustments().DecreaseAddedTime(); },
       .keys = {CtrlKey(keys::kMinus)}},
  };
}

namespace {

// The first field is the object name that entries give in window, and each row's factory and any
// refill name the same class. The numbers after the factory and after the refill are further
// WindowRow fields; FPresentacion and the last three rows leave them out.
std::vector<WindowRow> ProgramWindowRows() {
  // The first numbers cover 1 to 20 once each, in no order, and the numbers after a refill cover 1
  // to 6 once each. FOsciloscopio's refill is its own lambda and calls RetranslateCharts instead
  // of FillCombos.
  return {
      {"FPresentacion", Factory<TFPresentacion>()},
      {"FConfiguracionInyector", Factory<TFConfiguracionInyector>(), 4,
       FillCombosOf<TFConfiguracionInyector>(), 1},
      {"FErrores", Factory<TFErrores>(), 7},
      {"FMapeo", Factory<TFMapeo>(), 10, FillCombosOf<TFMapeo>(), 5},
      {"FConfiguracion", Factory<TFConfiguracion>(), 2, FillCombosOf<TFConfiguracion>(), 4},
      {"FConfiguracionAvanzada", Factory<TFConfiguracionAvanzada>(), 3,
       FillCombosOf<TFConfiguracionAvanzada>(), 2},
      {"FConfiguracionMAP", Factory<TFConfiguracionMAP>(), 5},
      {"FUpgrade", Factory<TFUpgrade>(), 12},
      {"FInternetUpgrade", Factory<TFInternetUpgrade>(), 8},
      {"FDiagnosis", Factory<TFDiagnosis>(), 6},
      {"FAjustesEnFrio", Factory<TFAjustesEnFrio>(), 1},
      {"FOsciloscopio", Factory<TFOsciloscopio>(), 11,
       [](QWidget& window) { static_cast<TFOsciloscopio&>(window).RetranslateCharts(); }, 6},
      {"FLevelSensorConf", Factory<TFLevelSensorConf>(), 9},
      {"FConfigKeyInput", Factory<TFConfigKeyInput>(), 20},
      {"FAdvancedIDSettings", Factory<TFAdvancedIDSettings>(), 13, FillCombosOf<TFAdvancedIDSettings>(), 3},
      {"FOBD2Settings", Factory<TFOBD2Settings>(), 16},
      {"FOBD2DTCS", Factory<TFOBD2DTCS>(), 15},
      {"FDiagnosisAutoCalib", Factory<TFDiagnosisAutoCalib>(), 17},
      {"FRegistros", Factory<TFRegistros>(), 18},
      {"FAngulos", Factory<TFAngulos>(), 19},
      {"FAutocalibracion", Factory<TFAutocalibracion>(), 14},
      {"FAjusteMotorEnV", Factory<TFAjusteMotorEnV>()},
      {"FMapeoCurva", Factory<TFMapeoCurva>()},
      {"FConfiguracionAFRLearning", Factory<TFConfiguracionAFRLearning>()},
  };
}

}  // namespace

// Each call builds new lists and new factories, and nothing is kept between calls.
MainWindowTable ProgramTable() {
  return {ProgramEntries(), ProgramWindowRows()};
}
