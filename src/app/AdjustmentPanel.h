#pragma once
// The dashboard's correction and added-time panels: the working copy's percentage correction and
// added injection time with their step buttons, and the configuration menu entries that follow
// the configuration.

#include <QObject>
#include <cstdint>

class EcuSession;
class QAction;
class QFrame;
class QPushButton;
class QWidget;
class TspSkinGEdit;

// The main window's menu entries the panel enables; any of them may be missing.
struct AdjustmentMenuEntries {
  QAction* MapadeCorreccin1 = nullptr;
  QAction* MotorenV1 = nullptr;
  QAction* MTablasdeSustitucion1 = nullptr;
};

class AdjustmentPanel : public QObject {
 public:
  // Builds both panels on `client`, their read-outs blank.
  AdjustmentPanel(QWidget* client, EcuSession& session, const AdjustmentMenuEntries& entries);

  // The read-outs from the working copy, and the menu entries; the caller holds the canvas.
  void Refresh();
  // Both read-outs blank.
  void Blank();
  // The read-outs' font size, as the skin sets it.
  void ApplyReadoutFonts();

  // The four buttons (and the + and - keys): the working copy changes; the main timer sends it.
  void IncreaseCorrection();
  void DecreaseCorrection();
  void IncreaseAddedTime();
  void DecreaseAddedTime();

  // --- controls (reached by name by tests)
  QFrame* spSkinPanel1 = nullptr;  // correction
  QPushButton* spSkinButton12 = nullptr;
  TspSkinGEdit* GECORRECCION = nullptr;
  QPushButton* spSkinButton11 = nullptr;
  QFrame* spSkinPanel3 = nullptr;  // added time
  QPushButton* spSkinButton14 = nullptr;
  TspSkinGEdit* GESUMATI = nullptr;
  QPushButton* spSkinButton13 = nullptr;

 private:
  void StepConfigItem(int item, bool (*step)(std::int16_t&));

  EcuSession& session_;
  AdjustmentMenuEntries entries_;
};
