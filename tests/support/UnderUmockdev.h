#pragma once
// Runs a test under umockdev's preload library. The test calls EnterUmockdev() first: in the
// normal test process that starts this test executable again, filtered to the one test, with the
// preload library (after the AddressSanitizer runtime, when the build has one), waits for it and
// reports its result; there it returns false and the test body ends. In the started process it
// returns true and the body runs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/UmockdevDevice.h"
#include "support/ChildTest.h"

namespace simtest {

inline bool EnterUmockdev(std::chrono::seconds limit = std::chrono::seconds(120)) {
  if (sim::UmockdevDevice::RunningUnderUmockdev()) return true;
  if (std::getenv("MERVANE_UMOCKDEV_CHILD")) {
    ADD_FAILURE() << "started under umockdev, but its preload library is not active";
    return false;
  }
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const std::string preload = sim::UmockdevDevice::PreloadValue();

  const pid_t child = fork();
  if (child == 0) {
    setenv("LD_PRELOAD", preload.c_str(), 1);
    setenv("MERVANE_UMOCKDEV_CHILD", "1", 1);
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS",
           (std::string(asan ? asan : "detect_leaks=1") + ":verify_asan_link_order=0").c_str(), 1);
    char exe[] = "/proc/self/exe";
    std::vector<char*> args{exe, const_cast<char*>(filter.c_str()), nullptr};
    execv(exe, args.data());
    _exit(127);
  }
  ExpectChildTestPasses(child, limit, "under umockdev");
  return false;
}

}  // namespace simtest
