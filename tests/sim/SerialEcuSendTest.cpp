// The session logic over the serial link against the simulated serial ECU over a real pseudo-terminal:
// a configuration edit reaches the ECU and the read-back verifies it without the ECU having to answer
// anything it was not asked for; a stable read gets past a frame the line lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "link/TQzComm.h"
#include "link/serial/TQzSerialComm.h"
#include "platform/qt/QtEventLoop.h"
#include "session/ConfigRead.h"
#include "session/ConfigSend.h"
#include "session/EcuSession.h"
#include "sim/SerialEcu.h"
#include "support/FakeMainWindow.h"
#include "support/FilledMapPage.h"
#include "support/SessionLinkStaging.h"

using namespace std::chrono_literals;

namespace {

constexpr std::uint8_t kReadCnfCode = 21;
constexpr std::uint8_t kReadMapCode = 22;
constexpr std::uint8_t kReadCnf2Code = 24;
constexpr std::uint8_t kCommandFrameCode = 18;
constexpr std::uint8_t kWriteCnfCode = 19;
// A new connection makes the link ask for the whole configuration twice, the second time a moment
// after the first.
constexpr int kConnectReads = 2;

// The program's link with the ECU at COM3, and a session on it.
class SerialSessionRig {
 public:
  explicit SerialSessionRig(sim::SerialEcu::Options options = {}) : ecu(std::move(options)) {
    SetPortInUse(kPortNobody);
    session.LinkStateSource = [this](int channel) { return comm ? comm->GetLinkState(channel) : 0; };
  }
  ~SerialSessionRig() {
    if (comm) comm->Stop();
    SetPortInUse(kPortNobody);
  }

  // Starts the ECU and the link, and waits until the link has the ECU on line.
  bool start() {
    if (!ecu.start()) return false;
    const std::string path = ecu.slavePath();
    comm =
        std::make_unique<TQzComm>(nullptr, &loop, std::make_unique<TQzSerialComm>(&loop, [path](int number) {
                                    return number == 3 ? path : std::string();
                                  }));
    const auto deadline = std::chrono::steady_clock::now() + 30s;  // a margin, not a bound
    while (comm->GetLinkState(0) != 2 && std::chrono::steady_clock::now() < deadline) {
      loop.processMessages();
      std::this_thread::sleep_for(1ms);
    }
    SessionLinkTestAccess::AdoptConnection(session, comm->GetConnection());  // as after a connect sequence
    return comm->GetLinkState(0) == 2;
  }
  // Waits until the link's own reads of the new connection have been asked and answered, and the host
  // has asked nothing for a while since, so that what a test asks next is all the ECU gets and
  // answers. However late the link's second read comes on a busy machine, it comes before the test.
  bool quiet() {
    const auto deadline = std::chrono::steady_clock::now() + 30s;  // a margin, not a bound
    std::size_t asked = ecu.received().size();
    auto quietSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
      loop.processMessages();
      std::this_thread::sleep_for(10ms);
      const std::size_t now = ecu.received().size();
      if (now != asked || ecu.answersOwed() > 0 || received(kReadCnfCode) < kConnectReads) {
        asked = now;
        quietSince = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - quietSince >= 500ms) {
        return true;
      }
    }
    return false;
  }
  // The read requests of `code` the ECU received.
  int received(std::uint8_t code) {
    return static_cast<int>(
        std::ranges::count_if(ecu.received(), [&](const auto& p) { return p.payload[0] == code; }));
  }

  sim::SerialEcu ecu;
  plat::QtEventLoop loop;
  std::unique_ptr<TQzComm> comm;
  FakeMainWindow window;
  EcuSession session{window};
};

}  // namespace

TEST(SerialEcuSend, AConfigurationEditReachesTheEcuAndVerifies) {
  SerialSessionRig rig;
  ASSERT_TRUE(rig.start());
  EXPECT_EQ(rig.comm->GetInterfaceVersion(), 3);
  ASSERT_TRUE(rig.quiet()) << "the connection's own reads are still being answered";

  // The working copy as the connect sequence leaves it, then one edit in each block.
  EcuSession& session = rig.session;
  const auto model = rig.ecu.withEcu([](sim::SimEcu& e) { return e; });
  session.WriteCnf(model.cnf);
  session.WriteCnf2(model.cnf2);
  session.EcuHoldsCnf(session.WorkingCnf());
  session.EcuHoldsCnf2(session.WorkingCnf2());
  session.WriteWord(ConfigBlock::Cnf, 5, -300);
  session.WriteWord(ConfigBlock::Cnf2, 63, 0x0777);
  rig.ecu.clearReceived();

  SendConfiguration(session, *rig.comm);

  rig.ecu.withEcu([&](sim::SimEcu& e) {
    EXPECT_TRUE(std::equal(e.cnf.begin(), e.cnf.end(), session.WorkingCnf().begin()));
    EXPECT_TRUE(std::equal(e.cnf2.begin(), e.cnf2.end(), session.WorkingCnf2().begin()));
  });
  EXPECT_FALSE(session.SendFailed());
  // Each block was held after its first counting read-back: two writes of three frames. Every read
  // asks the ECU itself and nothing else is asked: the first block is read once to find the ECU
  // still holding what the session knew, then before each write and after the last. The count is
  // pinned so that a change in what a send costs on the wire is seen.
  EXPECT_EQ(rig.received(kWriteCnfCode), 2 * 3);
  EXPECT_EQ(rig.received(kReadCnfCode), 1 + 3);
}

