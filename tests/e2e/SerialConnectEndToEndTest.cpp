// The whole program against the simulated ECU on a COM port, in real time, with no interface device:
// an ECU slower than the line, or a line that loses frames, still brings the program on line, and the
// program writes its sanitised configuration to the ECU. How long that takes is measured, not bounded
// here (the sanitizers slow the program, not the line).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "e2e/SerialRig.h"
#include "session/ConfigSend.h"

namespace {

// A margin for a loaded machine; the wait ends as soon as the program is on line and has written.
constexpr std::chrono::seconds kConnectWait{240};

class SerialConnectEndToEnd : public SerialRig {
 protected:
  // Starts the ECU at COM21 and the program without an interface device, and waits until the program
  // is on line and the ECU holds the configuration the program sanitised.
  void ConnectTo(const sim::SerialEcu::Options& options) {
    sim::SerialEcu& serialEcu = AddSerialEcu(21, options);  // its configuration is sanitised on connect
    connected = &serialEcu;
    QElapsedTimer elapsed;
    elapsed.start();
    StartWithoutInterface();
    const bool written =
        WaitUntil([&] { return Received(serialEcu, kWriteCnfCode) > 0 && Settled(serialEcu); }, kConnectWait);
    const double seconds = elapsed.elapsed() / 1000.0;
    RecordProperty("seconds_to_written_configuration", std::to_string(seconds));
    // Against the time the line carried the answers (the least a connect can take) and the stream.
    const auto inSeconds = [](std::chrono::nanoseconds time) { return time.count() / 1e9; };
    const double answers = inSeconds(serialEcu.answerLineTime());
    const double stream = inSeconds(serialEcu.streamLineTime());
    RecordProperty("answer_wire_seconds", std::to_string(answers));
    RecordProperty("stream_wire_seconds", std::to_string(stream));
    if (answers > 0) RecordProperty("ratio_to_answer_wire", std::to_string(seconds / answers));
    // The line idle: neither an answer nor the stream on it (the program starting and finding the port
    // included). The reads asked show whether the answers were ones a read took.
    const double idle = seconds - answers - stream;
    RecordProperty("idle_line_seconds", std::to_string(idle));
    std::cout << "connect " << seconds << " s, answers on the line " << answers << " s, stream " << stream
              << " s, idle " << idle << " s, ratio " << (answers > 0 ? seconds / answers : 0)
              << "; reads asked: CNF " << Received(serialEcu, 21) << ", CNF2 " << Received(serialEcu, 24)
              << ", map " << Received(serialEcu, 22) << "\n";
    // Where the rest goes: each request the program sent, with when (MERVANE_CONNECT_TIMELINE=1).
    if (std::getenv("MERVANE_CONNECT_TIMELINE"))
      for (const auto& packet : serialEcu.received())
        std::cout << "  " << packet.at.count() << " ms: code " << int(packet.payload[0]) << " ("
                  << packet.payload.size() << " bytes)\n";
    ASSERT_TRUE(written) << "link state " << static_cast<int>(window->Session.LinkStateHandled())
                         << ", status \"" << window->StatusPanelText(StatusPanel::StatusComm) << "\", "
                         << Received(serialEcu, 21) << " CNF read requests";
    EXPECT_EQ(window->StatusPanelText(StatusPanel::TrellikVersion), "COM 21");
    EXPECT_NE(window->Session.WorkingCnf(), sim::SimEcu().cnf) << "the program sanitised what it read";
  }

  sim::SerialEcu* connected = nullptr;
};

}  // namespace

TEST_F(SerialConnectEndToEnd, ACleanLineComesOnLine) {
  ConnectTo(sim::SerialEcu::Options{.chatter = {}});
}

TEST_F(SerialConnectEndToEnd, AnEcuAtHalfTheLinesPaceComesOnLine) {
  ConnectTo(sim::SerialEcu::Options{.baud = 4800, .chatter = {}});
}

// How long a change takes to reach the ECU over a clean line is measured, not bounded.
TEST_F(SerialConnectEndToEnd, AChangeReachesTheEcu) {
  ASSERT_NO_FATAL_FAILURE(ConnectTo(sim::SerialEcu::Options{.chatter = {}}));
  sim::SerialEcu& serialEcu = *connected;
  EcuSession& session = window->Session;
  const std::int16_t value = static_cast<std::int16_t>(session.WorkingCnf()[5] + 7);
  QElapsedTimer sent;
  sent.start();
  session.WriteWord(ConfigBlock::Cnf, 5, value);
  MarkConfigChanged(session);
  EXPECT_TRUE(WaitUntil([&] { return serialEcu.withEcu([&](sim::SimEcu& e) { return e.cnf[5] == value; }); },
                        kConnectWait));
  RecordProperty("seconds_to_change_in_ecu", std::to_string(sent.elapsed() / 1000.0));
  std::printf("a change reached the ECU after %.2f s\n", sent.elapsed() / 1000.0);
}

TEST_F(SerialConnectEndToEnd, ALineThatLosesOneFrameInTenComesOnLine) {
  ConnectTo(sim::SerialEcu::Options{.lossChance = 0.1, .chatter = {}});
}
