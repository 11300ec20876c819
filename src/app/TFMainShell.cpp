// The main window's shell: its tool bar and menus, the dashboard pictures, the timers, the language
// menu and switch, the About command and the close handler.
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/ImageControl.h"
#include "app/PanelPictures.h"
#include "app/StartupValues.h"
#include "app/TFMain.h"
#include "app/TFPresentacion.h"
#include "platform/qt/Translation.h"

namespace {

QMenu* NewMenu(QWidget* owner, const char* name, const char* title) {
  auto* menu = new QMenu(QString::fromUtf8(title), owner);
  menu->setObjectName(name);
  return menu;
}

// A menu entry; its shortcut label is shown after a tab and acts only through the key handler.
QAction* NewEntry(QMenu* menu, const char* name, const char* text, const char* label = nullptr) {
  QString caption = QString::fromUtf8(text);
  if (label) caption += '\t' + QString::fromUtf8(label);
  auto* action = new QAction(caption, menu);
  action->setObjectName(name);
  menu->addAction(action);
  return action;
}

}  // namespace

void TFMain::CreateWindowControls() {
  auto* client = new QWidget(this);
  client->setObjectName("ClientArea");
  setCentralWidget(client);

  // The status panels show run-time texts, already in the current language.
  for (QLabel* panel : statusPanels_) plat::ExcludeFromTranslation(panel);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(50);
  Timer1->setTimerType(Qt::PreciseTimer);
  Timer2 = new QTimer(this);
  Timer2->setObjectName("Timer2");
  Timer2->setInterval(1000);

  // --- menus ---
  MArchivo = NewMenu(this, "MArchivo", N_("&File"));
  Abrir1 = NewEntry(MArchivo, "Abrir1", N_("&Open"));
  OpenReferenceConfiguration1 =
      NewEntry(MArchivo, "OpenReferenceConfiguration1", N_("Open &Reference Configuration"));
  Guardar2 = NewEntry(MArchivo, "Guardar2", N_("&Save"));
  GuardarComo2 = NewEntry(MArchivo, "GuardarComo2", N_("Save &As"));
  MArchivo->addSeparator();
  Salir1 = NewEntry(MArchivo, "Salir1", N_("E&xit"));

  MConfiguracion = NewMenu(this, "MConfiguracion", N_("&Config"));
  ConfiguracinAvanzada1 =
      NewEntry(MConfiguracion, "ConfiguracinAvanzada1", N_("Modifie &Advanced Parameters"), "Ctrl+F5");
  ModifeAdvencedIDDieselSettings1 = NewEntry(MConfiguracion, "ModifeAdvencedIDDieselSettings1",
                                             N_("Modife Advanced &ID and Diesel Settings"), "Ctrl+F6");
  MapadeCorreccin1 = NewEntry(MConfiguracion, "MapadeCorreccin1", N_("Modifie Correction &Map"), "Ctrl+F7");
  ModifieColdSettings1 =
      NewEntry(MConfiguracion, "ModifieColdSettings1", N_("Modifie &Cold Settings"), "Ctrl+F8");
  OBDII1 = NewEntry(MConfiguracion, "OBDII1", N_("OBD-II"), "Ctrl+F9");
  MotorenV1 = NewEntry(MConfiguracion, "MotorenV1", N_("Ajustes Motor en &V"), "Ctrl+F10");
  MTablasdeSustitucion1 =
      NewEntry(MConfiguracion, "MTablasdeSustitucion1", N_("Modificar Tablas de Sustitución"), "Ctrl+F11");
  AutoaprendizajeporOBDII1 =
      NewEntry(MConfiguracion, "AutoaprendizajeporOBDII1", N_("Autoaprendizaje por OBDII"));
  MConfiguracion->addSeparator();
  RestablecerConfiguracindeFbrica1 = NewEntry(MConfiguracion, "RestablecerConfiguracindeFbrica1",
                                              N_("Re-establish &Default Factory Settings"));
  SMFirmwareUpgrade = NewMenu(MConfiguracion, "SMFirmwareUpgrade", N_("Firmware Upgrade"));
  MConfiguracion->addMenu(SMFirmwareUpgrade);
  SM_UPDATE_DOLVEX = NewEntry(SMFirmwareUpgrade, "SM_UPDATE_DOLVEX", N_("DOLVEX"));
  SM_UPDATE_TRELLIK = NewEntry(SMFirmwareUpgrade, "SM_UPDATE_TRELLIK", N_("TRELLIK"));
  EnterKeytoEnableConfig1 =
      NewEntry(MConfiguracion, "EnterKeytoEnableConfig1", N_("Enter Key to Enable Config"));
  // The window resource's states; the configuration read-outs and the notices timer change them later.
  ModifeAdvencedIDDieselSettings1->setEnabled(false);
  MapadeCorreccin1->setEnabled(false);
  MTablasdeSustitucion1->setEnabled(false);
  EnterKeytoEnableConfig1->setEnabled(false);

  MAyuda = NewMenu(this, "MAyuda", N_("&Help"));
  SMLanguage = NewMenu(MAyuda, "SMLanguage", N_("&Language"));
  MAyuda->addMenu(SMLanguage);
  Manual1 = NewEntry(MAyuda, "Manual1", N_("&Manual"));
  CheckforUpgrades1 = NewEntry(MAyuda, "CheckforUpgrades1", N_("Check for &Updates"));
  MenuItem5 = NewEntry(MAyuda, "MenuItem5", N_("&About ..."));

  MTools = NewMenu(this, "MTools", N_("&Tools"));
  MOscilloscope1 = NewEntry(MTools, "MOscilloscope1", N_("&Oscilloscope"), "F3");
  MDiagnosis1 = NewEntry(MTools, "MDiagnosis1", N_("&Diagnosis"), "F9");
  Angulos1 = NewEntry(MTools, "Angulos1", N_("&Angulos"), "F5");
  Angulos1->setEnabled(false);
  Angulos1->setVisible(false);

  // Its entries start nothing.
  MAutocalibracion = NewMenu(this, "MAutocalibracion", N_("&Auto Calibración"));
  NewEntry(MAutocalibracion, "IniciarAutoCalibracindelMAP1", N_("Iniciar Auto-Calibración del MAP"));
  NewEntry(MAutocalibracion, "IniciarAutoCalibracinGeneral1", N_("&Iniciar Auto-Calibración General"));

  connect(Abrir1, &QAction::triggered, this, [this] { Abrir1Click(); });
  connect(OpenReferenceConfiguration1, &QAction::triggered, this,
          [this] { OpenReferenceConfiguration1Click(); });
  connect(Guardar2, &QAction::triggered, this, [this] { Guardar2Click(); });
  connect(GuardarComo2, &QAction::triggered, this, [this] { GuardarComo2Click(); });
  connect(Salir1, &QAction::triggered, this, [this] { Salir1Click(); });
  connect(MenuItem5, &QAction::triggered, this, [this] { MenuItem5Click(); });

  // --- tool bar ---
  spSkinToolBar1 = new QToolBar(client);
  spSkinToolBar1->setObjectName("spSkinToolBar1");
  spSkinToolBar1->setGeometry(8, 1, 592, 24);
  spSkinToolBar1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(spSkinToolBar1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { MArchivo->popup(spSkinToolBar1->mapToGlobal(at)); });
  const auto addButton = [this](const char* name, const char* text, QMenu* popup, QMenu* rightClickPopup) {
    auto* button = new QToolButton(spSkinToolBar1);
    button->setObjectName(name);
    button->setText(QString::fromUtf8(text));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    if (popup) {
      button->setMenu(popup);
      button->setPopupMode(QToolButton::InstantPopup);
    }
    if (QMenu* menu = popup ? popup : rightClickPopup) {
      button->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(button, &QWidget::customContextMenuRequested, button,
              [button, menu](const QPoint& at) { menu->popup(button->mapToGlobal(at)); });
    }
    spSkinToolBar1->addWidget(button);
    return button;
  };
  addButton("TBFile", N_("&File"), MArchivo, nullptr);
  addButton("TBConfig", N_("&Config"), MConfiguracion, nullptr);
  addButton("TBHelp", N_("&Help"), MAyuda, nullptr);
  MBBasicConfiguration = addButton("MBBasicConfiguration", N_("&Basic Configuration"), nullptr, nullptr);
  addButton("TBTools", N_("&Tools"), MTools, nullptr);
  MBAutocalibracion = addButton("MBAutocalibracion", N_("&Auto Calibración"), nullptr, MAutocalibracion);

  // --- pictures: the blank dashboard as designed ---
  const auto addImage = [](const char* name, const char* picture, QWidget* parent, int x, int y,
                           bool visible) {
    auto* image = new ImageControl(name, DrawPanelPicture(picture), parent);
    image->move(x, y);
    image->setVisible(visible);
    return image;
  };
  imFrenteApagado = addImage("imFrenteApagado", "FOff", client, 811, 1, true);
  imFrenteNafta = addImage("imFrenteNafta", "FN", client, 811, 1, false);
  imFrenteNaftaReserva = addImage("imFrenteNaftaReserva", "FNR", client, 811, 1, false);
  imFrenteNafta14 = addImage("imFrenteNafta14", "FN1-4", client, 811, 1, false);
  imFrenteNafta24 = addImage("imFrenteNafta24", "FN2-4", client, 811, 1, false);
  imFrenteNafta34 = addImage("imFrenteNafta34", "FN3-4", client, 811, 1, false);
  imFrenteNafta44 = addImage("imFrenteNafta44", "FN4-4", client, 811, 1, false);
  imFrenteReserva = addImage("imFrenteReserva", "FR", client, 811, 1, false);
  imFrente14 = addImage("imFrente14", "F1-4", client, 811, 1, false);
  imFrente24 = addImage("imFrente24", "F2-4", client, 811, 1, false);
  imFrente34 = addImage("imFrente34", "F3-4", client, 811, 1, false);
  imFrente44 = addImage("imFrente44", "F4-4", client, 811, 1, false);
  imLedGasVerde = addImage("imLedGasVerde", "BTG", client, 811, 93, false);
  imLedGasRojo = addImage("imLedGasRojo", "BTR", client, 811, 93, false);
  imLedGasRojoOff = addImage("imLedGasRojoOff", "BTROff", client, 811, 93, true);
  imLedErrorRojo = addImage("imLedErrorRojo", "BTR", client, 811, 131, false);
  imLedErrorAmarillo = addImage("imLedErrorAmarillo", "BTY", client, 811, 131, false);
  imMWSmall = addImage("imMWSmall", "IMWSmall", client, 669, 484, true);

  spSkinPanel2 = new QFrame(client);
  spSkinPanel2->setObjectName("spSkinPanel2");
  spSkinPanel2->setFrameShape(QFrame::StyledPanel);
  spSkinPanel2->setGeometry(620, 367, 280, 116);
  imNoOBD2 = addImage("imNoOBD2", "IMNoOBD2", spSkinPanel2, 8, 8, true);
  imCAN = addImage("imCAN", "IMCAN", spSkinPanel2, 8, 8, false);
  imISO = addImage("imISO", "IMISO", spSkinPanel2, 8, 8, false);
  imNoLA = addImage("imNoLA", "imNoLA", spSkinPanel2, 54, 8, true);
  imLC = addImage("imLC", "imLC", spSkinPanel2, 54, 8, false);
  imLA = addImage("imLA", "imLA", spSkinPanel2, 54, 8, false);
  imNOCHECK = addImage("imNOCHECK", "IMNoCHECK", spSkinPanel2, 100, 8, true);
  imCHECK = addImage("imCHECK", "IMCHECK", spSkinPanel2, 100, 8, false);
}

