#pragma once
// The closed-loop learning page: the settings with which the ECU learns the correction map from its
// closed-loop control (the AfrLearningSettings record of map page 1), and the learning progress over
// the 16 x 16 cells (map page 2, one count per cell) coloured on a grid of the correction values.
// Every settings change is stored at once; there is no snapshot, OK and Cancel both only close, and
// "Descartar Cambios" only reloads. The page reloads once each time the link comes on line. Never
// translated.

#include <cstdint>

#include "editors/MapRecordPage.h"
#include "session/MapPageRecords.h"

class QCheckBox;
class QFrame;
class QSpinBox;
class QTabBar;
class QWidget;
namespace plat {
class TSortGrid;
struct TCellFormat;
}  // namespace plat

class TFConfiguracionAFRLearning : public MapRecordPage {
  Q_OBJECT

 public:
  explicit TFConfiguracionAFRLearning(QWidget* parent = nullptr);
  ~TFConfiguracionAFRLearning() override;

  void FormActivate() override;
  void LoadPage();
  void ShowTab();
  void BuildLearningGrid();
  void FillLearningGrid();

  void CB_afr_learning_enabledClick();
  void SB_RESET_1Click();
  void SB_RESET_2Click();

  QTabBar* TC_Main;
  QFrame* P_AFRLEARNING;
  QCheckBox* CB_afr_learning_enabled;
  QSpinBox* SE_afr_learning_iterations_per_cell;
  QSpinBox* SE_afr_correction_update_time;
  QSpinBox* SE_afr_correction_allowed_percentage;
  QSpinBox* SE_afr_learning_percentage_limit;
  QSpinBox* SE_obd2_short_term_margin;
  QPushButton* SB_RESET_1;
  QPushButton* SB_RESET_2;
  QWidget* GridPanel;  // the grid with its axis labels
  plat::TSortGrid* SGMapeo;
  QPushButton* SBRestaurar;

  bool Loading = false;
  bool ConfigReread = false;
  AfrLearningSettings LearningSettingsCopy{};

 protected:
  void LinkOffLine() override { ConfigReread = false; }
  void LinkConnecting() override { ConfigReread = false; }
  void LinkOnLine() override;

 private:
  QSpinBox* AddSpin(class QFormLayout* form, const char* name, const char* caption, int minimum, int maximum,
                    int step, int settingsByte, int scale);
  // Zeroes a map page in the session and sends it (only page 0 reaches the ECU).
  void ClearPage(int page);
  // A cell's colours as the grid draws it: labels in the window's colours, map cells by their
  // learning progress.
  plat::TCellFormat SGMapeoGetCellFormat(int column, int row);
};

extern TFConfiguracionAFRLearning* FConfiguracionAFRLearning;
