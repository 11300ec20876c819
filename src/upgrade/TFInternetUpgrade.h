#pragma once
// The "Check for Update" dialog: restarts the program update check as the user's own request, so that
// a newer version is downloaded at once, and follows it until it has a result. Installing is offered
// by the main window once the download is verified.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TInternetDownload;

class TFInternetUpgrade : public QDialog {
  Q_OBJECT

 public:
  explicit TFInternetUpgrade(QWidget* parent = nullptr);
  ~TFInternetUpgrade() override;

  // The update thread the dialog drives; the main window's.
  void SetInternetDownload(TInternetDownload* download) { download_ = download; }

  void FormActivate();
  void Timer1Timer();
  void SBCancelarClick();
  void FormClose();

  QLabel* LState;
  QProgressBar* GProgress;
  QPushButton* SBAceptar;
  QPushButton* SBCancelar;
  QTimer* Timer1;  // 50 ms poll

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  void done(int result) override;

 private:
  TInternetDownload* download_ = nullptr;
  bool activated_ = false;
  int lastState_ = -1;
  int lastResult_ = -1;
  int lastPercent_ = 0;
};

extern TFInternetUpgrade* FInternetUpgrade;