void TFMain::LoadPanelImages() {
  const std::pair<const char*, ImageControl*> pictures[] = {
      {"F1-4.png", imFrente14},
      {"F2-4.png", imFrente24},
      {"F3-4.png", imFrente34},
      {"F4-4.png", imFrente44},
      {"FOff.png", imFrenteApagado},
      {"FN.png", imFrenteNafta},
      {"FN1-4.png", imFrenteNafta14},
      {"FN2-4.png", imFrenteNafta24},
      {"FN3-4.png", imFrenteNafta34},
      {"FN4-4.png", imFrenteNafta44},
      {"FNR.png", imFrenteNaftaReserva},
      {"FR.png", imFrenteReserva},
      {"BTY.png", imLedErrorAmarillo},
      {"BTR.png", imLedErrorRojo},
      {"BTR.png", imLedGasRojo},
      {"BTROff.png", imLedGasRojoOff},
      {"BTG.png", imLedGasVerde},
      {"IMWSmall.png", imMWSmall},
      {"IMNoOBD2.png", imNoOBD2},
      {"IMISO.png", imISO},
      {"IMCAN.png", imCAN},
      {"IMCHECK.png", imCHECK},
      {"IMNoCHECK.png", imNOCHECK},
      {"imLC.png", imLC},
      {"imLA.png", imLA},
      {"imNoLA.png", imNoLA},
  };
  if (AppDir.isEmpty()) return;
  for (const auto& [file, image] : pictures)
    if (!image->loadPicture(AppDir + "custom/" + file)) return;
}

