// The session's change notices: each operation on the working configuration raises the revisions
// of what it changed once, replacements also "replaced", and sends raise nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TextFileTestSupport.h"
#include "session/ConfigItems.h"
#include "session/ConfigSend.h"
#include "session/ConfigurationFile.h"
#include "session/FactoryDefaults.h"
#include "session/SessionRig.h"
#include "support/FakeMainWindow.h"

using sessiontest::Ms;
using sessiontest::SaneEcu;
using sessiontest::SessionRig;

namespace {

// This order is the index order of BlockRaises() and of each case's expected raises.
constexpr ConfigBlock kAllBlocks[] = {ConfigBlock::Cnf, ConfigBlock::Cnf2, ConfigBlock::MapPage0,
                                      ConfigBlock::MapPage1, ConfigBlock::MapPage2};

// What the session told, and its revisions as they stood when the recorder started.
struct Recorder {
  // Members start in declaration order, so `heard` exists before the listener that appends to it
  // is registered. In reverse order, the registration is dropped before `heard` is destroyed. The
  // recorder must not outlive the session whose notice it holds.
  explicit Recorder(EcuSession& session)
      : notice(session.Changes),
        registration(
            session.Changes.Listen([this](const ConfigChange& change) { heard.push_back(change); })) {
    // Revisions are saved rather than assumed zero, so a recorder made after earlier changes
    // counts only what follows.
    for (const ConfigBlock block : kAllBlocks) start.push_back(notice.Revision(block));
    startReplaced = notice.ReplacedRevision();
  }

  // How far each block's revision (in kAllBlocks order) and "replaced" moved since the start.
  std::vector<std::uint64_t> BlockRaises() const {
    std::vector<std::uint64_t> raises;
    // Unsigned differences: a revision that went down would show as a huge raise.
    for (std::size_t i = 0; i < std::size(kAllBlocks); ++i)
      raises.push_back(notice.Revision(kAllBlocks[i]) - start[i]);
    return raises;
  }
  std::uint64_t ReplacedRaises() const { return notice.ReplacedRevision() - startReplaced; }

  const ConfigChangeNotice& notice;
  std::vector<ConfigChange> heard;
  ConfigChangeNotice::Registration registration;
  std::vector<std::uint64_t> start;
  std::uint64_t startReplaced = 0;
};

// Every CNF word holds `value` except kCnfInjectorFullPower, which holds 5000; CnfSection(300)
// gives "{ STANDARTCONF 300 300 … 5000 … 300 }".
std::string CnfSection(std::int16_t value) {
  std::string text = "{ STANDARTCONF";
  for (std::size_t i = 0; i < kCnfWords; ++i)
    text += " " + std::to_string(i == kCnfInjectorFullPower ? 5000 : value);
  return text + " }\n";
}

}  // namespace

