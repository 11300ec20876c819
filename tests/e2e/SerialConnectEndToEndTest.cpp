// The whole program against the simulated ECU on a COM port, in real time, with no interface device:
// an ECU slower than the line, or a line that loses frames, still brings the program on line, and the
// program writes its sanitised configuration to the ECU. How long that takes is measured, not bounded
// here (the sanitizers slow the program, not the line).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "e2e/ProgramRig.h"
#include "sim/SerialEcu.h"

namespace {

// A margin for a loaded machine; the wait ends as soon as the program is on line and has written.
constexpr std::chrono::seconds kConnectWait{240};
constexpr std::uint8_t kWriteCnfCode = 19;

class SerialConnectEndToEnd : public ProgramRig {
 protected:
  ~SerialConnectEndToEnd() override {
    if (comPorts_) setenv("MERVANE_COM_PORTS", comPorts_->c_str(), 1);
  }

  // Starts the ECU at COM21 and the program without an interface device, and waits until the program
  // is on line and the ECU holds the configuration the program sanitised.
  void ConnectTo(const sim::SerialEcu::Options& options) {
    ecu_ = std::make_unique<sim::SerialEcu>(options);  // its ECU's configuration is sanitised on connect
    ASSERT_TRUE(ecu_->start());
    const char* table = std::getenv("MERVANE_COM_PORTS");
    comPorts_ = table ? table : "";
    setenv("MERVANE_COM_PORTS", (*comPorts_ + ":" + ecu_->comPortsEntry(21)).c_str(), 1);
    device.unplug();  // the program looks for an ECU on the COM ports only while it has no interface

    QElapsedTimer elapsed;
    elapsed.start();
    Start();
    const bool written = WaitUntil(
        [&] {
          return window->Session.SessionLinkState == 2 && !window->Session.SendInProgress &&
                 window->Session.ConfigSendCountdown == 0 && EcuReceived(kWriteCnfCode) > 0 &&
                 ecu_->withEcu([&](sim::SimEcu& e) { return e.cnf == window->Session.CNF; });
        },
        kConnectWait);
    RecordProperty("seconds_to_written_configuration", std::to_string(elapsed.elapsed() / 1000.0));
    ASSERT_TRUE(written) << "link state " << window->Session.SessionLinkState << ", status \""
                         << window->StatusPanelText(StatusPanel::StatusComm) << "\", " << EcuReceived(21)
                         << " CNF read requests";
    EXPECT_EQ(window->StatusPanelText(StatusPanel::TrellikVersion), "COM 21");
    EXPECT_NE(window->Session.CNF, sim::SimEcu().cnf) << "the program sanitised what it read";
  }

  int EcuReceived(std::uint8_t code) {
    int count = 0;
    for (const auto& packet : ecu_->received()) count += packet.payload[0] == code;
    return count;
  }

 private:
  std::unique_ptr<sim::SerialEcu> ecu_;
  std::optional<std::string> comPorts_;
};

}  // namespace

TEST_F(SerialConnectEndToEnd, AnEcuAtHalfTheLinesPaceComesOnLine) {
  ConnectTo(sim::SerialEcu::Options{.baud = 4800, .chatter = {}});
}

TEST_F(SerialConnectEndToEnd, ALineThatLosesOneFrameInTenComesOnLine) {
  ConnectTo(sim::SerialEcu::Options{.lossChance = 0.1, .chatter = {}});
}
