#pragma once
// A main window for tests of the session logic: records what the logic shows and answers message
// dialogs from a script.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "session/MainWindowServices.h"

struct ShownMessage {
  std::string text;
  std::string title;
  MessageKind kind;
  int buttons;
};

class FakeMainWindow : public MainWindowServices {
 public:
  void ClearDashboard() override { ++clearDashboardCalls; }
  void RefreshConfigurationControls() override { ++refreshConfigurationControlsCalls; }
  void RefreshDashboard() override { ++refreshDashboardCalls; }
  void ResetLambdaLayout() override { ++resetLambdaLayoutCalls; }
  void UpdateObdPanel(bool readFresh) override { obdPanelUpdates.push_back(readFresh); }
  void ResetObdPanel() override { ++resetObdPanelCalls; }

  void SetStatusPanelText(StatusPanel panel, const std::string& text) override {
    panels[panel] = text;
    panelWrites.push_back({panel, text});
  }
  std::string WindowTitleText() const override { return windowTitle; }
  int MessageDialog(const std::string& text, const std::string& title, MessageKind kind,
                    int buttons) override {
    messages.push_back({text, title, kind, buttons});
    if (scriptedAnswers.empty()) return (buttons & MbOk) ? MrOk : MrCancel;
    const int answer = scriptedAnswers.front();
    scriptedAnswers.pop_front();
    return answer;
  }

  std::string StatusPanelText(StatusPanel panel) const override { return this->panel(panel); }
  std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) override {
    openDialogs.push_back(request);
    return NextDialogAnswer(scriptedOpenPaths);
  }
  std::optional<std::string> SaveFileDialog(const FileDialogRequest& request) override {
    saveDialogs.push_back(request);
    return NextDialogAnswer(scriptedSavePaths);
  }

  std::string panel(StatusPanel which) const {
    auto it = panels.find(which);
    return it == panels.end() ? std::string() : it->second;
  }

  std::string windowTitle = "Dolvex Tunning Tool Version 1.6.58.0";
  std::map<StatusPanel, std::string> panels;
  std::vector<std::pair<StatusPanel, std::string>> panelWrites;
  std::vector<ShownMessage> messages;
  std::deque<int> scriptedAnswers;  // answers of the next message dialogs, in order
  // Paths chosen in the next file dialogs, in order; nothing = cancelled (also when the script is empty).
  std::deque<std::optional<std::string>> scriptedOpenPaths;
  std::deque<std::optional<std::string>> scriptedSavePaths;
  std::vector<FileDialogRequest> openDialogs;
  std::vector<FileDialogRequest> saveDialogs;
  std::vector<bool> obdPanelUpdates;
  int clearDashboardCalls = 0;
  int refreshConfigurationControlsCalls = 0;
  int refreshDashboardCalls = 0;
  int resetLambdaLayoutCalls = 0;
  int resetObdPanelCalls = 0;

 private:
  static std::optional<std::string> NextDialogAnswer(std::deque<std::optional<std::string>>& script) {
    if (script.empty()) return std::nullopt;
    auto answer = script.front();
    script.pop_front();
    return answer;
  }
};
