/*
 * Checks EcuSession's basic state against a fake main window that records panel writes and message
 * boxes. It covers the state a new session starts in, the unsaved flag and its panel text, the
 * file name panel, the blank check over CNF, the message box and the configuration read lock.
 * writesTo counts the writes to one status panel, which shows whether repeated calls write again.
 */
#include <gtest/gtest.h>

#include <thread>

#include "session/EcuSession.h"
#include "support/FakeMainWindow.h"

namespace {

class EcuSessionTest : public ::testing::Test {
 protected:
  FakeMainWindow mainWindow;
  EcuSession session{mainWindow};
};

int writesTo(const FakeMainWindow& window, StatusPanel panel) {
  int count = 0;
  for (const auto& write : window.panelWrites) count += write.first == panel;
  return count;
}

}  // namespace

TEST_F(EcuSessionTest, StartsZeroedAndSaved) {
  EXPECT_EQ(session.LinkStateHandled(), SessionLinkState::OffLine);
  EXPECT_FALSE(session.ConfigUnsaved());
  EXPECT_FALSE(session.TimerBusy());
  EXPECT_EQ(session.PlatformNumber(), 0);
  EXPECT_EQ(session.FirmwareVersion(), 0u);
  EXPECT_TRUE(session.CurrentFilePath().empty());
  for (int page = 0; page < kMapPages; ++page) EXPECT_EQ(session.WorkingMapPage(page), MapPage{});
  EXPECT_FALSE(session.SendFailed());
  EXPECT_EQ(session.SendsNotHeld(), 0u);
}

// The panel is written only when the state changes: once for the two MarkUnsaved calls and once
// more for the two MarkSaved calls, two in all. The name panel shows only the last part of the
// path.
TEST_F(EcuSessionTest, MarkUnsavedTwiceShowsThePanelTextOnce) {
  session.SetCurrentFilePath("/home/installer/car.qzp");
  session.MarkUnsaved();
  session.MarkUnsaved();
  EXPECT_TRUE(session.ConfigUnsaved());
  EXPECT_EQ(writesTo(mainWindow, StatusPanel::SPConfiguracionModificada), 1);
  EXPECT_EQ(mainWindow.panel(StatusPanel::SPConfiguracionModificada), "Settings Not Saved");
  EXPECT_EQ(mainWindow.panel(StatusPanel::SPNombreArchivo), "car.qzp");

  session.MarkSaved();
  session.MarkSaved();
  EXPECT_FALSE(session.ConfigUnsaved());
  EXPECT_EQ(writesTo(mainWindow, StatusPanel::SPConfiguracionModificada), 2);
  EXPECT_EQ(mainWindow.panel(StatusPanel::SPConfiguracionModificada), "");
}

// Both '/' and '\' separate parts, so a Windows path works too, and a path ending in a separator
// shows an empty name.
TEST_F(EcuSessionTest, ShowFileNameShowsTheLastPartOfAPath) {
  const std::pair<std::string, std::string> cases[] = {
      {"/home/u/x.qzp", "x.qzp"}, {"C:\\a\\y.qzp", "y.qzp"}, {"plain.qzp", "plain.qzp"}, {"", ""},
      {"/folder/", ""},
  };
  for (const auto& [path, shown] : cases) {
    session.ShowFileName(path);
    EXPECT_EQ(mainWindow.panel(StatusPanel::SPNombreArchivo), shown) << path;
  }
}

// Word 50 does not count toward blankness, but word 19 does. ClearCnf zeroes every word, as word
// 50 shows.
TEST_F(EcuSessionTest, IsCnfBlankLooksAtWords0To19Only) {
  EXPECT_TRUE(session.IsCnfBlank());
  session.WriteWord(ConfigBlock::Cnf, 50, 7);
  EXPECT_TRUE(session.IsCnfBlank());
  session.WriteWord(ConfigBlock::Cnf, 19, -1);
  EXPECT_FALSE(session.IsCnfBlank());
  session.ClearCnf();
  EXPECT_TRUE(session.IsCnfBlank());
  EXPECT_EQ(session.WorkingCnf()[50], 0);
}

TEST_F(EcuSessionTest, ShowMessageBoxIsAWarningWithOneOkButton) {
  EXPECT_EQ(session.ShowMessageBox("Title", "Text"), MrOk);
  ASSERT_EQ(mainWindow.messages.size(), 1u);
  EXPECT_EQ(mainWindow.messages[0].title, "Title");
  EXPECT_EQ(mainWindow.messages[0].text, "Text");
  EXPECT_EQ(mainWindow.messages[0].kind, MessageKind::Warning);
  EXPECT_EQ(mainWindow.messages[0].buttons, MbOk);
}

// The lock is recursive: the owning thread may take it again and must release it as often as it
// took it before another thread can have it. Each attempt from another thread runs in a jthread
// joined on the spot.
TEST_F(EcuSessionTest, ConfigReadLockRefusesOtherThreadsOnly) {
  ASSERT_TRUE(session.ConfigReadLock.try_lock());
  EXPECT_TRUE(session.ConfigReadLock.try_lock());  // a nested read on the same thread
  bool otherThreadGotIt = true;
  std::jthread([&] { otherThreadGotIt = session.ConfigReadLock.try_lock(); }).join();
  EXPECT_FALSE(otherThreadGotIt);
  session.ConfigReadLock.unlock();
  session.ConfigReadLock.unlock();
  std::jthread([&] {
    otherThreadGotIt = session.ConfigReadLock.try_lock();
    // The other thread releases what it took, so the session ends unlocked.
    if (otherThreadGotIt) session.ConfigReadLock.unlock();
  }).join();
  EXPECT_TRUE(otherThreadGotIt);
}
