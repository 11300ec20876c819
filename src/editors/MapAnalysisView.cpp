/*
 * Builds and drives the map editor's two analysis tabs. The map tab holds a grid with a fixed
 * header row and column, three radio groups that pick fuel, item and statistic, and two summary
 * read-outs. A click in any of the groups refills the grid from the analysis block. The
 * configuration tab ties four vertical sliders to CNF2 words through ConfigEdit, and it saves the
 * block to a file or loads it from one. A successful load writes the block to the ECU and pauses
 * while messages keep running. It then rebuilds the headers before it writes the cells.
 */
#include "editors/MapAnalysisView.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "components/spSkinGEdit.h"
#include "editors/ConfigPage.h"
#include "editors/SliderIncrement.h"
#include "platform/EventLoop.h"
#include "platform/MessageText.h"
#include "platform/qt/QtNumberText.h"
#include "platform/qt/TSortGrid.h"
#include "platform/qt/Translation.h"
#include "session/AnalysisFile.h"
#include "session/ConfigItems.h"
#include "session/FileCommands.h"
#include "session/MainWindowAccess.h"
#include "session/MapAxes.h"

namespace {

// One fixed header row and one fixed header column, followed by the cells that the fill loops
// write from index 1 on.
constexpr int kGridCells = 17;
constexpr int kCellWidth = 31;
constexpr int kCellHeight = 17;
// Pause after a loaded block is written to the ECU. It is spent in pumpingSleep, so the window
// keeps handling messages before the grid is rebuilt.
constexpr int kSettleAfterWriteMs = 100;
constexpr const char* kAnalysisFilter = "Dolvex Analisys Data Files (*.qza) |*.qza";

// A read-only, unfocusable, centred fixed-point read-out 70 pixels wide. Only `digits` varies
// between callers; the precision is always 4.
TspSkinGEdit* AddReadOut(QWidget* parent, const char* name, int digits) {
  auto* edit = new TspSkinGEdit(parent);
  edit->setObjectName(name);
  edit->SetReadOnly(true);
  edit->setFocusPolicy(Qt::NoFocus);
  edit->setAlignment(Qt::AlignCenter);
  edit->SetFormato(plat::ffFixed);
  edit->SetPrecision(4);
  edit->SetDigitos(digits);
  edit->setFixedWidth(70);
  return edit;
}

// Returns the main window's session; the view keeps no session of its own.
EcuSession& Session() {
  return FMain->Session;
}

}  // namespace

// The editor is the QObject parent, so the view is destroyed with the editor. The map page is
// built before the configuration page.
MapAnalysisView::MapAnalysisView(ConfigPage& editor, QWidget* mapPage, QWidget* configurationPage)
    : QObject(&editor), TSAnalizerMap(mapPage), TSAnalizerConf(configurationPage), editor_(editor) {
  BuildMapPage();
  BuildConfigurationPage();
}

// Button ids follow the order of `items` from 0, and Item, Fuel and Statistic cast these ids to
// their enums. Only the button at index `selected` starts checked; 1 in the statistic group checks
// "Med". A click on any button refills the grid, so the three groups act together as filters of
// one view.
QButtonGroup* MapAnalysisView::AddRadioGroup(QBoxLayout* into, const char* name, const char* caption,
                                             std::initializer_list<const char*> items, int selected) {
  auto* box = new QGroupBox(caption, into->parentWidget());
  into->addWidget(box);
  box->setObjectName(name);
  auto* column = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  group->setObjectName(name);
  int id = 0;
  for (const char* item : items) {
    auto* radio = new QRadioButton(item, box);
    radio->setChecked(id == selected);
    group->addButton(radio, id++);
    column->addWidget(radio);
  }
  connect(group, &QButtonGroup::idClicked, this, [this] { ShowAnalysisMap(); });
  return group;
}

