// Closing the program while a change still waits for its send: the change reaches the ECU and is
// read back before the link stops, or the user hears that it did not before the window goes.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include "app/MainWindowEntries.h"
#include "e2e/ProgramRig.h"
#include "link/usb/UsbRequests.h"
#include "session/ConfigSend.h"

namespace {

const char* const kSavePrompt = "Settings changes not saved, Save?";

class ClosingEndToEnd : public ProgramRig {
 protected:
  struct Box {
    std::string text;
    bool windowShown;
  };

  // Answers No to the save prompt (once `promptAnswered` holds, when set) and OK to any other box,
  // keeping what each said and whether the main window was still there.
  void AnswerBoxes() {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      if (box->text() == kSavePrompt && promptAnswered && !promptAnswered()) return;
      boxes.push_back({box->text().toStdString(), window->isVisible()});
      if (box->text() == kSendFailedText) Picture(box, "ClosingWithAChangeNotSent.png");
      box->done(box->text() == kSavePrompt ? QMessageBox::No : QMessageBox::Ok);
    });
    poll->start(5);
    answering_.reset(poll);
  }

  // A change confirmed in a window: in the session, its send due in 400 ms.
  void ConfirmChange() {
    Session().WriteWord(ConfigBlock::Cnf, 5, 321);
    MarkConfigChanged(Session());
    ASSERT_NE(Session().Debt(OwedBlock::Configuration).dueInTicks, 0);
  }

  EcuSession& Session() { return window->Session; }

  // From now on closes the window once, as soon as a send runs; `afterClose` runs right after.
  void CloseOnceASendRuns(std::function<void()> afterClose = {}) {
    auto* closer = new QTimer(window.get());
    QObject::connect(closer, &QTimer::timeout, closer, [this, closer, afterClose] {
      if (!Session().SendInProgress()) return;
      closer->stop();
      closeAsked = true;
      window->close();
      if (afterClose) afterClose();
    });
    closer->start(1);
  }

  // Whether the ECU was asked for its block after the last write of it.
  bool ReadBackAfterLastWrite() {
    plat::Ms lastWrite{-1}, lastRead{-1};
    for (const auto& entry : device.log()) {
      if (entry.code == usb::kRequestWriteCnf) lastWrite = entry.time;
      if (entry.code == usb::kRequestReadCnf) lastRead = entry.time;
    }
    return lastWrite.count() >= 0 && lastRead > lastWrite;
  }

  enum class SendFailure { EcuKeepsItsBlock, LinkDrops };
  // Closes the window while the send of a confirmed change runs, answering No to the save prompt;
  // the send then fails for `failure`.
  void CloseWhileTheSendRunsAndFails(SendFailure failure) {
    StartOnLine();
    window->show();
    AnswerBoxes();
    device.setIgnoreWrites(failure == SendFailure::EcuKeepsItsBlock);
    CloseOnceASendRuns([this, failure] {
      EXPECT_TRUE(window->isVisible()) << "the close waits for the send";
      if (failure == SendFailure::LinkDrops) device.detachEcu(0);
    });
    ConfirmChange();

    ASSERT_TRUE(WaitUntil([&] { return closeAsked && !window->isVisible(); }, 30s));
    EXPECT_FALSE(EcuHolds({{5, 321}}));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, kSavePrompt);
    EXPECT_EQ(boxes[1].text, kSendFailedText);
    EXPECT_TRUE(boxes[1].windowShown) << "told before the window closed";
  }

  // The window closes at once after a change is confirmed; the save prompt waits for its answer until
  // the change's send, running meanwhile, has failed for `failure`.
  void CloseAtOnceWhileTheSendFailsDuringThePrompt(SendFailure failure) {
    StartOnLine();
    window->show();
    AnswerBoxes();
    const std::uint64_t notHeldBefore = Session().SendsNotHeld();
    promptAnswered = [this, notHeldBefore] {
      return Session().SendsNotHeld() != notHeldBefore && !Session().SendInProgress();
    };
    device.setIgnoreWrites(failure == SendFailure::EcuKeepsItsBlock);
    if (failure == SendFailure::LinkDrops) {
      auto* unplug = new QTimer(window.get());
      QObject::connect(unplug, &QTimer::timeout, unplug, [this, unplug] {
        if (!Session().SendInProgress()) return;
        unplug->stop();
        device.detachEcu(0);
      });
      unplug->start(1);
    }
    ConfirmChange();

    window->close();
    ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }, 30s));
    EXPECT_FALSE(EcuHolds({{5, 321}}));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, kSavePrompt);
    EXPECT_EQ(boxes[1].text, kSendFailedText);
    EXPECT_TRUE(boxes[1].windowShown) << "told before the window closed";
  }

  std::vector<Box> boxes;
  bool closeAsked = false;
  std::function<bool()> promptAnswered;

 private:
  std::unique_ptr<QTimer> answering_;
};

}  // namespace