TEST(ConfigChanges, EachOperationRaisesWhatItChangedOnce) {
  struct Case {
    const char* name;
    void (*operation)(EcuSession&, const TempFolder& folder);
    std::uint64_t replaced;
    std::vector<std::uint64_t> blocks;  // CNF, CNF2, pages 0-2
  };
  const Case cases[] = {
      {"configuration file with CNF only",
       [](EcuSession& session, const TempFolder& folder) {
         texttest::WriteBytes(folder.File("a.qzp"), CnfSection(300));
         ASSERT_EQ(LoadConfigurationFile(session, folder.File("a.qzp")), kFileOk);
       },
       1,
       {1, 0, 0, 0, 0}},
      {"configuration file with CNF, CNF2 and page 0",
       [](EcuSession& session, const TempFolder& folder) {
         // Adds a CNF2 section and one MAPINGCONF section, and the expected raises show that the
         // map section lands on page 0 alone.
         std::string text = CnfSection(300) + "{ STANDARTCONF2";
         for (std::size_t i = 0; i < kCnf2Words; ++i) text += " 7";
         text += " }\n{ MAPINGCONF";
         for (int i = 0; i < kMapPageBytes; ++i) text += " 1";
         texttest::WriteBytes(folder.File("b.qzp"), text + " }\n");
         ASSERT_EQ(LoadConfigurationFile(session, folder.File("b.qzp")), kFileOk);
       },
       1,
       {1, 1, 1, 0, 0}},
      {"a file that does not read changes nothing",
       [](EcuSession& session, const TempFolder& folder) {
         // Only two CNF words, so the load fails and the case expects no raise and no notice.
         texttest::WriteBytes(folder.File("c.qzp"), "{ STANDARTCONF 1 2 }\n");
         ASSERT_NE(LoadConfigurationFile(session, folder.File("c.qzp")), kFileOk);
       },
       0,
       {0, 0, 0, 0, 0}},
      {"factory defaults",
       [](EcuSession& session, const TempFolder&) { ApplyFactoryDefaults(session); },
       1,
       {1, 1, 1, 1, 1}},
      {"a CNF2 edit",
       [](EcuSession& session, const TempFolder&) {
         session.WriteWord(ConfigBlock::Cnf2, kCnf2MapMin, 900);
         // The write and the mark together are one operation and are expected to raise CNF2
         // exactly once.
         MarkConfigChanged(session);
       },
       0,
       {0, 1, 0, 0, 0}},
      {"a map page edit",
       [](EcuSession& session, const TempFolder&) {
         // The edit goes to map page 1, which is the fourth entry of kAllBlocks.
         session.WriteMapByte(1, 17, 4);
         MarkMapChanged(session, 1);
       },
       0,
       {0, 0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session and folder per case, so revisions and files from one case never carry into the
    // next.
    TempFolder folder;
    FakeMainWindow window;
    EcuSession session(window);
    Recorder recorder(session);
    c.operation(session, folder);
    EXPECT_EQ(recorder.ReplacedRaises(), c.replaced);
    EXPECT_EQ(recorder.BlockRaises(), c.blocks);
    // Raises in these cases are only 0 or 1, so looking for a 1 finds any expected block change.
    const bool anything =
        c.replaced != 0 || std::find(c.blocks.begin(), c.blocks.end(), 1u) != c.blocks.end();
    // One notice is expected even when several blocks changed, as with factory defaults raising
    // all five.
    ASSERT_EQ(recorder.heard.size(), anything ? 1u : 0u) << "one notice per operation";
    if (anything) {
      EXPECT_EQ(recorder.heard[0].replaced, c.replaced != 0);
    }
  }
}

TEST(ConfigChanges, AListenerThatLeftHearsNothingMore) {
  FakeMainWindow window;
  EcuSession session(window);
  int heard = 0;
  {
    // The registration lives only in this block; leaving it unregisters the listener before the
    // second defaults.
    const auto registration = session.Changes.Listen([&](const ConfigChange&) { ++heard; });
    ApplyFactoryDefaults(session);
  }
  ApplyFactoryDefaults(session);
  EXPECT_EQ(heard, 1);
  // A fresh session's replaced revision is expected to reach 2 after two factory defaults,
  // although only the first was heard.
  EXPECT_EQ(session.Changes.ReplacedRevision(), 2u);  // the revisions count on without listeners
}

TEST(ConfigChanges, AReadFromTheEcuReplacesAndADebouncedSendRaisesNothing) {
  SessionRig rig;
  rig.device.attachEcu(0, SaneEcu());
  // Created before the connect, so the connect's whole read is counted: each block once, replaced
  // once, in one notice.
  Recorder connect(rig.session);
  ASSERT_TRUE(rig.startOnLine());
  EXPECT_EQ(connect.ReplacedRaises(), 1u);
  EXPECT_EQ(connect.BlockRaises(), (std::vector<std::uint64_t>{1, 1, 1, 1, 1}));
  ASSERT_EQ(connect.heard.size(), 1u);
  EXPECT_TRUE(connect.heard[0].replaced);

  rig.loop.advance(Ms(1000));
  rig.session.WriteWord(ConfigBlock::Cnf, kCnfInjectorPoweredDelay, -300);
  MarkConfigChanged(rig.session);
  // Created after the edit and its mark, so only the debounced send and what follows it are
  // counted.
  Recorder send(rig.session);
  rig.loop.advance(Ms(3000));
  ASSERT_EQ(rig.device.count(usb::kRequestWriteCnf), 2) << "the edit was sent and read back";
  EXPECT_EQ(send.ReplacedRaises(), 0u);
  // Even the read-back after the send leaves every block revision where it stood.
  EXPECT_EQ(send.BlockRaises(), (std::vector<std::uint64_t>{0, 0, 0, 0, 0}));
  EXPECT_TRUE(send.heard.empty());
}