void MapAnalysisView::BuildMapPage() {
  // The grid and its options are wider than the editor's tab: the page scrolls.
  auto* page = new QVBoxLayout(TSAnalizerMap);
  page->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(TSAnalizerMap);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  page->addWidget(scroll);
  auto* content = new QWidget(scroll);
  scroll->setWidget(content);
  auto* layout = new QHBoxLayout(content);
  SGAnalizerMap = new plat::TSortGrid(content);
  SGAnalizerMap->setObjectName("SGAnalizerMap");
  // The fixed column and row hold the axis headers that BuildAnalysisGrid writes; ShowAnalysisMap
  // fills the rest.
  SGAnalizerMap->SetDimensions(kGridCells, kGridCells);
  SGAnalizerMap->SetFixedCols(1);
  SGAnalizerMap->SetFixedRows(1);
  SGAnalizerMap->SetDefaultColWidth(kCellWidth);
  SGAnalizerMap->SetDefaultRowHeight(kCellHeight);
  layout->addWidget(SGAnalizerMap, 0, Qt::AlignTop);

  auto* options = new QVBoxLayout;
  layout->addLayout(options);
  RGPetrolGas = AddRadioGroup(options, "RGPetrolGas", N_("P/G"), {N_("Petrol"), N_("Gas"), N_("Error")}, 0);
  RGItem = AddRadioGroup(options, "RGItem", N_("What to Show"), {"TIN", "LAM", "STF", "LTF"}, 0);
  // The statistic group starts on id 1, so the grid first shows the "Med" statistic.
  RGWhat = AddRadioGroup(options, "RGWhat", N_("What (min/Max/Qty)"), {"min", "Med", "MAX", "Qty"}, 1);
  auto* readOuts = new QGridLayout;
  GECellsWithInfo = AddReadOut(content, "GECellsWithInfo", 2);
  GEError = AddReadOut(content, "GEError", 2);
  readOuts->addWidget(new QLabel(N_("Cells with Info"), content), 0, 0);
  readOuts->addWidget(GECellsWithInfo, 0, 1);
  readOuts->addWidget(new QLabel(N_("Actual Error"), content), 1, 0);
  readOuts->addWidget(GEError, 1, 1);
  options->addLayout(readOuts);
  options->addStretch();
}

