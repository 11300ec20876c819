#pragma once
// The map editor's two analysis tabs: "Analisys Map" shows the ECU's analysis block cell by cell
// (petrol or gas injection times, or the error between them) with two summaries; "Analisys
// Configuration" edits the four CNF2 words that steer the ECU's analysis and saves or loads the
// block as an analysis file. The editor owns the pages and calls the read and refresh hooks from its
// timer; the view keeps the block, the one read that may wait at a time, and the fill guard.

#include <QObject>
#include <array>
#include <functional>
#include <initializer_list>

#include "editors/MapAnalysis.h"
#include "session/AnalysisBlock.h"

class ConfigPage;
class QButtonGroup;
class QGroupBox;
class QPushButton;
class QSlider;
class QWidget;
class TspSkinGEdit;
namespace plat {
class TSortGrid;
struct TCellFormat;
struct TGridDrawState;
}  // namespace plat

class MapAnalysisView : public QObject {
  Q_OBJECT

 public:
  using CellFormat = std::function<plat::TCellFormat(int col, int row, plat::TGridDrawState state)>;

  // Fills the two pages of `editor`, whose edits and Loading govern the sliders.
  MapAnalysisView(ConfigPage& editor, QWidget* mapPage, QWidget* configurationPage);

  // Headers of the grid from the current map type, and the grid's cell colours (the map grid's).
  void BuildAnalysisGrid();
  void SetCellFormat(CellFormat format);
  // Summaries and cells from the block and the options.
  void ShowAnalysisMap();
  void RefreshAnalysis();
  // Reads the block from the ECU; a failed read empties it and the view. A request made while a read waits
  // (from a tick that runs inside the wait) starts nothing and leaves the block alone.
  void RequestAnalysisBlock();
  void ClearAnalysisBlock();
  // The four sliders and their read-outs from the session's words; writes nothing.
  void LoadAnalysisSettings();

  void SBSaveClick();
  void SBLoadClick();

  AnalysisItem Item() const;
  AnalysisFuel Fuel() const;
  AnalysisStatistic Statistic() const;

  // The editor's pages.
  QWidget* TSAnalizerMap;
  QWidget* TSAnalizerConf;

  plat::TSortGrid* SGAnalizerMap;
  QButtonGroup* RGPetrolGas;
  QButtonGroup* RGItem;
  QButtonGroup* RGWhat;
  TspSkinGEdit* GECellsWithInfo;
  TspSkinGEdit* GEError;

  struct AnalysisSlider {
    QSlider* slider = nullptr;
    TspSkinGEdit* readOut = nullptr;
    int word = 0;
    double scale = 1.0;  // read-out = word x scale
  };
  std::array<AnalysisSlider, 4> Sliders{};  // CNF2 20 to 23
  QPushButton* SBLoad;
  QPushButton* SBSave;
  QPushButton* SBLoadRegisters;

  AnalysisBlock Block;
  bool AnalysisBusy = false;
  bool ReadWaiting() const { return readWaiting_; }

 private:
  void BuildMapPage();
  void BuildConfigurationPage();
  QButtonGroup* AddRadioGroup(class QBoxLayout* into, const char* name, const char* caption,
                              std::initializer_list<const char*> items, int selected);
  void ShowSliderValue(const AnalysisSlider& row, int value);
  void StoreSlider(const AnalysisSlider& row, int value);

  ConfigPage& editor_;
  CellFormat cellFormat_;
  bool readWaiting_ = false;
};
