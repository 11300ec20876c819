// A configuration edit sent by the session logic over the serial link to the simulated serial ECU,
// at 9600 baud over a real pseudo-terminal: the ECU takes the block, and the read-back verifies it
// without the ECU having to answer anything it was not asked for.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "link/TQzComm.h"
#include "link/serial/TQzSerialComm.h"
#include "platform/qt/QtEventLoop.h"
#include "session/ConfigSend.h"
#include "session/EcuSession.h"
#include "sim/SerialEcu.h"
#include "support/FakeMainWindow.h"

using namespace std::chrono_literals;

TEST(SerialEcuSend, AConfigurationEditReachesTheEcuAndVerifies) {
  SetPortInUse(kPortNobody);
  sim::SerialEcu ecu;
  ASSERT_TRUE(ecu.start());
  plat::QtEventLoop loop;
  const std::string path = ecu.slavePath();
  TQzComm comm(nullptr, &loop, std::make_unique<TQzSerialComm>(&loop, [path](int number) {
                 return number == 3 ? path : std::string();
               }));
  const auto deadline = std::chrono::steady_clock::now() + 30s;  // a margin, not a bound
  while (comm.GetLinkState(0) != 2 && std::chrono::steady_clock::now() < deadline) {
    loop.processMessages();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(comm.GetLinkState(0), 2);
  EXPECT_EQ(comm.GetInterfaceVersion(), 3);

  FakeMainWindow window;
  EcuSession session(window);
  session.LinkStateSource = [&](int channel) { return comm.GetLinkState(channel); };
  // The working copy as the connect sequence leaves it, then one edit in each block.
  const auto model = ecu.withEcu([](sim::SimEcu& e) { return e; });
  std::copy(model.cnf.begin(), model.cnf.end(), session.CNF.begin());
  std::copy(model.cnf2.begin(), model.cnf2.end(), session.CNF2.begin());
  session.CNF[5] = -300;
  session.CNF2[63] = 0x0777;
  ecu.clearReceived();

  SendConfiguration(session, comm);

  ecu.withEcu([&](sim::SimEcu& e) {
    EXPECT_TRUE(std::equal(e.cnf.begin(), e.cnf.end(), session.CNF.begin()));
    EXPECT_TRUE(std::equal(e.cnf2.begin(), e.cnf2.end(), session.CNF2.begin()));
  });
  EXPECT_FALSE(session.SendFailed);
  // Each block was held after its first counting read-back: two writes, three reads.
  int cnfWritePackets = 0;
  int cnfReads = 0;
  for (const auto& packet : ecu.received()) {
    cnfWritePackets += packet.payload[0] == 19;
    cnfReads += packet.payload[0] == 21;
  }
  EXPECT_EQ(cnfWritePackets, 2 * 3);
  EXPECT_EQ(cnfReads, 3);
  comm.Stop();
  SetPortInUse(kPortNobody);
}
