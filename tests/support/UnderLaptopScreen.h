#pragma once
// Runs a test on the screen of a small laptop, 1366 x 768 less the desktop's panel (the offscreen
// platform given a screen of that size), scaled as the desktop's display settings scale it
// (QT_SCALE_FACTOR). Both are read once, when the application starts. The test calls
// EnterLaptopScreen(factor) first: in the normal test process that starts this test executable
// again, filtered to the one test, on that screen, waits for it and reports its result, and returns
// false so that the body ends; in the started process it returns true and the body runs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/ChildTest.h"

inline constexpr int kLaptopScreenWidth = 1366;
inline constexpr int kLaptopScreenHeight = 768;
inline constexpr int kLaptopDesktopPanel = 36;

inline bool EnterLaptopScreen(double factor, std::chrono::seconds limit = std::chrono::seconds(600)) {
  if (std::getenv("MERVANE_LAPTOP_CHILD")) {
    const double scale = qGuiApp->devicePixelRatio();
    if (std::abs(scale - factor) < 0.001) return true;
    ADD_FAILURE() << "started at the scale " << factor << ", but windows are scaled by " << scale;
    return false;
  }
  QTemporaryDir folder;
  const QString screens = folder.filePath("laptop.json");
  QFile file(screens);
  if (!folder.isValid() || !file.open(QIODevice::WriteOnly)) {
    ADD_FAILURE() << "cannot write the screen's description";
    return false;
  }
  file.write(QStringLiteral(R"({"screens": [{"name": "Laptop", "x": 0, "y": 0, "width": %1, "height": %2}]})")
                 .arg(kLaptopScreenWidth)
                 .arg(kLaptopScreenHeight - kLaptopDesktopPanel)
                 .toUtf8());
  file.close();
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const std::string platform = ("offscreen:configfile=" + screens).toStdString();
  const std::string scale = QString::number(factor).toStdString();

  const pid_t child = fork();
  if (child == 0) {
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    setenv("QT_SCALE_FACTOR", scale.c_str(), 1);
    setenv("MERVANE_LAPTOP_CHILD", "1", 1);
    std::string exe(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    if (length <= 0) _exit(127);
    exe.resize(static_cast<std::size_t>(length));
    std::vector<char*> args{exe.data(), const_cast<char*>(filter.c_str()), nullptr};
    execv(exe.c_str(), args.data());
    _exit(127);
  }
  ExpectChildTestPasses(child, limit, "on a laptop's screen at the scale " + scale);
  return false;
}
