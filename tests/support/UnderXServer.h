#pragma once
// Runs a test on an X server of its own (Xvfb, through xvfb-run), for behaviour that only the window
// system's own event order shows: the offscreen platform tells every window of each pointer move,
// an X server under a pointer grab does not. The test calls EnterXServer() first: in the normal test
// process that starts this test executable again, filtered to the one test, on a new X server with
// the xcb platform, waits for it and reports its result; there it returns false and the test body
// ends. In the started process it returns true and the body runs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QStandardPaths>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/ChildTest.h"

inline bool EnterXServer(std::chrono::seconds limit = std::chrono::seconds(120)) {
  if (QGuiApplication::platformName() == "xcb") return true;
  if (std::getenv("MERVANE_X_CHILD")) {
    ADD_FAILURE() << "started on an X server, but the platform is "
                  << QGuiApplication::platformName().toStdString();
    return false;
  }
  const std::string xvfbRun = QStandardPaths::findExecutable("xvfb-run").toStdString();
  if (xvfbRun.empty()) {
    ADD_FAILURE() << "xvfb-run is missing (scripts/deps installs it)";
    return false;
  }
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();

  const pid_t child = fork();
  if (child == 0) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("MERVANE_X_CHILD", "1", 1);
    // The desktop's D-Bus connection, which the xcb platform opens, keeps memory to the end.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
    std::string exe(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    if (length <= 0) _exit(127);
    exe.resize(static_cast<std::size_t>(length));
    std::vector<char*> args{const_cast<char*>(xvfbRun.c_str()),
                            const_cast<char*>("-a"),
                            const_cast<char*>("-s"),
                            const_cast<char*>("-screen 0 1280x1024x24"),
                            exe.data(),
                            const_cast<char*>(filter.c_str()),
                            nullptr};
    execv(xvfbRun.c_str(), args.data());
    _exit(127);
  }
  ExpectChildTestPasses(child, limit, "on its X server");
  return false;
}
