#include "editors/TFMapeo.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "components/ControlNames.h"
#include "components/SelectionColours.h"
#include "components/TextFit.h"
#include "editors/InjectionTimeAxis.h"
#include "editors/MapAnalysisView.h"
#include "editors/MapColours.h"
#include "editors/MapLimitPanel.h"
#include "link/LiveWords.h"
#include "platform/qt/QtNumberText.h"
#include "platform/qt/Translation.h"
#include "session/ConfigItems.h"
#include "session/ConfigSend.h"
#include "session/MainWindowAccess.h"
#include "session/MapAxes.h"
#include "session/MapPageRecords.h"
#include "session/PlatformPredicates.h"

TFMapeo* FMapeo = nullptr;

namespace {

constexpr PageSettings kMapEditor{.restoresCnf2 = true, .keys = KeyPolicy::ModalSubPage, .keyPreview = true};
constexpr int kTimerMs = 50;
constexpr int kAnalysisTicks = 1000 / kTimerMs;
constexpr int kNoMapType = 0x10000;  // no 16-bit word equals it
constexpr QSize kClientSize(826, 540);
// The designed cell, the smallest the map's cells are; a larger font widens and heightens them.
constexpr int kCellWidth = 31;
constexpr int kMapRowHeight = 17;
constexpr int kCellPadding = 4;  // pixels beside a cell's text, both sides together
constexpr int kRowPadding = 2;   // pixels above and below a cell's text, together
constexpr std::uint16_t kFirstFirmwareWithReferencePetrolTime = 0x300;

// The skin's colours, as the application palette holds them.
struct SkinPalette {
  QColor btnFace, btnText, btnShadow, window, windowText;
};

SkinPalette Skin() {
  const QPalette palette = QApplication::palette();
  return {palette.color(QPalette::Button), palette.color(QPalette::ButtonText),
          palette.color(QPalette::Shadow), palette.color(QPalette::Base), palette.color(QPalette::Text)};
}

// A cell as large as the grid's font needs for every engine speed and load of its labels and any
// percentage a cell can show, measured with the font's widest digit.
QSize MapCellSize(const plat::TSortGrid& grid) {
  const QFontMetrics metrics = grid.fontMetrics();
  QStringList texts;
  for (const double percent : {kMapCellMinimum, kMapCellMaximum})
    texts << WithWidestDigits(metrics, QString::number(int(percent)));
  for (int i = 0; i < grid.ColCount(); ++i) texts << grid.Cell(i, 0);
  for (int i = 0; i < grid.RowCount(); ++i) texts << grid.Cell(0, i);
  return {std::max(kCellWidth, WidestTextWidth(metrics, texts) + kCellPadding),
          std::max(kMapRowHeight, metrics.height() + kRowPadding)};
}

QPushButton* StepButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TFMapeo::TFMapeo(QWidget* parent) : ConfigPage("FMapeo", N_("Maps Configuration"), kMapEditor, parent) {
  FMapeo = this;
  Timer1->setInterval(kTimerMs);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 2, 6, 4);
  layout->setSpacing(2);
  // The limit rows above, the transition corrections beside the grid, OK and Cancel under them.
  auto* top = new QHBoxLayout;
  layout->addLayout(top);
  auto* side = new QVBoxLayout;
  Limits = new MapLimitPanel(*this, top, side);
  connect(Limits, &MapLimitPanel::rowsWidened, this, &TFMapeo::FitToContents);
  auto* middle = new QHBoxLayout;
  layout->addLayout(middle, 1);
  BuildMapTab();
  BuildAnalysisView();
  middle->addWidget(PCMaps, 0, Qt::AlignTop);
  middle->addLayout(side, 1);
  AddOkCancel(side);
  setFixedSize(kClientSize);

  // Creation: texts, lambda classes, grids; the map tab in front.
  FormCreate();
  ClearLambdaInfo();
  BuildMapGrid();
  Limits->BuildRpmLimitGrid();
  Limits->BuildDecelLimitGrid();
  Analysis->BuildAnalysisGrid();
  PCMaps->setCurrentWidget(TSMapeo);
}

