/*
 * Shows a register file's analysis in a grid whose top row and left column label the map's
 * engine-speed and load axes. SBLoadRegistersClick picks the file, chooses the axes for the
 * current map type, runs the analyzer and calls ShowRegisterAnalysis. That method writes one
 * statistic per cell, chosen by the three radio groups. The same cells can also be filled from the
 * link's ECU table by Timer1Timer. ShowEcuTable caches what it wrote so it rewrites only changed
 * words, and it waits a number of calls after start or a fuel-mode change. The showing_ and
 * timerRunning_ flags keep these methods from re-entering themselves.
 */
#include "diagnosis/TFRegistros.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>
#include <string>

#include "components/ControlNames.h"
#include "components/SelectionColours.h"
#include "components/SkinColours.h"
#include "diagnosis/RegisterAnalyzer.h"
#include "link/LiveWords.h"
#include "platform/MessageText.h"
#include "platform/qt/QtNumberText.h"
#include "platform/qt/Translation.h"
#include "session/ConfigItems.h"
#include "session/EcuCommands.h"
#include "session/MainWindowAccess.h"
#include "session/MapAxes.h"

// Set by the constructor; the destructor clears it only while it still points to that window.
TFRegistros* FRegistros = nullptr;

namespace {

constexpr int kTimerMs = 50;
constexpr int kEcuTableWaits = 10;  // calls the ECU table waits after start and after a fuel change
constexpr int kCellWidth = 40;
constexpr int kRowHeight = 18;
// Description and pattern as one string, passed to the main window's file dialog.
constexpr const char* kRegisterFilter = "Dolvex Register Data Files (*.csv) |*.csv";

// The order matches the radio buttons' ids. ShowRegisterAnalysis adds the id to the TIN record, so
// TIN, LAM, STF and LTF must be consecutive records in this order.
enum Item { kItemTin, kItemLam, kItemStf, kItemLtf };
// The order matches both the radio ids and the fields array in ShowRegisterAnalysis.
enum What { kWhatMin, kWhatMed, kWhatMax, kWhatQty };

// 0 without a main window.
int MapType() {
  return FMain ? FMain->Session.WorkingCnf()[kCnfMapType] : 0;
}

// A cell's value as the grid shows it: empty for 0, else fixed-point, 3 digits and 2 decimals.
QString CellText(double value) {
  // A zero and an empty cell look the same: both show blank.
  return value == 0 ? QString() : plat::FloatToStrF(value, plat::ffFixed, 3, 2);
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  // With auto-default off, a focused button does not become the dialog's default, so Enter does
  // not press it.
  button->setAutoDefault(false);
  return button;
}

// A read-only, centred 80-pixel box that never takes focus.
QLineEdit* ReadOut(QWidget* parent, const char* name) {
  auto* readOut = new QLineEdit(parent);
  readOut->setObjectName(name);
  readOut->setReadOnly(true);
  readOut->setFocusPolicy(Qt::NoFocus);
  readOut->setAlignment(Qt::AlignCenter);
  readOut->setFixedWidth(80);
  return readOut;
}

}  // namespace

