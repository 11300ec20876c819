// The whole program against simulated ECUs on COM ports, in real time: the cable comes off the ECU
// as the program's first configuration write begins. The serial link drops the line after its
// watchdog and finds an ECU again: another one on the next port (the installer moved to the next
// car), or the same one after a silence. Either is a new connection, read before anything is written
// to it, and the change due at the drop is not sent after it.
#include <gtest/gtest.h>

#include <chrono>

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

  // Brings the program on line with the first ECU at COM21.
  void OnLineWithFirst() {
    first = &AddSerialEcu(21, {.chatter = {}}, SaneEcu(4000111, 100, 0));
    StartWithoutInterface();
    ASSERT_TRUE(WaitUntil([&] { return Settled(*first); }, kWait));
  }

  // Changes word 30; the cable comes off as the change's first write begins.
  void CableOffAtTheFirstWrite() {
    first->cableOffAtNextWrite();
    window->Session.CNF[30] = 555;
    MarkConfigChanged(window->Session);
    ASSERT_TRUE(WaitUntil([&] { return first->cableOff(); }, kWait));
  }

  // The program came on line again, with `ecu`'s configuration as its working copy and nothing of
  // the change written into it.
  void ExpectReadBeforeWritten(sim::SerialEcu& ecu, const char* serial) {
    const auto held = ecu.withEcu([](sim::SimEcu& e) { return e.cnf; });
    ASSERT_TRUE(WaitUntil([&] { return Settled(ecu) && window->Session.CNF == held; }, kWait))
        << "the session's word 30 is " << window->Session.CNF[30] << ", the ECU's " << held[30];
    PumpFor(3s);  // a send still running would write now
    ecu.withEcu([&](sim::SimEcu& e) { EXPECT_EQ(e.cnf, held) << "the change went out after the drop"; });
    EXPECT_EQ(window->Session.CNF, held);
    const std::string panel = window->StatusPanelText(StatusPanel::DolvexVersion);
    EXPECT_NE(panel.find(serial), std::string::npos) << panel;
  }
};

}  // namespace

TEST_F(SerialReconnectEndToEnd, AnotherEcuOnTheNextPortIsReadBeforeAnythingIsWrittenToIt) {
  // Silent until the program is on line with the first, so that the scan finds the first one first.
  sim::SerialEcu& second = AddSerialEcu(22, {.streaming = false, .chatter = {}}, SaneEcu(4000222, 77, 123));
  OnLineWithFirst();
  sim::SerialEcu::Options talking = second.options();
  talking.streaming = true;
  second.setOptions(talking);
  CableOffAtTheFirstWrite();
  ExpectReadBeforeWritten(second, "#222");
  EXPECT_EQ(Received(second, kWriteCnfCode), 0);
  EXPECT_EQ(Received(second, kWriteCnf2Code), 0);
}

TEST_F(SerialReconnectEndToEnd, TheSameEcuBackAfterASilenceIsReadAgain) {
  OnLineWithFirst();
  CableOffAtTheFirstWrite();
  // Back before the link has scanned round to its port again.
  PumpFor(3s);
  first->cableOn();
  ExpectReadBeforeWritten(*first, "#111");
}
