#pragma once
// The whole program against simulated ECUs on COM ports, with no interface device, in real time. Each
// ECU is put at a COM number of its own in MERVANE_COM_PORTS, which the rig gives back as it found it.

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/ProgramRig.h"
#include "sim/SerialEcu.h"

class SerialRig : public ProgramRig {
 protected:
  ~SerialRig() override {
    if (comPorts_) setenv("MERVANE_COM_PORTS", comPorts_->c_str(), 1);
  }

  // Starts a simulated ECU at COM `number`; `prepare` sets its state before it sends anything.
  sim::SerialEcu& AddSerialEcu(int number, const sim::SerialEcu::Options& options = {.chatter = {}},
                               const std::function<void(sim::SimEcu&)>& prepare = {}) {
    auto& added = ecus_.emplace_back(std::make_unique<sim::SerialEcu>(options));
    if (prepare) added->withEcu(prepare);
    EXPECT_TRUE(added->start());
    if (!comPorts_) {
      const char* table = std::getenv("MERVANE_COM_PORTS");
      comPorts_ = table ? table : "";
    }
    const char* table = std::getenv("MERVANE_COM_PORTS");
    setenv("MERVANE_COM_PORTS",
           (std::string(table ? table : "") + ":" + added->comPortsEntry(number)).c_str(), 1);
    return *added;
  }

  // Starts the program without an interface device: it looks for an ECU on the COM ports only then.
  void StartWithoutInterface() {
    device.unplug();
    Start();
  }

  // How many packets with protocol code `code` the ECU received.
  static int Received(const sim::SerialEcu& ecu, std::uint8_t code) {
    int count = 0;
    for (const auto& packet : ecu.received()) count += packet.payload[0] == code;
    return count;
  }

  // On line, with nothing left to send, and the ECU holding the session's configuration.
  bool Settled(sim::SerialEcu& ecu) {
    const EcuSession& session = window->Session;
    return session.IsConnected() && !session.SendInProgress() &&
           session.Debt(OwedBlock::Configuration).dueInTicks == 0 && ecu.withEcu([&](sim::SimEcu& e) {
             return e.cnf == session.WorkingCnf() && e.readCnf2() == session.WorkingCnf2();
           });
  }

  static constexpr std::uint8_t kReadCnfCode = 21;
  static constexpr std::uint8_t kWriteCnfCode = 19;
  static constexpr std::uint8_t kWriteCnf2Code = 23;

 private:
  std::vector<std::unique_ptr<sim::SerialEcu>> ecus_;
  std::optional<std::string> comPorts_;
};