TFRegistros::TFRegistros(QWidget* parent) : QDialog(parent) {
  FRegistros = this;
  setObjectName("FRegistros");
  setWindowTitle(N_("Registros"));

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(8);
  SGMapeo = new plat::TSortGrid(this);
  SGMapeo->setObjectName("SGMapeo");
  // One extra row and one extra column hold the axis labels.
  SGMapeo->SetDimensions(kMapAxisPoints + 1, kMapAxisPoints + 1);
  SGMapeo->SetDefaultColWidth(kCellWidth);
  SGMapeo->SetDefaultRowHeight(kRowHeight);
  NameCaptionless(SGMapeo, N_("Registros"));  // the window's title says what the grid holds
  layout->addWidget(SGMapeo, 0, Qt::AlignTop);

  auto* side = new QVBoxLayout;
  side->setSpacing(6);
  layout->addLayout(side);
  SBLoadRegisters = Button(this, "SBLoadRegisters", N_("Load"));
  SBClearMaps = Button(this, "SBClearMaps", N_("Clear Maps"));
  side->addWidget(SBLoadRegisters);
  side->addWidget(SBClearMaps);
  RGPetrolGas = RadioGroup("RGPetrolGas", N_("P/G"), {N_("Petrol"), N_("Gas")}, 0, PetrolGasButtons);
  // These four names are not marked with N_, so they are not offered for translation.
  RGItem = RadioGroup("RGItem", N_("Item"), {"TIN", "LAM", "STF", "LTF"}, kItemTin, ItemButtons);
  RGWhat =
      RadioGroup("RGWhat", N_("What"), {N_("min"), N_("Med"), N_("MAX"), N_("Qty")}, kWhatMed, WhatButtons);
  auto* groups = new QHBoxLayout;
  groups->addWidget(RGPetrolGas, 0, Qt::AlignTop);
  groups->addWidget(RGItem, 0, Qt::AlignTop);
  groups->addWidget(RGWhat, 0, Qt::AlignTop);
  side->addLayout(groups);

  auto* memory = new QGroupBox(this);
  memory->setObjectName("GBMemory");
  auto* memoryLayout = new QVBoxLayout(memory);
  SBSyncTime = Button(memory, "SBSyncTime", N_("Sync Time"));
  ETime = ReadOut(memory, "ETime");
  NameCaptionless(ETime, N_("Time"));  // its caption is the button before it
  SBDownload = Button(memory, "SBDownload", N_("Download"));
  LUsed = new QLabel(N_("Used"), memory);
  LUsed->setObjectName("LUsed");
  EUsed = ReadOut(memory, "EUsed");
  LCapacity = new QLabel(N_("Capacity"), memory);
  LCapacity->setObjectName("LCapacity");
  ECapacity = ReadOut(memory, "ECapacity");
  auto* time = new QHBoxLayout;
  time->addWidget(SBSyncTime);
  time->addWidget(ETime);
  memoryLayout->addLayout(time);
  memoryLayout->addWidget(SBDownload);
  for (const auto& [label, readOut] : {std::pair{LUsed, EUsed}, std::pair{LCapacity, ECapacity}}) {
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(readOut);
    memoryLayout->addLayout(row);
  }
  side->addWidget(memory);
  side->addStretch(1);

  Timer1 = new QTimer(this);
  Timer1->setInterval(kTimerMs);  // nothing starts it
  connect(Timer1, &QTimer::timeout, this, &TFRegistros::Timer1Timer);
  connect(SBLoadRegisters, &QPushButton::clicked, this, &TFRegistros::SBLoadRegistersClick);
  connect(SBClearMaps, &QPushButton::clicked, this, &TFRegistros::SBClearMapsClick);
  // The clicked id is ignored; each handler reads all three groups again.
  connect(PetrolGasButtons, &QButtonGroup::idClicked, this, &TFRegistros::RGPetrolGasClick);
  connect(ItemButtons, &QButtonGroup::idClicked, this, &TFRegistros::RGItemClick);
  connect(WhatButtons, &QButtonGroup::idClicked, this, &TFRegistros::RGWhatClick);

  FormCreate();
}

TFRegistros::~TFRegistros() {
  if (FRegistros == this) FRegistros = nullptr;
}

// Buttons get ids 0, 1, ... in list order and names such as "RGItem2" for STF. The button whose id
// equals chosen starts checked.
QGroupBox* TFRegistros::RadioGroup(const char* name, const char* title,
                                   std::initializer_list<const char*> items, int chosen,
                                   QButtonGroup*& buttons) {
  auto* group = new QGroupBox(title, this);
  group->setObjectName(name);
  auto* column = new QVBoxLayout(group);
  buttons = new QButtonGroup(group);
  int id = 0;
  for (const char* item : items) {
    auto* radio = new QRadioButton(item, group);
    radio->setObjectName(QString::fromLatin1(name) + QString::number(id));
    radio->setChecked(id == chosen);
    buttons->addButton(radio, id++);
    column->addWidget(radio);
  }
  return group;
}