// Reading the whole configuration over the line asks the ECU for each block once per read, four
// agreeing reads each, and for nothing else: every read brings its own answer, so nothing that no
// read takes goes on the line ahead of it.
TEST(SerialEcuRead, TheConfigurationReadAsksEachBlockOncePerRead) {
  SerialSessionRig rig(sim::SerialEcu::Options{.pacing = false, .chatter = {}});
  ASSERT_TRUE(rig.start());
  ASSERT_TRUE(rig.quiet()) << "the connection's own reads are still being answered";
  rig.ecu.clearReceived();
  rig.session.IdentifyEcu(rig.comm->GetEcuIdentity().platform, rig.comm->GetEcuIdentity().firmware);

  ASSERT_TRUE(ReadConfigurationFromEcu(rig.session, *rig.comm));

  const auto model = rig.ecu.withEcu([](sim::SimEcu& e) { return e; });
  EXPECT_TRUE(std::equal(model.cnf.begin(), model.cnf.end(), rig.session.WorkingCnf().begin()));
  EXPECT_EQ(rig.session.WorkingMapPage(0), model.maps[0]);
  for (const std::uint8_t code : {kReadCnfCode, kReadCnf2Code, kReadMapCode}) {
    SCOPED_TRACE(int(code));
    EXPECT_EQ(rig.received(code), kFirstAcceptedRead + 1);
  }
  // The map page is still chosen before each read; the ECU is not asked to push its map as well.
  EXPECT_EQ(rig.received(kCommandFrameCode), 2 * (kFirstAcceptedRead + 1));
}

// A frame lost on the line costs the one request it belonged to, asked again on its own; the reads
// already made still count. A silent ECU fails the stable read at its first read, as it always did.
TEST(SerialEcuRead, ALostFrameCostsOneRequestAskedAgainAndASilentEcuFailsAtOnce) {
  using Block = sim::SerialEcu::Block;
  struct Case {
    const char* name;
    Block block;
    int setsBefore;  // whole answers to the block before the one that loses a frame
    bool answering;
    bool taken;
    int requests;  // of the block: the four agreeing reads, and the one asked again
  };
  const Case cases[] = {
      {"a frame of CNF lost", Block::Cnf, 0, true, true, 4 + 1},
      {"a frame of the map's third read lost", Block::Map, 2, true, true, 4 + 1},
      {"silent", Block::Cnf, 0, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SerialSessionRig rig(sim::SerialEcu::Options{.pacing = false, .chatter = {}});
    ASSERT_TRUE(rig.start());
    ASSERT_TRUE(rig.quiet()) << "the connection's own reads are still being answered";
    auto options = rig.ecu.options();
    options.answering = c.answering;
    rig.ecu.setOptions(options);
    rig.ecu.clearReceived();
    rig.ecu.loseNextAnswerPacket(c.block, 1, c.setsBefore);
    CnfBlock unknown;
    unknown.fill(-1);
    rig.session.WriteCnf(unknown);
    rig.session.WriteMapPage(0, FilledMapPage(0xEE));

    const auto model = rig.ecu.withEcu([](sim::SimEcu& e) { return e; });
    if (c.block == Block::Cnf) {
      EXPECT_EQ(ReadCnfStable(rig.session, *rig.comm), c.taken);
      EXPECT_EQ(rig.session.WorkingCnf()[7], c.taken ? model.cnf[7] : -1);
      EXPECT_EQ(rig.received(kReadCnfCode), c.requests);
    } else {
      EXPECT_EQ(ReadMapPageStable(rig.session, *rig.comm, 0), c.taken);
      EXPECT_EQ(rig.session.WorkingMapPage(0), model.maps[0]);
      EXPECT_EQ(rig.received(kReadMapCode), c.requests);
    }
  }
}
