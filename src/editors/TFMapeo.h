#pragma once
// The correction map editor: map page 0 as a 16 x 16 grid of percentages under the engine-speed and
// load (or petrol injection time) axes, stepped by the selected cells; while the ECU is on line it
// marks the cell the engine runs in and colours every cell by the lambda class last seen there. Above
// the grid, the rows of gas injection time limits; beside it, the three transition corrections.
//
// Modeless; the timer follows the link instead of re-reading the configuration. Opening the editor,
// and the first tick on line with a new map type, take a new record of the map and both configuration
// blocks (coming back to it from another window does not); Cancel writes back the map cells and the
// words changed since then. A drop of the link or a
// replaced working configuration makes the snapshot and the working map stale: until the editor has
// taken the map again, Cancel gives nothing back and a step starts from the map the session holds.
// Enter keeps the edits, Esc cancels, F10 toggles the fuel; no key reaches the main window.

#include <array>
#include <cstdint>

#include "editors/ConfigPage.h"
#include "editors/MapEditing.h"
#include "platform/qt/TSortGrid.h"

class MapAnalysisView;
class MapLimitPanel;
class QCheckBox;
class QPushButton;
class QTabWidget;

class TFMapeo : public ConfigPage {
  Q_OBJECT

 public:
  explicit TFMapeo(QWidget* parent = nullptr);
  ~TFMapeo() override;

  void FormActivate() override;
  void Timer1Timer() override;
  void FillCombos() override;  // after a language switch: the texts the window writes itself

  // The working map (the cells with their fractions) read from the map the session holds.
  void BytesToWorkingMap();

  // --- state the tests and the panels read
  std::int8_t LambdaInfo(int row, int column) const { return lambdaInfo_[row][column]; }
  int LiveRow() const { return liveRow_; }
  int LiveColumn() const { return liveColumn_; }
  int LiveLambda() const { return liveLambda_; }

  // The limit rows, the petrol add-on switch and the transition corrections.
  MapLimitPanel* Limits = nullptr;
  // The analysis tabs.
  MapAnalysisView* Analysis = nullptr;

  QTabWidget* PCMaps;
  QWidget* TSMapeo;
  QWidget* TSAnalizerMap;
  QWidget* TSAnalizerConf;
  plat::TSortGrid* SGMapeo;
  QPushButton* SBBorrarInfoLambda;
  QPushButton* SBMapeoMas5;
  QPushButton* SBMapeoMas1;
  QPushButton* SBMapeoMenos1;
  QPushButton* SBMapeoMenos5;
  QPushButton* SBResetMapa;
  QCheckBox* RBGradual;

 protected:
  void LoadControls() override;
  void RestoreOnCancel() override;
  // The map cells the replacement changed are no longer the editor's to give back either.
  void ForgetReplacedEdits() override;

 private:
  // --- the map tab
  void BuildMapTab();
  void BuildMapGrid();
  // The map's cells as large as their texts need in the grid's font; the editor grows with them.
  void FitMapCells();
  void FillMapGrid();
  void WorkingMapToBytes();
  void ClearWorkingMap();
  void RefreshMap();
  void ClearLambdaInfo();
  bool IsCellSelected(int column, int row) const;
  void StepSelectedCells(int step);
  void LocateLiveCell();
  // A new record of edits: Cancel gives back nothing from before this moment.
  void TakeMapSnapshot();
  void RestoreMapSnapshot();
  // A step or "Map at Zero" took the map from `before` to what the session holds now.
  void NoteMapEdit(const MapPage& before);
  plat::TCellFormat SGMapeoGetCellFormat(int col, int row, plat::TGridDrawState state) const;
  void SBResetMapaClick();

  // --- the analysis tabs (filled by the analysis view)
  void BuildAnalysisView();
  void RequestAnalysisBlock();
  void RefreshAnalysis();
  void PCMapsChange(int index);

  // Everything from the session: the map, both limit rows and the corrections (no new snapshot), as
  // every load of the editor does.
  void RefreshAll();
  // The window's own size, or larger where its controls need more (a font wider than the one the
  // layout was drawn for), so that nothing is cut off.
  void FitToContents();
  int MapType() const;

  WorkingMapValues workingMap_{};
  EditSnapshot<std::uint8_t, usb::kMapSize> mapSnapshot_;
  std::array<std::array<std::int8_t, kMapSide>, kMapSide> lambdaInfo_{};
  int liveRow_ = 0;
  int liveColumn_ = 0;
  int liveLambda_ = 0;
  bool liveCellChanged_ = false;
  bool mapDragging_ = false;
  bool onlineSeen_ = false;
  bool analysisRequested_ = false;
  int lastMapType_ = 0;
  int headerMapType_ = 0;
  int analysisCountdown_ = 0;
  bool analysisCountdownSet_ = false;
};

extern TFMapeo* FMapeo;