int TFRegistros::ItemIndex(const QButtonGroup* group) {
  // QButtonGroup::checkedId gives -1 when no button is checked.
  return group->checkedId();
}

void TFRegistros::FormCreate() {
  plat::TranslateComponent(this);
  SBClearMaps->setEnabled(false);
  showing_ = false;
  timerRunning_ = false;
  lastFuelMode_ = -1;
  // Starting full, the ECU table waits kEcuTableWaits calls before its first refresh.
  ecuTableWaits_ = kEcuTableWaits;
  SetupRegisterGrid();
}

void TFRegistros::SetupRegisterGrid() {
  // The grid asks this callback for each cell's colours as it draws.
  SGMapeo->SetCellFormatCallback(
      [this](int col, int row, plat::TGridDrawState state) { return SGMapeoGetCellFormat(col, row, state); });
  SGMapeo->SetFixedColor(CurrentSkinColours().btnShadow);
  SGMapeo->SetFixedCols(1);
  SGMapeo->SetFixedRows(1);
  // The axis values written next depend on the axes chosen here.
  SelectMapAxes(MapType());
  WriteAxisLabels();
  SGMapeo->RefreshFormats();
  SGMapeo->update();
}

void TFRegistros::WriteAxisLabels() {
  for (int i = 0; i < kMapAxisPoints; ++i) {
    // Column 0 gets the load axis down its rows and row 0 gets the engine-speed axis across its
    // columns. SetCell takes the column first.
    SGMapeo->SetCell(0, i + 1, plat::FloatToStr(CurrentLoadAxisBar()[std::size_t(i)]));
    SGMapeo->SetCell(i + 1, 0, QString::number(CurrentRpmAxis()[std::size_t(i)]));
  }
}

plat::TCellFormat TFRegistros::SGMapeoGetCellFormat(int col, int row, plat::TGridDrawState state) const {
  const SkinColours skin = CurrentSkinColours();
  const QPalette palette = QApplication::palette();
  // The label row and column always use the skin's button colours, even when selected.
  if (row == 0 || col == 0) return {skin.btnFace, skin.btnText, false};
  if (const auto selection = SelectionCellFormat(state)) return *selection;
  return {palette.color(QPalette::Base), palette.color(QPalette::Text), false};
}

void TFRegistros::SBLoadRegistersClick() {
  // Disabled until the end, so a click while the dialog runs the event loop cannot start a second
  // load.
  SBLoadRegisters->setEnabled(false);
  std::optional<std::string> chosen;
  if (FMain)
    chosen = FMain->OpenFileDialog({plat::Translate(N_("Load Register File")).toStdString(),
                                    FMain->Options.PathEntrada(), std::string(), kRegisterFilter});
  // After the dialog, which runs other windows meanwhile: the map type may have changed and the
  // axes been chosen by another window. The labels name the points the cells are sorted on next.
  SelectMapAxes(MapType());
  WriteAxisLabels();
  // Cleared before reading, so a cancelled dialog leaves an empty analysis rather than the
  // previous file's.
  ResetRegisterAnalysis();
  if (chosen && !AnalyzeRegisterFile(*chosen)) {
    ResetRegisterAnalysis();  // a read that failed midway shows nothing rather than part of a file
    // Reached only when a file was chosen, which needs FMain, so FMain is not null here.
    FMain->Session.ShowMessageBox(FMain->WindowTitleText(), LoadMessageText(1035));
  }
  ShowRegisterAnalysis();
  SBLoadRegisters->setEnabled(true);
}