void TFMapeo::FitToContents() {
  // Before the window is first shown its controls tell no layout of a new size.
  RemeasureLayouts();
  setFixedSize(kClientSize.expandedTo(minimumSizeHint()));
  PlaceAfterResize();
}

TFMapeo::~TFMapeo() {
  if (FMapeo == this) FMapeo = nullptr;
}

void TFMapeo::BuildMapTab() {
  PCMaps = new QTabWidget(this);
  PCMaps->setObjectName("PCMaps");
  TSMapeo = new QWidget;
  TSMapeo->setObjectName("TSMapeo");
  TSAnalizerMap = new QWidget;
  TSAnalizerMap->setObjectName("TSAnalizerMap");
  TSAnalizerConf = new QWidget;
  TSAnalizerConf->setObjectName("TSAnalizerConf");
  PCMaps->addTab(TSMapeo, N_("Correcting Map"));
  PCMaps->addTab(TSAnalizerMap, N_("Analisys Map"));
  PCMaps->addTab(TSAnalizerConf, N_("Analisys Configuration"));

  auto* tab = new QVBoxLayout(TSMapeo);
  tab->setContentsMargins(2, 2, 2, 2);
  tab->setSpacing(2);
  SGMapeo = new plat::TSortGrid(TSMapeo);
  SGMapeo->setObjectName("SGMapeo");
  SGMapeo->SetDimensions(kMapSide + 1, kMapSide + 1);
  SGMapeo->SetDefaultColWidth(kCellWidth);
  SGMapeo->SetDefaultRowHeight(kMapRowHeight);
  NameCaptionless(SGMapeo, N_("Correcting Map"));  // the map its tab names
  tab->addWidget(SGMapeo, 0, Qt::AlignHCenter);
  connect(SGMapeo, &plat::TSortGrid::MousePressed, this, [this](const plat::TGridMouse&) {
    mapDragging_ = true;
    ClearWorkingMap();
  });
  connect(SGMapeo, &plat::TSortGrid::MouseReleased, this, [this](const plat::TGridMouse&) {
    if (!mapDragging_) return;
    mapDragging_ = false;
    BytesToWorkingMap();
  });

  auto* buttons = new QHBoxLayout;
  tab->addLayout(buttons);
  SBBorrarInfoLambda = StepButton(TSMapeo, "SBBorrarInfoLambda", N_("Clear Lambda Info"));
  SBMapeoMas5 = StepButton(TSMapeo, "SBMapeoMas5", N_("+ 5 %"));
  SBMapeoMas1 = StepButton(TSMapeo, "SBMapeoMas1", N_("+ 1 %"));
  SBMapeoMenos1 = StepButton(TSMapeo, "SBMapeoMenos1", N_("- 1 %"));
  SBMapeoMenos5 = StepButton(TSMapeo, "SBMapeoMenos5", N_("- 5 %"));
  SBResetMapa = StepButton(TSMapeo, "SBResetMapa", N_("Map at Zero"));
  for (QPushButton* button :
       {SBBorrarInfoLambda, SBMapeoMas5, SBMapeoMas1, SBMapeoMenos1, SBMapeoMenos5, SBResetMapa})
    buttons->addWidget(button);
  connect(SBBorrarInfoLambda, &QPushButton::clicked, this, &TFMapeo::ClearLambdaInfo);
  connect(SBMapeoMas5, &QPushButton::clicked, this, [this] { StepSelectedCells(5); });
  connect(SBMapeoMas1, &QPushButton::clicked, this, [this] { StepSelectedCells(1); });
  connect(SBMapeoMenos1, &QPushButton::clicked, this, [this] { StepSelectedCells(-1); });
  connect(SBMapeoMenos5, &QPushButton::clicked, this, [this] { StepSelectedCells(-5); });
  connect(SBResetMapa, &QPushButton::clicked, this, &TFMapeo::SBResetMapaClick);
  RBGradual = new QCheckBox(N_("Modifie Neighboor Cells Gradually"), TSMapeo);
  RBGradual->setObjectName("RBGradual");
  tab->addWidget(RBGradual);
  tab->addStretch();
}

