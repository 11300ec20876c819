// The Qt face of the session's change notices.
#include <gtest/gtest.h>

#include <memory>

#include "session/ConfigSend.h"
#include "session/EcuSession.h"
#include "session/FactoryDefaults.h"
#include "support/FakeMainWindow.h"
#include "windowing/SessionSignals.h"

// A whole replacement signals configurationReplaced once, then blockChanged for each of the five
// blocks in order; a single map page change signals only its own block.
TEST(SessionSignals, ReplacementAndBlockChangesBecomeSignalsWhileTheBridgeLives) {
  FakeMainWindow window;
  EcuSession session(window);
  auto bridge = std::make_unique<SessionSignals>(session);
  std::vector<ConfigBlock> changed;
  int replaced = 0;
  QObject::connect(bridge.get(), &SessionSignals::blockChanged,
                   [&](ConfigBlock block) { changed.push_back(block); });
  QObject::connect(bridge.get(), &SessionSignals::configurationReplaced, [&] {
    ++replaced;
    // This check runs inside the slot: when replaced fires, no blockChanged has arrived yet.
    EXPECT_TRUE(changed.empty()) << "replaced comes before the blocks";
  });

  ApplyFactoryDefaults(session);
  EXPECT_EQ(replaced, 1);
  EXPECT_EQ(changed, (std::vector<ConfigBlock>{ConfigBlock::Cnf, ConfigBlock::Cnf2, ConfigBlock::MapPage0,
                                               ConfigBlock::MapPage1, ConfigBlock::MapPage2}));

  changed.clear();
  // Writing a byte and then marking page 2 changed reaches the slots as one MapPage2 and no
  // replacement.
  session.WriteMapByte(2, 0, 9);
  MarkMapChanged(session, 2);
  EXPECT_EQ(replaced, 1);
  EXPECT_EQ(changed, std::vector<ConfigBlock>{ConfigBlock::MapPage2});

  bridge.reset();  // gone: the session tells nobody, and nothing dangles
  ApplyFactoryDefaults(session);
  // Once the bridge is destroyed, a further reset to factory defaults reaches no slot.
  EXPECT_EQ(replaced, 1);
}