TEST_F(ClosingEndToEnd, AChangeDueWhenTheWindowClosesIsSentAndReadBackFirst) {
  StartOnLine();
  window->show();
  AnswerBoxes();
  ConfirmChange();

  EXPECT_TRUE(window->close());
  EXPECT_TRUE(EcuHolds({{5, 321}})) << "sent before the link stopped";
  EXPECT_TRUE(ReadBackAfterLastWrite());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kSavePrompt);
}

// The close comes while the send runs (its waits let the loop run): the window goes once it ends.
TEST_F(ClosingEndToEnd, AWindowClosedWhileTheSendRunsWaitsForIt) {
  StartOnLine();
  window->show();
  AnswerBoxes();
  CloseOnceASendRuns();
  ConfirmChange();

  ASSERT_TRUE(WaitUntil([&] { return closeAsked && !window->isVisible(); }));
  EXPECT_TRUE(EcuHolds({{5, 321}}));
  EXPECT_TRUE(ReadBackAfterLastWrite());
  ASSERT_EQ(boxes.size(), 1u) << "asked once";
  EXPECT_EQ(boxes[0].text, kSavePrompt);
}

// The close waits for the running send, which then fails: the user hears of it before the window
// goes, as of a change still due at the close.
TEST_F(ClosingEndToEnd, ASendTheCloseWaitedForIsToldWhenTheEcuDoesNotTakeTheBlock) {
  CloseWhileTheSendRunsAndFails(SendFailure::EcuKeepsItsBlock);
}

TEST_F(ClosingEndToEnd, ASendTheCloseWaitedForIsToldWhenTheLinkDropsDuringIt) {
  CloseWhileTheSendRunsAndFails(SendFailure::LinkDrops);
}

// The send fails while the save question is open: the close counts it from the moment it began.
TEST_F(ClosingEndToEnd, ASendThatFailsWhileTheSaveQuestionIsOpenIsToldWhenTheEcuDoesNotTakeTheBlock) {
  CloseAtOnceWhileTheSendFailsDuringThePrompt(SendFailure::EcuKeepsItsBlock);
}

TEST_F(ClosingEndToEnd, ASendThatFailsWhileTheSaveQuestionIsOpenIsToldWhenTheLinkDropsDuringIt) {
  CloseAtOnceWhileTheSendFailsDuringThePrompt(SendFailure::LinkDrops);
}

// A change the locked ECU refused stays due: closing tries it once more and tells the user.
TEST_F(ClosingEndToEnd, AChangeALockedEcuRefusedIsToldBeforeTheWindowCloses) {
  ecu.setLocked(true);
  StartOnLine();
  window->show();
  AnswerBoxes();
  ConfirmChange();
  ASSERT_TRUE(WaitUntil([&] { return boxes.size() == 1; }));
  EXPECT_EQ(boxes[0].text, kLockedConfigurationText);
  PumpFor(200ms);

  EXPECT_TRUE(window->close());
  EXPECT_EQ(device.count(usb::kRequestWriteCnf), 0);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[1].text, kSavePrompt);
  EXPECT_EQ(boxes[2].text, kSendFailedText);
  EXPECT_TRUE(boxes[2].windowShown) << "told before the window closed";
}

