/*
 * Checks that MarkConfigChanged and MarkMapChanged mark the session unsaved. They arm the pending
 * sends of the configuration and of every map page only when the link state reported for channel 0
 * is 2. Any other state leaves every countdown at zero. Each test swaps in its own link callback
 * and records which channels the session asks about.
 */
#include <gtest/gtest.h>

#include <vector>

#include "session/ConfigSend.h"
#include "support/FakeMainWindow.h"

TEST(ConfigSend, ChangesArmTheSendsOnlyWhileTheFirstEcuIsOnLine) {
  // States 0, 1, 3 and 7 sit beside 2 to show that only 2 arms a send, and an armed send is due in
  // 8 ticks.
  for (int state : {0, 1, 2, 3, 7}) {
    SCOPED_TRACE(state);
    FakeMainWindow window;
    EcuSession session(window);
    std::vector<int> askedChannels;
    session.LinkStateSource = [&](int channel) {
      askedChannels.push_back(channel);
      return state;
    };
    const int armed = state == 2 ? 8 : 0;

    MarkConfigChanged(session);
    EXPECT_TRUE(session.ConfigUnsaved());
    EXPECT_EQ(session.Debt(OwedBlock::Configuration).dueInTicks, armed);

    // The loop passes page numbers on both sides of the range the next line checks. Every page
    // from 0 to kMapPages-1 must end armed exactly when the configuration is.
    for (int page : {-1, 0, 1, 2, 3}) MarkMapChanged(session, page);
    for (int page = 0; page < kMapPages; ++page) EXPECT_EQ(session.Debt(MapPageOwed(page)).dueInTicks, armed);
    // Every query made for any of these changes went to channel 0.
    for (int channel : askedChannels) EXPECT_EQ(channel, 0);
  }
}

TEST(ConfigSend, ALaterChangeRestartsTheWait) {
  FakeMainWindow window;
  EcuSession session(window);
  MarkConfigChanged(session);  // no link source yet: off line
  EXPECT_TRUE(session.ConfigUnsaved());
  EXPECT_EQ(session.Debt(OwedBlock::Configuration).dueInTicks, 0);

  // On line, a new change resets an earlier countdown of 3 or 2 ticks to the full 8 instead of
  // keeping it. Page 0 was not changed, so it stays at 0.
  session.LinkStateSource = [](int) { return 2; };
  session.SendDueIn(OwedBlock::Configuration, 3);
  session.SendDueIn(OwedBlock::MapPage1, 2);
  MarkConfigChanged(session);
  MarkMapChanged(session, 1);
  EXPECT_EQ(session.Debt(OwedBlock::Configuration).dueInTicks, 8);
  EXPECT_EQ(session.Debt(MapPageOwed(1)).dueInTicks, 8);
  EXPECT_EQ(session.Debt(OwedBlock::MapPage0).dueInTicks, 0);
}
