// A test whose checks run inside a dialog's modal loop fails when a check fails, with its message,
// instead of hanging until the test runner kills it. The failing test runs as a copy of this program
// of its own, so that its failure is its own.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDialog>
#include <QMessageBox>
#include <chrono>
#include <string>

#include "support/ModalSteps.h"
#include "support/WaitUntil.h"

// Run only as the copy below starts them: each must fail, and end.
TEST(ModalStepsCopy, DISABLED_AWaitThatFailsInsideADialog) {
  QDialog dialog;
  StepsInModalLoop(&dialog, [&] {
    ASSERT_TRUE(WaitUntil([] { return false; }, 200ms)) << "the awaited window never came";
    dialog.accept();
  });
  dialog.exec();
}

TEST(ModalStepsCopy, DISABLED_ADialogItsStepsLeftOpen) {
  QDialog dialog;
  dialog.setObjectName("LeftOpen");
  StepsInModalLoop(
      &dialog, [] {}, 300ms);
  dialog.exec();
  // A message box the program shows on its way out is closed as well.
  QMessageBox::warning(nullptr, "Mervane", "after the failure");
}

TEST(ModalSteps, AFailedStepClosesTheModalLoopAndFailsWithItsMessage) {
  struct Case {
    const char* test;
    const char* message;
  };
  const Case cases[] = {
      {"AWaitThatFailsInsideADialog", "the awaited window never came"},
      {"ADialogItsStepsLeftOpen", "LeftOpen was still open 300 ms after the steps taken in it"},
  };
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.test);
    // `timeout` stands for the test runner's limit: a copy that hangs is killed, with status 124.
    const std::string command = std::string("timeout 60 '") + self +
                                "' --gtest_also_run_disabled_tests --gtest_filter=ModalStepsCopy.DISABLED_" +
                                c.test + " 2>&1";
    FILE* copy = popen(command.c_str(), "r");
    ASSERT_TRUE(copy);
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, copy)) > 0;) output.append(buffer, n);
    const int status = pclose(copy);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_NE(WEXITSTATUS(status), 124) << "the copy hung in the modal loop:\n" << output;
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
  }
}
