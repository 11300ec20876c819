// A loose plug, on either link: with the basic page open and the ECU gone, the user chooses another
// gas injector; the ECU comes back, and while the program reads its configuration the user presses
// Esc and the plug drops again. The connect cut short puts back the working copy as the user left it:
// with the choice cancelled, so that Save never writes it.

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "e2e/SerialRig.h"
#include "editors/TFConfiguracion.h"
#include "session/ConfigItems.h"
#include "session/FactoryDefaults.h"

namespace {

enum class Link { Usb, Serial };

constexpr int kCustomInjector = 0;
constexpr int kRail = 1;
constexpr std::chrono::seconds kSerialWait{240};  // a margin for a loaded machine

class CancelDuringConnect : public SerialRig, public testing::WithParamInterface<Link> {
 protected:
  CancelDuringConnect() {
    std::copy(kGenericFactoryCnf.begin(), kGenericFactoryCnf.end(), ecu.cnf.begin());
    std::copy(kGenericFactoryCnf2.begin(), kGenericFactoryCnf2.end(), ecu.cnf2.begin());
    TakenAsItIs(ecu);
    ecu.cnf[kCnfGasInjectorType] = kCustomInjector;
  }

  bool Serial() const { return GetParam() == Link::Serial; }
  std::chrono::milliseconds Wait() const { return Serial() ? kSerialWait : std::chrono::milliseconds(30s); }

  // On line with the ECU, nothing left to send.
  void StartOnLine() {
    if (!Serial()) {
      ASSERT_NO_FATAL_FAILURE(ProgramRig::StartOnLine());
      return;
    }
    serial_ = &AddSerialEcu(21, {.chatter = {}}, [this](sim::SimEcu& e) { e = ecu; });
    StartWithoutInterface();
    ASSERT_TRUE(WaitUntil([&] { return Settled(*serial_); }, kSerialWait));
  }
  void Unplug() {
    if (Serial())
      serial_->cableOffNow();
    else
      device.detachEcu(0);
  }
  // Answers OK to the program's message boxes: closing off line tells that a change was not sent.
  void AnswerMessageBoxes() {
    auto* poll = new QTimer(window.get());
    QObject::connect(poll, &QTimer::timeout, poll, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        box->done(QMessageBox::Ok);
    });
    poll->start(5);
  }
  void Plug() {
    if (Serial())
      serial_->cableOn();
    else
      device.attachEcu(0, ecu);
  }

 private:
  sim::SerialEcu* serial_ = nullptr;
};

}  // namespace

TEST_P(CancelDuringConnect, EscWhileTheConfigurationIsReadStaysACancelWhenTheConnectIsCutShort) {
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  AnswerMessageBoxes();
  EcuSession& session = window->Session;
  ASSERT_EQ(session.WorkingCnf()[kCnfGasInjectorType], kCustomInjector);
  Unplug();
  ASSERT_TRUE(WaitUntil([&] { return !session.IsConnected(); }, Wait()));

  ASSERT_TRUE(Press(window.get(), Qt::Key_F4));
  auto* page = qobject_cast<TFConfiguracion*>(window->Window("FConfiguracion"));
  ASSERT_TRUE(WaitUntil([&] { return page->isVisible() && page->isActiveWindow(); }));
  const CnfBlock beforeTheChoice = session.WorkingCnf();
  page->SGTipoInyectorGas->setCurrentIndex(kRail);
  emit page->SGTipoInyectorGas->activated(kRail);
  ASSERT_EQ(session.WorkingCnf()[kCnfGasInjectorType], kRail);

  // The connect has taken the ECU's first block (its injector) and reads on.
  OnceWhen(
      [&] { return session.IsConnecting() && session.WorkingCnf()[kCnfGasInjectorType] == kCustomInjector; },
      [&] {
        Press(page, Qt::Key_Escape);
        Unplug();
      });
  Plug();
  ASSERT_TRUE(
      WaitUntil([&] { return acted && window->Comm->GetLinkState(0) != 2 && !session.TimerBusy(); }, Wait()));
  PumpFor(300ms);

  EXPECT_FALSE(page->isVisible());
  EXPECT_FALSE(session.IsConnected()) << "the connect was cut short";
  EXPECT_EQ(session.WorkingCnf()[kCnfGasInjectorType], kCustomInjector) << "the cancelled choice came back";
  EXPECT_TRUE(session.WorkingCnf() == beforeTheChoice) << "the working copy as the user left it";
}

INSTANTIATE_TEST_SUITE_P(BothLinks, CancelDuringConnect, testing::Values(Link::Usb, Link::Serial),
                         [](const testing::TestParamInfo<Link>& info) {
                           return std::string(info.param == Link::Usb ? "Usb" : "Serial");
                         });