int TFMapeo::MapType() const {
  return Session().WorkingCnf()[kCnfMapType];
}

// --- lifecycle

void TFMapeo::FormActivate() {
  NoteOpened();
  Limits->SetFixedColor(Skin().btnShadow);
  Timer1->start();
  onlineSeen_ = false;
  analysisRequested_ = false;
  for (QWidget* analysisTab : {TSAnalizerMap, TSAnalizerConf}) {
    PCMaps->setTabVisible(PCMaps->indexOf(analysisTab), false);
    PCMaps->setTabEnabled(PCMaps->indexOf(analysisTab), false);
  }
  PCMaps->setTabVisible(PCMaps->indexOf(TSMapeo), true);
  PCMaps->setTabEnabled(PCMaps->indexOf(TSMapeo), true);
  PCMaps->setCurrentWidget(TSMapeo);
  RefreshAll();
  TakeMapSnapshot();
  lastMapType_ = kNoMapType;  // the first tick on line shows everything again, with no new snapshot
}

void TFMapeo::RefreshAll() {
  ReloadControls();
}

void TFMapeo::ForgetReplacedEdits() {
  const bool outlived = RecordOutlived();
  ConfigPage::ForgetReplacedEdits();
  if (outlived)
    mapSnapshot_.Clear();
  else
    mapSnapshot_.ForgetReplaced(Session().WorkingMapPage(0));
  BytesToWorkingMap();  // a step starts from the map the session holds
  // The reload that follows shows the map type the replacement brought: no new strategy of the user's.
  lastMapType_ = kNoMapType;
}

void TFMapeo::FillCombos() {
  ConfigPage::FillCombos();
  Limits->FillTexts();
  // The window keeps a fixed size: the captions of the new language may need more of it.
  FitToContents();
}

void TFMapeo::LoadControls() {
  RefreshMap();
  Limits->RefreshRpmLimitGrid();
  Limits->RefreshDecelLimitGrid();
  // Below the firmware of the transition corrections the load ends with the panel's gates.
  if (Limits->LoadControls()) Analysis->LoadAnalysisSettings();
}

void TFMapeo::Timer1Timer() {
  if (!analysisCountdownSet_) {
    analysisCountdownSet_ = true;
    analysisCountdown_ = kAnalysisTicks;
  }
  liveCellChanged_ = false;
  EcuSession& session = Session();
  if (const int probe1 = session.WorkingCnf()[kCnfLambda1Type]; probe1 >= 1 && probe1 <= 6)
    liveLambda_ = WindowLink().GetVidWord(kVidLambda1);
  else if (const int probe2 = session.WorkingCnf()[kCnfLambda2Type]; probe2 >= 1 && probe2 <= 6)
    liveLambda_ = WindowLink().GetVidWord(kVidLambda2);
  else
    liveLambda_ = FMain->GetLambdaFromObdTrim();

  const int state = session.LinkState(0);
  if (state == kLinkStateOffLine || state == kLinkStateInterfaceOnly) {
    if (onlineSeen_) Limits->UpdateCorrectionControls();
    if (state == kLinkStateInterfaceOnly && !analysisRequested_) {
      RequestAnalysisBlock();
      RefreshAnalysis();
    }
    analysisRequested_ = state == kLinkStateInterfaceOnly;
    onlineSeen_ = false;
    lastMapType_ = kNoMapType;
    return;
  }
  if (state != kLinkStateOnLine || !session.IsConnected()) {
    // Boot mode, or a connect sequence: the first tick on line afterwards shows everything again.
    lastMapType_ = kNoMapType;
    return;
  }
  if (!onlineSeen_) {
    onlineSeen_ = true;
    analysisRequested_ = true;
  }
  if (MapType() != lastMapType_) {
    // A new connection or a new map strategy: everything from the session. A new strategy set on line
    // also starts a new snapshot; after a connection the replacement has already sorted the edits.
    const bool strategyChanged = lastMapType_ != kNoMapType;
    lastMapType_ = MapType();
    RefreshAll();
    if (strategyChanged) TakeMapSnapshot();
    RequestAnalysisBlock();
    RefreshAnalysis();
    analysisCountdown_ = kAnalysisTicks;
  }
  LocateLiveCell();
  if (liveCellChanged_) {
    Limits->RefreshLiveColumn();
    SGMapeo->RefreshFormats();
    RequestAnalysisBlock();
    RefreshAnalysis();
    analysisCountdown_ = kAnalysisTicks;
  }
  if (analysisCountdown_ == 0) {
    RequestAnalysisBlock();
    RefreshAnalysis();
    analysisCountdown_ = kAnalysisTicks;
  } else {
    --analysisCountdown_;
  }
}