TEST_F(ClosingEndToEnd, AChangeThatCannotBeSentIsToldBeforeTheWindowCloses) {
  StartOnLine();
  window->show();
  AnswerBoxes();
  device.setIgnoreWrites(true);  // the ECU keeps its block whatever it is sent
  ConfirmChange();

  EXPECT_TRUE(window->close());
  EXPECT_FALSE(EcuHolds({{5, 321}}));
  EXPECT_GE(device.count(usb::kRequestWriteCnf), 2) << "it was tried";
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, kSavePrompt);
  EXPECT_EQ(boxes[1].text, kSendFailedText);
  EXPECT_TRUE(boxes[1].windowShown) << "told before the window closed";
  EXPECT_FALSE(window->isVisible());
}

// An ECU that answers but never takes the block, with a page open (whose re-read comes on its ticks):
// the change is tried a few times at a bounded pace and then no more until the user acts; from the
// first failure on the status bar says so without a flicker, and the close names it.
TEST_F(ClosingEndToEnd, AChangeTheEcuNeverTakesIsTriedAFewTimesAndToldSteadily) {
  StartOnLine();
  window->show();
  window->ShowWindow("FConfiguracion");
  AnswerBoxes();
  device.setIgnoreWrites(true);
  device.clearLog();
  std::string shown;
  int changesAfterTheFailure = 0;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    const std::string now = window->StatusPanelText(StatusPanel::StatusComm);
    if (shown == kSendFailedText && now != shown) ++changesAfterTheFailure;
    if (shown != kSendFailedText) shown = now;
  });
  sampler.start(1);
  ConfirmChange();

  const auto writes = [this] { return device.count(usb::kRequestWriteCnf); };
  const int tries = 1 + kGaveUpRetries;
  ASSERT_TRUE(
      WaitUntil([&] { return writes() >= tries * kSendAttempts && !Session().SendInProgress(); }, 120s))
      << "writes: " << writes();
  PumpFor(plat::Ms(3 * kGaveUpRetryPauseTicks * kMainTimerIntervalMs));  // past the pause, more than once
  EXPECT_EQ(writes(), tries * kSendAttempts) << "a few tries, then nothing more";
  sampler.stop();
  EXPECT_EQ(shown, kSendFailedText);
  EXPECT_EQ(changesAfterTheFailure, 0) << "the status bar flickered";
  EXPECT_EQ(window->StatusPanelText(StatusPanel::StatusComm), kSendFailedText);
  Picture("main-window-change-not-taken.png");

  EXPECT_TRUE(window->close());
  EXPECT_EQ(writes(), (tries + 1) * kSendAttempts) << "the close tries it once more";
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, kSavePrompt);
  EXPECT_EQ(boxes[1].text, kSendFailedText);
  EXPECT_TRUE(boxes[1].windowShown) << "told before the window closed";
}

// The program's loop ends with its main window, whatever other windows are open, and they go with
// it: the read-out windows a user opens by key (Esc does not close them), then every other window.
TEST_F(ClosingEndToEnd, ClosingTheMainWindowEndsTheProgramAndEveryWindowGoesWithIt) {
  StartOnLine();
  window->show();
  Press(window.get(), Qt::Key_F9);
  Press(window.get(), Qt::Key_F3);
  Press(window.get(), Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
  for (const char* name : {"FDiagnosis", "FOsciloscopio", "FAngulos"})
    ASSERT_TRUE(window->Window(name)->isVisible()) << name << " opened by its key";
  const std::vector<WindowRow> rows = ProgramTable().windows;
  for (const WindowRow& row : rows) window->ShowWindow(row.name);
  PumpFor(200ms);

  QTimer::singleShot(0, window.get(), [this] {
    window->Session.MarkSaved();  // no save prompt
    window->close();
  });
  EXPECT_TRUE(LoopEnds()) << "the loop ran on after the main window had closed";
  EXPECT_FALSE(window->isVisible());
  for (const WindowRow& row : rows)
    if (const QWidget* other = window->Window(row.name)) {
      EXPECT_FALSE(other->isVisible()) << row.name << " stayed on the screen";
    }
}
