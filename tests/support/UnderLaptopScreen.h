#pragma once
// Runs a test on the screen of a small laptop, 1366 x 768 less the desktop's panel (the offscreen
// platform given a screen of that size), scaled as the desktop's display settings scale it
// (QT_SCALE_FACTOR). Both are read once, when the application starts. The test calls
// EnterLaptopScreen(factor) first: in the normal test process that starts this test executable
// again, filtered to the one test, on that screen, waits for it and reports its result, and returns
// false so that the body ends; in the started process it returns true and the body runs.
// EnterScreens does the same on other screens: a larger one, or several side by side.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QStringList>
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

// A screen of the desktop: its name, and where it lies in the desktop, less the desktop's panel.
struct TestScreen {
  const char* name;
  int x, y, width, height;
};

// As EnterLaptopScreen, on the screens given (the first of them, by name, is the primary one).
inline bool EnterScreens(double factor, const std::vector<TestScreen>& screens,
                         std::chrono::seconds limit = std::chrono::seconds(600)) {
  if (std::getenv("MERVANE_LAPTOP_CHILD")) {
    const double scale = qGuiApp->devicePixelRatio();
    if (std::abs(scale - factor) < 0.001) return true;
    ADD_FAILURE() << "started at the scale " << factor << ", but windows are scaled by " << scale;
    return false;
  }
  QTemporaryDir folder;
  const QString description = folder.filePath("screens.json");
  QFile file(description);
  if (!folder.isValid() || !file.open(QIODevice::WriteOnly)) {
    ADD_FAILURE() << "cannot write the screens' description";
    return false;
  }
  QStringList entries;
  for (const TestScreen& screen : screens)
    entries << QStringLiteral(R"({"name": "%1", "x": %2, "y": %3, "width": %4, "height": %5})")
                   .arg(QString::fromUtf8(screen.name))
                   .arg(screen.x)
                   .arg(screen.y)
                   .arg(screen.width)
                   .arg(screen.height);
  file.write(QStringLiteral(R"({"screens": [%1]})").arg(entries.join(", ")).toUtf8());
  file.close();
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const std::string platform = ("offscreen:configfile=" + description).toStdString();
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
  ExpectChildTestPasses(child, limit, "on its screens at the scale " + scale);
  return false;
}

inline bool EnterLaptopScreen(double factor, std::chrono::seconds limit = std::chrono::seconds(600)) {
  return EnterScreens(
      factor, {{"Laptop", 0, 0, kLaptopScreenWidth, kLaptopScreenHeight - kLaptopDesktopPanel}}, limit);
}