void TFMain::BuildLanguageMenu() {
  LanguageCodes = plat::GetListOfLanguages(QStringLiteral("default"));
  LanguageNames = LanguageCodes;
  plat::bindtextdomainToFile(QStringLiteral("languagecodes"), plat::LocaleFolder() + "/languagecodes.mo");
  for (QString& name : LanguageNames) name = plat::TranslateInDomain(QStringLiteral("languagecodes"), name);
  if (!Options.LangCode().empty()) plat::UseLanguage(QString::fromStdString(Options.LangCode()));

  const QString current = plat::GetCurrentLanguage().toLower();
  for (qsizetype i = 0; i < LanguageNames.size(); ++i) {
    auto* item = new QAction(LanguageNames[i], SMLanguage);
    item->setObjectName("MI" + LanguageCodes[i]);
    item->setData(LanguageCodes[i]);  // the code travels with the item, whatever its name
    item->setCheckable(true);
    item->setChecked(LanguageCodes[i] == current);
    plat::ExcludeFromTranslation(item);  // language names stay in their own language
    connect(item, &QAction::triggered, this, [this, item] { MILanguageSelect(item); });
    SMLanguage->addAction(item);
  }
}

void TFMain::MILanguageSelect(QAction* item) {
  for (QAction* other : SMLanguage->actions()) other->setChecked(false);
  const QString code = item->data().toString();
  Canvas.Lock();
  InterfaceEntryShownVersion = -1;
  item->setChecked(true);
  Options.SetLangCode(code.toStdString());
  plat::UseLanguage(code);
  plat::RetranslateComponent(this);
  // The lambda captions and the unsaved-state text were set at run time: show them again.
  ResetLambdaLayout();
  LoadWindowTexts();
  if (Session.ConfigUnsaved)
    SetStatusPanelText(StatusPanel::SPConfiguracionModificada, WindowTexts[10].toStdString());
  Canvas.Unlock();
}

void TFMain::MenuItem5Click() {
  if (!FPresentacion) return;
  FPresentacion->SBAceptar->setEnabled(true);
  FPresentacion->SBAceptar->setVisible(true);
  FPresentacion->show();
  FPresentacion->raise();
  FPresentacion->activateWindow();
}

void TFMain::FormClose() {
  Timer1->stop();
  Timer2->stop();
}
