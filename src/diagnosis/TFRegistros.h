#pragma once
// The register-file analyzer's window: loads a register file into the analyzer's grid and shows one
// statistic of it (petrol or gas; TIN, LAM, STF or LTF; min, mean, max or count) cell by cell under
// the engine-speed and load axes of the map type the file was sorted on.
//
// It also holds a view of a 16 x 16 table the link offers, refreshed by a timer that nothing starts,
// and "Clear Maps" to clear that table in the ECU, disabled from creation on. No command of the
// program shows the window.

#include <QDialog>
#include <array>
#include <cstdint>

#include "platform/qt/TSortGrid.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TFRegistros : public QDialog {
  Q_OBJECT

 public:
  explicit TFRegistros(QWidget* parent = nullptr);
  ~TFRegistros() override;

  void FormCreate();
  void SetupRegisterGrid();
  void SBLoadRegistersClick();
  void ShowRegisterAnalysis();
  void RGPetrolGasClick();
  void RGItemClick();
  void RGWhatClick();
  plat::TCellFormat SGMapeoGetCellFormat(int col, int row, plat::TGridDrawState state) const;

  void Timer1Timer();
  void ShowEcuTable();
  void ClearEcuTable();
  void SBClearMapsClick();

  // The chosen button of a radio group, from 0.
  static int ItemIndex(const QButtonGroup* group);

  plat::TSortGrid* SGMapeo;
  QPushButton* SBLoadRegisters;
  QPushButton* SBClearMaps;
  QGroupBox* RGPetrolGas;
  QGroupBox* RGItem;
  QGroupBox* RGWhat;
  QButtonGroup* PetrolGasButtons;
  QButtonGroup* ItemButtons;
  QButtonGroup* WhatButtons;
  QTimer* Timer1;
  // Without a handler.
  QPushButton* SBSyncTime;
  QPushButton* SBDownload;
  QLabel* LUsed;
  QLineEdit* EUsed;
  QLabel* LCapacity;
  QLineEdit* ECapacity;
  QLineEdit* ETime;

 private:
  QGroupBox* RadioGroup(const char* name, const char* title, std::initializer_list<const char*> items,
                        int chosen, QButtonGroup*& buttons);
  void WriteAxisLabels();

  bool showing_ = false;
  bool timerRunning_ = false;
  int lastFuelMode_ = -1;
  int ecuTableWaits_ = 0;
  std::array<std::array<std::uint16_t, 16>, 16> ecuTable_{};  // [row][column], as last shown
};

extern TFRegistros* FRegistros;