void TFMapeo::RestoreOnCancel() {
  RestoreMapSnapshot();
}

// --- the map grid

void TFMapeo::BuildMapGrid() {
  SGMapeo->SetCellFormatCallback(
      [this](int col, int row, plat::TGridDrawState state) { return SGMapeoGetCellFormat(col, row, state); });
  SGMapeo->SetFixedColor(Skin().btnShadow);
  SGMapeo->SetFixedCols(1);
  SGMapeo->SetFixedRows(1);
  const int mapType = MapType();
  SelectMapAxes(mapType);
  const bool injectionTimeRows = mapType == 0 || mapType == 1;
  for (int i = 0; i < kMapSide; ++i) {
    const double rowValue = injectionTimeRows ? InjectionTimeAxis[i] * 0.001 : CurrentLoadAxis()[i] * 0.001;
    SGMapeo->SetCell(0, i + 1, plat::FloatToStr(rowValue));
    SGMapeo->SetCell(i + 1, 0, QString::number(CurrentRpmAxis()[i]));
  }
  if (mapType != headerMapType_) ClearLambdaInfo();
  liveRow_ = 0;
  liveColumn_ = 0;
  headerMapType_ = mapType;
  SGMapeo->RefreshFormats();
  FitMapCells();
}

void TFMapeo::FitMapCells() {
  const QSize cell = MapCellSize(*SGMapeo);
  if (cell == QSize(SGMapeo->ColWidth(0), SGMapeo->RowHeight())) return;
  SGMapeo->SetDefaultColWidth(cell.width());
  SGMapeo->SetDefaultRowHeight(cell.height());
  FitToContents();
}

void TFMapeo::FillMapGrid() {
  const bool strategyOff = MapType() == 0;
  for (int row = 0; row < kMapSide; ++row)
    for (int column = 0; column < kMapSide; ++column)
      SGMapeo->SetCell(column + 1, row + 1,
                       strategyOff ? QString() : QString::number(GetCorrectionCell(Session(), column, row)));
}

void TFMapeo::BytesToWorkingMap() {
  ::BytesToWorkingMap(Session(), workingMap_);
}

void TFMapeo::WorkingMapToBytes() {
  MapPage page = Session().WorkingMapPage(0);
  ::WorkingMapToBytes(workingMap_, page);
  Session().WriteMapPage(0, page);
}

void TFMapeo::ClearWorkingMap() {
  workingMap_ = {};
}

void TFMapeo::RefreshMap() {
  BuildMapGrid();
  FillMapGrid();
  BytesToWorkingMap();
}

void TFMapeo::ClearLambdaInfo() {
  lambdaInfo_ = {};
  SGMapeo->RefreshFormats();
}

bool TFMapeo::IsCellSelected(int column, int row) const {
  return SGMapeo->IsCellSelected(column + 1, row + 1);
}

void TFMapeo::StepSelectedCells(int step) {
  CatchUpWithUntoldReplacement();
  const MapPage before = Session().WorkingMapPage(0);
  StepCells(
      workingMap_, [this](int column, int row) { return IsCellSelected(column, row); }, step,
      RBGradual->isChecked());
  WorkingMapToBytes();
  NoteMapEdit(before);
  FillMapGrid();
  MarkMapChanged(Session(), 0);
}

