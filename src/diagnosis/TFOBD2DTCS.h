#pragma once
// The trouble code window: the OBD-II trouble codes the car's engine computer reported through the
// interface (from the main window's copy of the interface's OBD-II record), a command that asks the
// interface to clear them, and a click on the list that opens the look-up site's page of each of the
// first seven codes.

#include "diagnosis/ReadoutWindow.h"
#include "diagnosis/TroubleCodeLookup.h"

class QPlainTextEdit;
class QPushButton;

class TFOBD2DTCS : public ReadoutWindow {
  Q_OBJECT

 public:
  static constexpr int kCodesOpenedPerClick = 7;

  explicit TFOBD2DTCS(QWidget* parent = nullptr);

  void FormActivate() override;
  void ListDTCs();
  void SBClearDTCsClick();
  void SBAceptarClick();
  void MDTCsClick();

  // Where the look-up pages go; tests record them.
  dtc::UrlOpener OpenUrl = dtc::DesktopUrlOpener();

  QPlainTextEdit* MDTCs;
  QPushButton* SBClearDTCs;
  QPushButton* SBAceptar;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Whether the list holds codes rather than the "none" message, whatever language that is in.
  bool listedCodes_ = false;
  // The link, and the ECU on it, that the listed codes came through: a clear goes there only.
  ShownEcu listed_;
};

extern TFOBD2DTCS* FOBD2DTCS;
