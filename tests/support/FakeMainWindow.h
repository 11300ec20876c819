#pragma once
// Main windows for tests: FakeMainWindow for the session logic records what the logic shows and
// answers message dialogs from a script; FakeProgramWindow does the same for a window that reaches the
// main window through FMain, with a session and options of its own and a fake link.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/SettingsStore.h"
#include "session/MainWindowAccess.h"
#include "session/MainWindowServices.h"
#include "support/FakeLink.h"
#include "support/SessionLinkStaging.h"
#include "windowing/SessionSignals.h"

struct ShownMessage {
  std::string text;
  std::string title;
  MessageKind kind;
  int buttons;
};

template <class Services>
class RecordingMainWindow : public Services {
 public:
  using Services::Services;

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
  void ShowNotice(const Notice& notice) override { notices.push_back(NoticeText(notice)); }
  std::optional<std::string> OpenFileDialog(const FileDialogRequest& request) override {
    openDialogs.push_back(request);
    if (whileFileDialogOpen) whileFileDialogOpen();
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
  std::vector<std::string> notices;  // every notice line shown, an empty one hiding it
  std::deque<int> scriptedAnswers;   // answers of the next message dialogs, in order
  // Paths chosen in the next file dialogs, in order; nothing = cancelled (also when the script is empty).
  std::deque<std::optional<std::string>> scriptedOpenPaths;
  std::deque<std::optional<std::string>> scriptedSavePaths;
  std::vector<FileDialogRequest> openDialogs;
  // What the rest of the program does while an open dialog waits for the user.
  std::function<void()> whileFileDialogOpen;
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

class FakeMainWindow : public RecordingMainWindow<MainWindowServices> {};

class FakeProgramWindow : public RecordingMainWindow<MainWindowAccess> {
 public:
  FakeProgramWindow() : RecordingMainWindow(session_, options_) {
    FMain = this;
    session_.LinkStateSource = [this](int) { return linkState; };
  }
  ~FakeProgramWindow() override {
    if (FMain == this) FMain = nullptr;
  }

  void ToggleFuel() override { ++toggleFuelCalls; }
  // Records the key and takes it when it is in `takenKeys`.
  void FormKeyDown(int& key, KeyShift shift) override {
    passedKeys.push_back({key, shift});
    for (const int taken : takenKeys)
      if (key == taken) key = keys::kNone;
  }
  int GetLambdaFromObdTrim() const override { return lambdaFromObdTrim; }
  SessionSignals& SessionChanges() override { return sessionChanges_; }
  void SBClearLogsClick() override { ++clearLogsCalls; }
  const obd::Record& ObdStatus() const override { return obdStatus; }
  std::string AppDir() const override { return appDir; }
  LinkView& Link() override { return linkInUse ? *linkInUse : link; }
  // Counts the reads and runs `duringConfigurationRead` inside each. Each succeeds, and replaces the
  // working copy as a real read does (with the words it holds).
  bool ReadConfiguration() override {
    ++configurationReads;
    if (duringConfigurationRead) duringConfigurationRead();
    session_.NoteReplaced({ConfigBlock::Cnf, ConfigBlock::Cnf2, ConfigBlock::MapPage0, ConfigBlock::MapPage1,
                           ConfigBlock::MapPage2});
    return true;
  }
  bool ClearEcuMapPage(int) override { return false; }  // no device link behind the fake

  // The link of every channel in `state` (a kLinkState value), and the main timer done with it: on
  // line, the session is connected.
  void SetLinkState(int state) {
    linkState = state;
    constexpr SessionLinkState handled[] = {SessionLinkState::OffLine, SessionLinkState::InterfaceOnly,
                                            SessionLinkState::OnLine, SessionLinkState::BootMode};
    SessionLinkTestAccess::Stage(session_, handled[state]);
  }

  int toggleFuelCalls = 0;
  std::vector<std::pair<int, KeyShift>> passedKeys;
  std::vector<int> takenKeys;
  int lambdaFromObdTrim = 0;
  int clearLogsCalls = 0;
  obd::Record obdStatus{};
  std::string appDir;
  int linkState = 0;  // of every channel, as the session asks the link
  FakeLink link;
  LinkView* linkInUse = nullptr;  // a real link in place of `link`
  int configurationReads = 0;
  std::function<void()> duringConfigurationRead;
  plat::MemorySettingsStore optionsStore;

 private:
  EcuSession session_{*this};
  TOpcionesAvanzadas options_{optionsStore, "/tmp"};
  SessionSignals sessionChanges_{session_};
};
