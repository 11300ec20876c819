#pragma once
// The main window: holds the session with the ECU and shows the link state, the live data and the
// file state. Every other window reaches the session through FMain.

#include <QMainWindow>
#include <array>

#include "session/EcuSession.h"
#include "session/MainWindowServices.h"

class QLabel;

class TFMain : public QMainWindow, public MainWindowServices {
  Q_OBJECT

 public:
  explicit TFMain(QWidget* parent = nullptr);
  ~TFMain() override;

  EcuSession Session;

  // MainWindowServices
  void ClearDashboard() override;
  void RefreshConfigurationControls() override;
  void RefreshDashboard() override;
  void ResetLambdaLayout() override;
  void UpdateObdPanel(bool readFresh) override;
  void ResetObdPanel() override;
  void SetStatusPanelText(StatusPanel panel, const std::string& text) override;
  std::string WindowTitleText() const override;
  int MessageDialog(const std::string& text, const std::string& title, MessageKind kind,
                    int buttons) override;

  QString statusPanelText(StatusPanel panel) const;

 private:
  void FormCreate();
  void LoadWindowTexts();

  std::array<QLabel*, 5> statusPanels_{};
  std::string windowTitleText_;
};

// The one main window.
extern TFMain* FMain;
