// The whole program against simulated ECUs on COM ports, in real time: the cable comes off the ECU
// as the program's first configuration write begins. The serial link drops the line after its
// watchdog and finds an ECU again: another one on the next port (the installer moved to the next
// car), or the same one after a silence. Or the adapter is pulled while a read-back waits, and the
// next port's ECU is found before that wait ends. Each is a new connection, read before anything is
// written to it, and the change due at the drop is not sent after it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "e2e/SerialRig.h"
#include "session/ConfigSend.h"
#include "session/FactoryDefaults.h"

namespace {

constexpr std::chrono::seconds kWait{240};  // a margin for a loaded machine

// An ECU whose configuration needs no sanitising, with its own serial number.
std::function<void(sim::SimEcu&)> SaneEcu(std::uint32_t serial, std::int16_t word30, std::int16_t word50) {
  return [=](sim::SimEcu& e) {
    std::copy(kGenericFactoryCnf.begin(), kGenericFactoryCnf.end(), e.cnf.begin());
    std::copy(kGenericFactoryCnf2.begin(), kGenericFactoryCnf2.end(), e.cnf2.begin());
    e.cnf[30] = word30;
    e.cnf[50] = word50;
    e.setSerialNumber(serial);
  };
}

class SerialReconnectEndToEnd : public SerialRig {
 protected:
  sim::SerialEcu* first = nullptr;
  sim::SerialEcu* second = nullptr;

  // Brings the program on line with the first ECU at COM21.
  void OnLineWithFirst() {
    first = &AddSerialEcu(21, {.chatter = {}}, SaneEcu(4000111, 100, 0));
    StartWithoutInterface();
    ASSERT_TRUE(WaitUntil([&] { return Settled(*first); }, kWait));
  }

  // Brings the program on line with the first ECU, then lets a second one at COM22 talk: silent until
  // then, so that the scan finds the first one first.
  void OnLineWithFirstAndASecondOnTheNextPort() {
    second = &AddSerialEcu(22, {.streaming = false, .chatter = {}}, SaneEcu(4000222, 77, 123));
    OnLineWithFirst();
    sim::SerialEcu::Options talking = second->options();
    talking.streaming = true;
    second->setOptions(talking);
  }

  // The second ECU was read before anything was written to it.
  void ExpectTheSecondReadBeforeWritten() {
    ExpectReadBeforeWritten(*second, "#222");
    EXPECT_EQ(Received(*second, kWriteCnfCode), 0);
    EXPECT_EQ(Received(*second, kWriteCnf2Code), 0);
  }

  // Changes word 30; the cable comes off as the change's first write begins.
  void CableOffAtTheFirstWrite() {
    first->cableOffAtNextWrite();
    window->Session.WriteWord(ConfigBlock::Cnf, 30, 555);
    MarkConfigChanged(window->Session);
    ASSERT_TRUE(WaitUntil([&] { return first->cableOff(); }, kWait));
  }

  // The program came on line again, with `ecu`'s configuration as its working copy and nothing of
  // the change written into it.
  void ExpectReadBeforeWritten(sim::SerialEcu& ecu, const char* serial) {
    const auto held = ecu.withEcu([](sim::SimEcu& e) { return e.cnf; });
    ASSERT_TRUE(WaitUntil([&] { return Settled(ecu) && window->Session.WorkingCnf() == held; }, kWait))
        << "the session's word 30 is " << window->Session.WorkingCnf()[30] << ", the ECU's "
        << ecu.withEcu([](sim::SimEcu& e) { return e.cnf[30]; }) << " (" << held[30] << " before)";
    PumpFor(3s);  // a send still running would write now
    ecu.withEcu([&](sim::SimEcu& e) { EXPECT_EQ(e.cnf, held) << "the change went out after the drop"; });
    EXPECT_EQ(window->Session.WorkingCnf(), held);
    const std::string panel = window->StatusPanelText(StatusPanel::DolvexVersion);
    EXPECT_NE(panel.find(serial), std::string::npos) << panel;
  }
};

}  // namespace

TEST_F(SerialReconnectEndToEnd, AnotherEcuOnTheNextPortIsReadBeforeAnythingIsWrittenToIt) {
  ASSERT_NO_FATAL_FAILURE(OnLineWithFirstAndASecondOnTheNextPort());
  CableOffAtTheFirstWrite();
  ExpectTheSecondReadBeforeWritten();
}

TEST_F(SerialReconnectEndToEnd, TheSameEcuBackAfterASilenceIsReadAgain) {
  OnLineWithFirst();
  CableOffAtTheFirstWrite();
  // Back before the link has scanned round to its port again.
  PumpFor(3s);
  first->cableOn();
  ExpectReadBeforeWritten(*first, "#111");
}

// The adapter is pulled while the program waits for the answer to a change's first read-back, and
// the link finds another ECU on the next port before that wait is over: between two looks at it the
// link was on line each time, yet the ECU that answers now is another one.
TEST_F(SerialReconnectEndToEnd, AnotherEcuFoundWhileAReadBackWaitsIsReadBeforeAnythingIsWrittenToIt) {
  ASSERT_NO_FATAL_FAILURE(OnLineWithFirstAndASecondOnTheNextPort());
  sim::SerialEcu::Options silent = first->options();
  silent.answering = false;  // the read-back waits its whole time for an answer
  first->setOptions(silent);
  first->clearReceived();
  // The send runs inside the program's loop, so the adapter is pulled from beside it.
  std::jthread puller([&](std::stop_token stop) {
    while (!stop.stop_requested() && Received(*first, kReadCnfCode) == 0) std::this_thread::sleep_for(1ms);
    if (!stop.stop_requested()) first->unplug();
  });
  window->Session.WriteWord(ConfigBlock::Cnf, 30, 555);
  MarkConfigChanged(window->Session);
  ExpectTheSecondReadBeforeWritten();
}