void TFMapeo::SBResetMapaClick() {
  CatchUpWithUntoldReplacement();
  const MapPage before = Session().WorkingMapPage(0);
  Session().WriteMapPage(0, MapPage{});
  NoteMapEdit(before);
  FillMapGrid();
  BytesToWorkingMap();
  MarkMapChanged(Session(), 0);
}

void TFMapeo::LocateLiveCell() {
  EcuSession& session = Session();
  const int mapType = MapType();
  SelectMapAxes(mapType);
  std::array<std::int32_t, kMapSide> rowAxis{};
  int rowValue = 0;
  if (mapType >= 2 && mapType <= 6) {
    std::copy(CurrentLoadAxis().begin(), CurrentLoadAxis().end(), rowAxis.begin());
    rowValue = WindowLink().GetVidWord(kVidManifoldPressure);
  } else {
    rowAxis = InjectionTimeAxis;
    const bool petrolTimeFromVid =
        session.Unit1.LiveFirmwareVersion < kFirstFirmwareWithReferencePetrolTime ||
        IsSlowPlatform(session.PlatformNumber());
    // Both words hold an unsigned time in µs.
    rowValue =
        static_cast<std::uint16_t>(petrolTimeFromVid ? WindowLink().GetVidWord(kVidPetrolTimeCylinder1)
                                                     : WindowLink().GetVid2Word(kVid2ReferencePetrolTime));
  }
  std::array<std::int32_t, kMapSide> rpmAxis{};
  std::copy(CurrentRpmAxis().begin(), CurrentRpmAxis().end(), rpmAxis.begin());
  const int row = LowerRowOnAxis(rowValue, rowAxis);
  const int column =
      HigherColumnOnAxis(static_cast<std::uint16_t>(WindowLink().GetVidWord(kVidEngineSpeed)), rpmAxis);
  if (row != liveRow_ || column != liveColumn_) {
    liveRow_ = row;
    liveColumn_ = column;
    liveCellChanged_ = true;
  }
  const auto lambdaClass = static_cast<std::int8_t>(LambdaClassOf(liveLambda_));
  if (lambdaInfo_[row][column] != lambdaClass) {
    lambdaInfo_[row][column] = lambdaClass;
    liveCellChanged_ = true;
  }
}

plat::TCellFormat TFMapeo::SGMapeoGetCellFormat(int col, int row, plat::TGridDrawState state) const {
  const SkinPalette skin = Skin();
  if (row == 0 || col == 0) return {skin.btnFace, skin.btnText, false};
  if (const auto selection = SelectionCellFormat(state)) return *selection;
  if (col == liveColumn_ + 1 && row == liveRow_ + 1) return {LiveLambdaColour(liveLambda_), Qt::black, false};
  if (const int lambdaClass = lambdaInfo_[row - 1][col - 1]; lambdaClass != 0)
    return {LambdaClassColour(lambdaClass), Qt::black, false};
  return {skin.window, skin.windowText, false};
}

// --- snapshot

void TFMapeo::TakeMapSnapshot() {
  mapSnapshot_.Clear();
  NewRecord();
}

void TFMapeo::NoteMapEdit(const MapPage& before) {
  mapSnapshot_.NoteBlock(before, Session().WorkingMapPage(0));
}

void TFMapeo::RestoreMapSnapshot() {
  EndOutlivedRecord();
  // A read under way that cannot complete puts back the map it started from: without the steps.
  for (EcuSession::WorkingCopyAtRead* start : Session().ReadsUnderWay())
    mapSnapshot_.RestoreWhereLeft(start->maps[0]);
  RestoreChangedWords();  // catches up with a replacement untold, the map's included
  const MapPage before = Session().WorkingMapPage(0);
  MapPage page = before;
  mapSnapshot_.Restore(page);
  Session().WriteMapPage(0, page);
  // Only a map that was changed is sent again; an untouched one leaves the ECU alone.
  if (page != before) MarkMapChanged(Session(), 0);
}
