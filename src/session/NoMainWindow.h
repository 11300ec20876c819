#pragma once
// The main window for session logic that runs where there is none (tools, benchmarks): it shows
// nothing, and a dialog it is asked for is answered with no choice.

#include "session/MainWindowServices.h"

class NoMainWindow : public MainWindowServices {
 public:
  void ClearDashboard() override {}
  void RefreshConfigurationControls() override {}
  void RefreshDashboard() override {}
  void ResetLambdaLayout() override {}
  void UpdateObdPanel(bool) override {}
  void ResetObdPanel() override {}
  void SetStatusPanelText(StatusPanel, const std::string&) override {}
  std::string WindowTitleText() const override { return {}; }
  int MessageDialog(const std::string&, const std::string&, MessageKind, int) override { return MrNone; }
  std::string StatusPanelText(StatusPanel) const override { return {}; }
  void ShowNotice(const Notice&) override {}
  std::optional<std::string> OpenFileDialog(const FileDialogRequest&) override { return std::nullopt; }
  std::optional<std::string> SaveFileDialog(const FileDialogRequest&) override { return std::nullopt; }
};
