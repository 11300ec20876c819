#pragma once
// The configuration pages on a real session behind a faked main window: the four windows created as
// the program creates them, the link on line with an OBD-II ECU of firmware 0x400, and counters of
// what leaves the pages (configuration marks, re-reads of the ECU).

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <memory>

#include "editors/SharedConfigReread.h"
#include "editors/TFAjusteMotorEnV.h"
#include "editors/TFConfiguracion.h"
#include "editors/TFConfiguracionInyector.h"
#include "editors/TFConfiguracionMAP.h"
#include "support/FakeMainWindow.h"

class PageFixture : public ::testing::Test {
 protected:
  PageFixture() {
    main.SetLinkState(2);
    session.IdentifyEcu(kObdPlatform, 0x400);
    // With the main timer stopped, every MarkConfigChanged on line runs its handler once.
    session.MainTimerEnabled = [this] { return mainTimerRunning; };
    session.MainTimerHandler = [this] { ++marks; };
    // Each read succeeds and, as a real one, replaces the working copy with the words it holds.
    SharedConfigReread::Instance().SetReader([this] {
      ++reads;
      if (duringRead) duringRead();
      session.NoteReplaced({ConfigBlock::Cnf, ConfigBlock::Cnf2, ConfigBlock::MapPage0, ConfigBlock::MapPage1,
                            ConfigBlock::MapPage2});
      return true;
    });
  }
  ~PageFixture() override { SharedConfigReread::Instance().SetReader({}); }

  // The user picks an item of a closed list, as a click in its drop-down does.
  static void Choose(QComboBox* combo, int item) {
    combo->setCurrentIndex(item);
    emit combo->activated(item);
  }

  // A key as the keyboard delivers it: to the page's focused control, or to the page.
  static void Press(QWidget* page, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QWidget* target = page->focusWidget() ? page->focusWidget() : page;
    QCoreApplication::sendEvent(target, &press);
  }

  // Shows the page and activates it as the window system would.
  static void Open(ConfigPage& page) {
    page.show();
    page.FormActivate();
  }

  static constexpr std::int32_t kObdPlatform = 0x16;
  static constexpr std::int32_t kPlatformWithoutObd = 0x21;

  FakeProgramWindow main;
  EcuSession& session = main.Session;
  // Created in the program's order.
  std::unique_ptr<TFConfiguracionInyector> injector = std::make_unique<TFConfiguracionInyector>();
  std::unique_ptr<TFConfiguracion> basic = std::make_unique<TFConfiguracion>();
  std::unique_ptr<TFConfiguracionMAP> mapSensor = std::make_unique<TFConfiguracionMAP>();
  std::unique_ptr<TFAjusteMotorEnV> vEngine = std::make_unique<TFAjusteMotorEnV>();

  bool mainTimerRunning = false;
  int marks = 0;
  int reads = 0;
  std::function<void()> duringRead;
};