void TFRegistros::ShowRegisterAnalysis() {
  // Guards against re-entering while the grid is being written.
  if (showing_) return;
  showing_ = true;
  const bool gas = ItemIndex(PetrolGasButtons) == 1;
  const int item = ItemIndex(ItemButtons);
  const int what = ItemIndex(WhatButtons);
  // Example: Gas with STF picks kRegisterGasTin + 2.
  const int record = (gas ? kRegisterGasTin : kRegisterPetrolTin) + item;
  // TIN values other than Qty are scaled by 0.001: a stored mean of 2500 shows as 2.5, while a
  // count of 37 shows as 37.
  const double scale = item == kItemTin && what != kWhatQty ? 0.001 : 1.0;
  for (int r = 0; r < kMapAxisPoints; ++r) {
    for (int m = 0; m < kMapAxisPoints; ++m) {
      const MinMedMax statistic =
          RegisterGrid[std::size_t(r)][std::size_t(m)][std::size_t(record)].AsMinMedMax();
      const std::int16_t fields[] = {statistic.min, statistic.mean, statistic.max, statistic.count};
      // The analyzer's first index picks the grid column and the second picks the row. The ECU
      // table below is stored [row][column].
      SGMapeo->SetCell(r + 1, m + 1, CellText(fields[what] * scale));
    }
  }
  showing_ = false;
}

void TFRegistros::RGPetrolGasClick() {
  ShowRegisterAnalysis();
}
void TFRegistros::RGItemClick() {
  ShowRegisterAnalysis();
}
void TFRegistros::RGWhatClick() {
  ShowRegisterAnalysis();
}

// --- the ECU table view, which nothing starts

void TFRegistros::Timer1Timer() {
  // Guards against re-entering if a tick arrives while the previous one is still running.
  if (timerRunning_) return;
  timerRunning_ = true;
  const int state = WindowLink().GetLinkState(0);
  if (state == kLinkStateOnLine)
    ShowEcuTable();
  else
    ClearEcuTable();
  timerRunning_ = false;
}

void TFRegistros::ShowEcuTable() {
  const LinkView& comm = WindowLink();
  const int fuelMode = FuelMode(static_cast<std::uint16_t>(comm.GetVidWord(kVidStatusWord)));
  // Example: a fuel-mode change restarts the wait, so the table stays unchanged for the next 10
  // calls, 500 ms at kTimerMs. The refresh resumes on the 11th call.
  if (fuelMode != lastFuelMode_) {
    lastFuelMode_ = fuelMode;
    ecuTableWaits_ = kEcuTableWaits;
  }
  if (ecuTableWaits_ > 0) {
    --ecuTableWaits_;
    return;
  }
  for (int row = 0; row < kMapAxisPoints; ++row) {
    for (int column = 0; column < kMapAxisPoints; ++column) {
      const std::uint16_t word = comm.GetEcuTableWord(row, column);
      std::uint16_t& shown = ecuTable_[std::size_t(row)][std::size_t(column)];
      // Only words that differ from the cache are written, so an unchanged table costs no grid
      // updates.
      if (word == shown) continue;
      shown = word;
      // The word is shown scaled by 0.001: 1250 shows as 1.25, and 0 shows blank.
      SGMapeo->SetCell(column + 1, row + 1, CellText(word * 0.001));
    }
  }
}

void TFRegistros::ClearEcuTable() {
  for (int row = 0; row < kMapAxisPoints; ++row) {
    for (int column = 0; column < kMapAxisPoints; ++column) {
      std::uint16_t& shown = ecuTable_[std::size_t(row)][std::size_t(column)];
      // Only cells the cache marks non-zero are blanked. Analysis values in cells the cache holds
      // as 0 stay.
      if (shown == 0) continue;
      shown = 0;
      SGMapeo->SetCell(column + 1, row + 1, QString());
    }
  }
}

void TFRegistros::SBClearMapsClick() {
  if (FMain)
    ClearEcuLogs([](int channel, const EcuCommandFrame& frame) { WindowLink().SendEcuFrame(channel, frame); },
                 3, 0);
  // The cached table is blanked at once rather than waiting for the ECU to report the cleared
  // words.
  ClearEcuTable();
}