void MapAnalysisView::BuildConfigurationPage() {
  auto* layout = new QVBoxLayout(TSAnalizerConf);
  auto* sliders = new QGridLayout;
  layout->addLayout(sliders);
  // Each row ties one slider to one CNF2 word. `step` serves as both single and page step. `scale`
  // turns the stored word into the read-out: a slider at 50 with scale 0.1 shows 5.0, and scale
  // 1.0 shows the word itself.
  const struct {
    const char* slider;
    const char* readOut;
    const char* caption;
    int maximum, step, word;
    double scale;
  } rows[] = {
      {"SS_CNF2_SAMPLES_TO_ANALIZE", "GE_CNF2_SAMPLES_TO_ANALIZE",
       N_("Samples to Analize ( 0 implies Analizer Not Functioning )"), 200, 10, kCnf2SamplesToAnalize, 1.0},
      {"SS_CNF2_CORRECTION_CELL_MAX", "GE_CNF2_CORRECTION_CELL_MAX",
       N_("Maximun Percentaje Alowed to compensate in each Cell"), 100, 5, kCnf2CorrectionCellMax, 0.1},
      {"SS_CNF2_CELLS_TO_ANALIZE", "GE_CNF2_CELLS_TO_ANALIZE",
       N_("Min cells required to make a General Adjustment"), 100, 2, kCnf2CellsToAnalize, 1.0},
      {"SS_CNF2_MAX_GENERAL_CORRECTION", "GE_CNF2_MAX_GENERAL_CORRECTION",
       N_("Maximun Percentaje Alowed to make a General Adjustment"), 100, 5, kCnf2MaxGeneralCorrection, 0.1},
  };
  // The four rows fill the four entries of Sliders in order, so index k ties each slider to its
  // row's word and scale.
  for (int k = 0; k < 4; ++k) {
    const auto& row = rows[k];
    AnalysisSlider& bound = Sliders[std::size_t(k)];
    bound.slider = new QSlider(Qt::Vertical, TSAnalizerConf);
    bound.slider->setObjectName(row.slider);
    bound.slider->setRange(0, row.maximum);
    bound.slider->setSingleStep(row.step);
    bound.slider->setPageStep(row.step);
    bound.slider->setMinimumHeight(160);
    bound.readOut = AddReadOut(TSAnalizerConf, row.readOut, 1);
    bound.word = row.word;
    bound.scale = row.scale;
    auto* caption = new QLabel(row.caption, TSAnalizerConf);
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    caption->setFixedWidth(150);
    sliders->addWidget(caption, 0, k, Qt::AlignHCenter);
    sliders->addWidget(bound.slider, 1, k, Qt::AlignHCenter);
    sliders->addWidget(bound.readOut, 2, k, Qt::AlignHCenter);
    const std::size_t index = std::size_t(k);
    // The index is captured by value, so each handler addresses its own entry. Nothing is stored
    // while the editor loads, or when SnapToIncrement returns true for the value. Otherwise the
    // word is written and the read-out follows.
    connect(bound.slider, &QSlider::valueChanged, this, [this, index](int value) {
      if (editor_.Loading() || SnapToIncrement(Sliders[index].slider, value)) return;
      StoreSlider(Sliders[index], value);
    });
  }

  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  SBLoad = new QPushButton(N_("Load From File"), TSAnalizerConf);
  SBLoad->setObjectName("SBLoad");
  SBSave = new QPushButton(N_("Save To File"), TSAnalizerConf);
  SBSave->setObjectName("SBSave");
  // Bound to nothing: pressing it does nothing.
  SBLoadRegisters = new QPushButton(N_("Import From Register File (*.csv )"), TSAnalizerConf);
  SBLoadRegisters->setObjectName("SBLoadRegisters");
  // With autoDefault off, none of the three becomes the page's default button.
  for (QPushButton* button : {SBLoad, SBSave, SBLoadRegisters}) {
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  buttons->addStretch();
  connect(SBLoad, &QPushButton::clicked, this, &MapAnalysisView::SBLoadClick);
  connect(SBSave, &QPushButton::clicked, this, &MapAnalysisView::SBSaveClick);
  layout->addStretch();
}

// --- the grid

void MapAnalysisView::SetCellFormat(CellFormat format) {
  cellFormat_ = std::move(format);
}

void MapAnalysisView::BuildAnalysisGrid() {
  // A format callback set earlier through SetCellFormat is installed; without one, the grid keeps
  // its own formatting.
  if (cellFormat_) SGAnalizerMap->SetCellFormatCallback(cellFormat_);
  SGAnalizerMap->SetFixedColor(TSAnalizerMap->palette().dark().color());
  // The axis arrays read below come from this selection, so the headers follow the working CNF's
  // map type.
  SelectMapAxes(Session().WorkingCnf()[kCnfMapType]);
  // Column 0 takes the load axis in thousandths, so 2500 shows as 2.5. Row 0 takes the
  // engine-speed axis as whole numbers. Both start at index 1, matching the cells ShowAnalysisMap
  // writes.
  for (int i = 0; i < kMapAxisPoints; ++i) {
    SGAnalizerMap->SetCell(0, i + 1, plat::FloatToStr(CurrentLoadAxis()[std::size_t(i)] * 0.001));
    SGAnalizerMap->SetCell(i + 1, 0, QString::number(CurrentRpmAxis()[std::size_t(i)]));
  }
  SGAnalizerMap->RefreshFormats();
}

AnalysisItem MapAnalysisView::Item() const {
  // checkedId returns -1 when no button is checked, and max turns that into the first id, 0. The
  // same holds for Fuel and Statistic.
  return AnalysisItem(std::max(0, RGItem->checkedId()));
}

AnalysisFuel MapAnalysisView::Fuel() const {
  return AnalysisFuel(std::max(0, RGPetrolGas->checkedId()));
}

AnalysisStatistic MapAnalysisView::Statistic() const {
  return AnalysisStatistic(std::max(0, RGWhat->checkedId()));
}

void MapAnalysisView::ShowAnalysisMap() {
  // The samples threshold passed to the summary is read from the link's CNF2 word, not from the
  // slider.
  const int threshold = WindowLink().GetCnf2Word(kCnf2SamplesToAnalize);
  const AnalysisSummary summary = SummarizeAnalysis(Block, Item(), threshold);
  // A fill started while another runs (from a wait inside it) leaves the grid to the first.
  if (AnalysisBusy) return;
  AnalysisBusy = true;
  GEError->SetVariable(summary.error);
  GECellsWithInfo->SetVariable(summary.cellsWithInfo);
  const bool counts = Statistic() == AnalysisStatistic::Count;
  for (int i = 0; i < kMapAxisPoints; ++i)
    for (int j = 0; j < kMapAxisPoints; ++j) {
      // Item, Fuel and Statistic are read from the radio groups again for every cell.
      const double value = AnalysisCellValue(Block, i, j, Item(), Fuel(), Statistic());
      // A cell whose value is exactly zero shows empty. Counts show with no decimals, and the
      // other statistics with one.
      const QString text = value == 0.0 ? QString()
                           : counts     ? plat::FloatToStrF(value, plat::ffFixed, 4, 0)
                                        : plat::FloatToStrF(value, plat::ffFixed, 3, 1);
      SGAnalizerMap->SetCell(i + 1, j + 1, text);
    }
  AnalysisBusy = false;
}

void MapAnalysisView::RefreshAnalysis() {
  // Headers go first, so the cells are written under the axes of the current map type.
  BuildAnalysisGrid();
  ShowAnalysisMap();
}

// --- the block

void MapAnalysisView::RequestAnalysisBlock() {
  // The read waits with the window's messages running: a tick inside it must not start another
  // read, nor count the link's refusal of one as a failure that empties the block.
  if (readWaiting_) return;
  readWaiting_ = true;
  const bool read = WindowLink().ReadAnalysisBlock(Block.bytes);
  readWaiting_ = false;
  // ClearAnalysisBlock also refills the grid, so a failed read shows the emptied block at once.
  if (!read) ClearAnalysisBlock();
}

void MapAnalysisView::ClearAnalysisBlock() {
  // The block is reset to a value-initialised AnalysisBlock, and the summaries and cells are then
  // recomputed from it.
  Block = AnalysisBlock{};
  ShowAnalysisMap();
}

// --- the settings

void MapAnalysisView::LoadAnalysisSettings() {
  for (const AnalysisSlider& row : Sliders) {
    // Each row reads the session's CNF2 word named by its `word`; the first row reads
    // kCnf2SamplesToAnalize.
    const int value = Session().WorkingCnf2()[std::size_t(row.word)];
    const QSignalBlocker quiet(row.slider);  // a load is no edit
    row.slider->setValue(value);
    ShowSliderValue(row, value);
  }
}

void MapAnalysisView::ShowSliderValue(const AnalysisSlider& row, int value) {
  // Scale 1.0 passes the int, so the read-out shows the word as is. Any other scale passes the
  // double product.
  if (row.scale == 1.0)
    row.readOut->SetVariable(value);
  else
    row.readOut->SetVariable(value * row.scale);
}

void MapAnalysisView::StoreSlider(const AnalysisSlider& row, int value) {
  {
    // The edit is scoped so that it closes before the read-out is updated.
    ConfigEdit edit(editor_);
    edit.Set(Cnf2Word(row.word), value);
  }
  ShowSliderValue(row, value);
}

// --- files

void MapAnalysisView::SBSaveClick() {
  // The button stays disabled through the dialog and the save, so a second click cannot start
  // another save.
  SBSave->setEnabled(false);
  TOpcionesAvanzadas& options = FMain->Options;
  const auto chosen =
      FMain->SaveFileDialog({"Save Analisys Map", options.PathEntrada(), {}, kAnalysisFilter});
  if (chosen) {
    const int result = SaveAnalysisFile(Session(), *chosen, Block);
    // The folder is remembered whether or not the save succeeded.
    options.SetPathEntrada(FolderOfPath(*chosen));
    // Any result other than kFileOk shows a message from the message table.
    if (result != kFileOk) Session().ShowMessageBox(FMain->WindowTitleText(), LoadMessageText(1036));
  }
  SBSave->setEnabled(true);
}

void MapAnalysisView::SBLoadClick() {
  SBLoad->setEnabled(false);
  TOpcionesAvanzadas& options = FMain->Options;
  const auto chosen =
      FMain->OpenFileDialog({"Open Analisys Map", options.PathEntrada(), {}, kAnalysisFilter});
  if (chosen) {
    // The folder is stored before the load, so even a file that fails to load sets where the next
    // dialog starts.
    options.SetPathEntrada(FolderOfPath(*chosen));
    if (LoadAnalysisFile(*chosen, Block) == kFileOk) {
      SGAnalizerMap->update();
      // The loaded block goes to the ECU first. The pause then lets messages run before the
      // headers and cells are rebuilt.
      WindowLink().WriteAnalysisBlock(Block.bytes);
      plat::pumpingSleep(plat::Ms(kSettleAfterWriteMs));
      RefreshAnalysis();
    } else {
      // A failed load keeps nothing of the file: the block is emptied and the grid redrawn before
      // the message shows.
      ClearAnalysisBlock();
      Session().ShowMessageBox(FMain->WindowTitleText(), LoadMessageText(1035));
    }
  }
  SBLoad->setEnabled(true);
}
