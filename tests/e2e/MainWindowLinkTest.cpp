// The main window starts the device link with itself, the session reads the link state through it,
// and closing the window ends the link thread and lets the interface device go. The test main maps no
// COM port, so the serial link the window starts as well opens nothing.

#include <gtest/gtest.h>

#include "app/TFMain.h"
#include "platform/ManualEventLoop.h"
#include "sim/SimBackend.h"
#include "sim/SimInterface.h"

TEST(MainWindowLink, TheWindowRunsTheLinkForTheSessionAndEndsItOnClose) {
  plat::ManualEventLoop loop;  // the loop of this thread: the link's poll timer runs on it
  sim::SimInterface device;
  device.attachEcu(0);
  device.withEcu(0, [](sim::SimEcu& ecu) { ecu.setEngineSpeed(1730); });

  TFMain window(nullptr, std::make_unique<sim::SimBackend>(device));
  ASSERT_NE(window.Comm, nullptr);
  window.Comm->SetLockstep(true);
  EXPECT_EQ(window.Session.LinkState(0), 0);

  loop.advance(TQzComm::kPollPeriod * 4);  // connect, the interface step, channel 0
  EXPECT_EQ(window.Session.LinkState(0), 2);
  EXPECT_EQ(window.Session.LinkState(kInterfaceChannel), 2);
  EXPECT_EQ(FMain->Link().GetVidWord(32), 1730);  // what the other windows read
  EXPECT_EQ(device.openHandles(), 1);

  ASSERT_TRUE(window.close());
  EXPECT_TRUE(window.Comm->Finished());
  EXPECT_EQ(device.openHandles(), 0);
  const std::size_t requests = device.log().size();
  loop.advance(TQzComm::kPollPeriod * 10);
  EXPECT_EQ(device.log().size(), requests) << "no poll after the close";
}
