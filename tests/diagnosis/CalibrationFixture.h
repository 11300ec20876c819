#pragma once
// The calibration windows behind a faked main window and a faked link: live words set by the test,
// configuration re-reads counted, frames recorded with their time. Ticks are driven by hand.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "diagnosis/CalibrationTables.h"
#include "diagnosis/DiagnosisLink.h"
#include "link/LiveWords.h"
#include "support/FakeMainWindow.h"

class FakeDiagnosisLink : public DiagnosisLink {
 public:
  struct SentFrame {
    EcuCommandFrame frame;
    std::chrono::steady_clock::time_point at;
  };

  int LinkState() override { return linkState; }
  std::int16_t VidWord(int index) override { return Word(vid, index); }
  std::int16_t Vid2Word(int index) override { return Word(vid2, index); }
  bool ReadConfiguration() override {
    ++reads;
    if (duringRead) duringRead();
    return true;
  }
  void SendFrame(const EcuCommandFrame& frame) override {
    sent.push_back({frame, std::chrono::steady_clock::now()});
  }

  int linkState = 2;
  std::map<int, std::int16_t> vid;
  std::map<int, std::int16_t> vid2;
  int reads = 0;
  std::function<void()> duringRead;
  std::vector<SentFrame> sent;

 private:
  static std::int16_t Word(const std::map<int, std::int16_t>& words, int index) {
    const auto found = words.find(index);
    return found == words.end() ? 0 : found->second;
  }
};

class CalibrationFixture : public ::testing::Test {
 protected:
  CalibrationFixture() {
    main.SetLinkState(2);
    session.FirmwareVersion = 0x379;
    session.PlatformNumber = 0x16;
    SetDiagnosisLink(&link);
  }
  ~CalibrationFixture() override { SetDiagnosisLink(nullptr); }

  // The step as the main timer copies it into the session's status word (4 cylinders kept).
  void SetStep(int step) {
    session.Unit1.StatusWord = static_cast<std::uint16_t>(WithCylinderCount(0, 4) | (step << 9));
  }
  void SetOutcome(int code, std::uint16_t lightBits = 0) {
    link.vid[kVidCalibrationStatus] = static_cast<std::int16_t>(lightBits | code);
  }

  FakeProgramWindow main;
  EcuSession& session = main.Session;
  FakeDiagnosisLink link;
};
