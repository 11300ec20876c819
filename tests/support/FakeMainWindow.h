#pragma once
// A main window for tests of the session logic: records what the logic shows and answers message
// dialogs from a script.

#include <deque>
#include <map>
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

  std::string panel(StatusPanel which) const {
    auto it = panels.find(which);
    return it == panels.end() ? std::string() : it->second;
  }

  std::string windowTitle = "Dolvex Tunning Tool Version 1.6.58.0";
  std::map<StatusPanel, std::string> panels;
  std::vector<std::pair<StatusPanel, std::string>> panelWrites;
  std::vector<ShownMessage> messages;
  std::deque<int> scriptedAnswers;  // answers of the next message dialogs, in order
  std::vector<bool> obdPanelUpdates;
  int clearDashboardCalls = 0;
  int refreshConfigurationControlsCalls = 0;
  int refreshDashboardCalls = 0;
  int resetLambdaLayoutCalls = 0;
  int resetObdPanelCalls = 0;
};
