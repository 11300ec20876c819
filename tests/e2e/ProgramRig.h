#pragma once
// The whole program against the simulated interface device, in real time: the real main window on
// sim::SimBackend, its 50 ms timer running the connect sequence, its link thread talking to the
// simulator. Tests read and change the simulated ECUs under withEcu, wait on the program's loop and
// keep pictures in the build folder's test-artifacts/ for a person to look at. Each test starts from
// empty options of its own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "app/TFMain.h"
#include "platform/qt/QtEventLoop.h"
#include "sim/SimBackend.h"
#include "sim/SimInterface.h"
#include "support/WaitUntil.h"

using Frame = sim::Frame;

inline Frame Bytes(std::initializer_list<std::uint8_t> bytes) {
  Frame frame{};
  std::copy(bytes.begin(), bytes.end(), frame.begin());
  return frame;
}

// Gives `ecu` a configuration the connect sequence takes as it is, so that nothing is sent back
// unasked.
inline void TakenAsItIs(sim::SimEcu& ecu) {
  ecu.cnf[6] = 500;
  ecu.cnf[7] = 2000;
  ecu.cnf[9] = 40;
  ecu.cnf[10] = 60;
  ecu.cnf[19] = 0;
  ecu.cnf2[44] = 0;
}

class ProgramRig : public testing::Test {
 protected:
  ProgramRig() {
    // Options of this test's own: a language or a port chosen in one test never starts the next.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, options_.path());
    TakenAsItIs(ecu);
  }

  ~ProgramRig() override {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
  }

  void TearDown() override {
    if (!window) return;
    window->Session.MarkSaved();  // no save prompt
    window->close();
  }

  virtual void Start() {
    window = std::make_unique<TFMain>(nullptr, std::make_unique<sim::SimBackend>(device));
  }

  bool OnLine() {
    return WaitUntil([this] { return window->Session.IsConnected(); }, 30s);
  }
  // Starts the program with `ecu` on channel 0 and waits until it is on line and no send is due.
  void StartOnLine() {
    device.attachEcu(0, ecu);
    Start();
    ASSERT_TRUE(OnLine());
    ASSERT_TRUE(WaitUntil([this] {
      return !window->Session.SendInProgress() &&
             window->Session.Debt(OwedBlock::Configuration).dueInTicks == 0;
    }));
  }

  void Ecu(int channel, const std::function<void(sim::SimEcu&)>& change) {
    ASSERT_TRUE(device.withEcu(channel, change));
  }

  // The command frames the ECU on `channel` received, without the map-page selections and map
  // requests that the configuration reads send.
  // A key pressed as the window system delivers it (accepted until a control ignores it): to the
  // focused control of `target`, else to `target`. True when something took it.
  static bool Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target->focusWidget() ? target->focusWidget() : target, &press);
    return press.isAccepted();
  }
  // The configuration block the ECU on `channel` holds.
  std::array<std::int16_t, usb::kCnfWords> EcuCnf(int channel = 0) {
    std::array<std::int16_t, usb::kCnfWords> words{};
    device.withEcu(channel, [&](sim::SimEcu& e) { words = e.cnf; });
    return words;
  }
  // Whether the ECU on `channel` holds every (word, value) pair.
  bool EcuHolds(const std::vector<std::pair<int, int>>& words, int channel = 0) {
    const auto held = EcuCnf(channel);
    return std::ranges::all_of(
        words, [&](const auto& word) { return held[std::size_t(word.first)] == word.second; });
  }
  std::vector<Frame> Frames(int channel) {
    std::vector<Frame> frames;
    device.withEcu(channel, [&](sim::SimEcu& e) {
      for (const Frame& frame : e.frames)
        if (frame[0] != sim::kFrameSelectMapPage && frame[0] != sim::kFrameSendMap) frames.push_back(frame);
    });
    return frames;
  }

  // Waits until the ECU on `channel` has received `count` such frames in all.
  bool FramesArrive(int channel, std::size_t count) {
    return WaitUntil([&] { return Frames(channel).size() >= count; });
  }

  // Runs the program's message loop as its start-up does, until it ends; false when it still ran
  // after `limit` (a margin for a loaded machine) and had to be stopped.
  static bool LoopEnds(std::chrono::milliseconds limit = 60s) {
    QTimer stillRunning;
    stillRunning.setSingleShot(true);
    QObject::connect(&stillRunning, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stillRunning.start(limit);
    return QApplication::exec() == 0;
  }

  // Runs `act` once, as soon as `when` holds: also inside the program's waits, which let the loop
  // run. `acted` says whether it has.
  void OnceWhen(std::function<bool()> when, std::function<void()> act) {
    auto* poll = new QTimer(window.get());
    QObject::connect(poll, &QTimer::timeout, poll, [this, poll, when, act] {
      if (!when()) return;
      poll->stop();
      act();
      acted = true;
    });
    poll->start(1);
  }

  // A picture of the main window.
  void Picture(const char* name) { Picture(window.get(), name); }
  // A picture of one of the program's windows, after a few ticks and the repaints.
  static void Picture(QWidget* shown, const char* name) {
    shown->show();
    PumpFor(150ms);
    const QImage picture = shown->grab().toImage();
    const QString folder = QCoreApplication::applicationDirPath() + "/../../test-artifacts";
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(picture.save(folder + "/" + name)) << name;
  }

  QTemporaryDir options_;
  plat::QtEventLoop loop;
  sim::SimInterface device;
  sim::SimEcu ecu;  // firmware 0x379, platform 0x16, four cylinders on gas
  std::unique_ptr<TFMain> window;
  bool acted = false;
};
