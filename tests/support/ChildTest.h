#pragma once
// Waits for a copy of the running test that a test started in a process of its own (under umockdev,
// on an X server of its own) and reports its result as the running test's.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

// `child` is the started process or -1; `where` says where the copy runs ("under umockdev").
inline void ExpectChildTestPasses(pid_t child, std::chrono::seconds limit, const std::string& where) {
  if (child < 0) {
    ADD_FAILURE() << "cannot start the test " << where;
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << "the test " << where << " did not finish within " << limit.count() << " s";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the test " << where << " failed (status " << status << "); its output is above";
}
