// Windows open centred on the screen's working area, once: a window the user moved stays where it
// was put when it is shown again.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/qt/WindowPlacement.h"

using namespace plat;

namespace {

QPoint ScreenCentre() {
  return QGuiApplication::primaryScreen()->availableGeometry().center();
}

TEST(WindowPlacement, FirstShowCentresAfterFittingAndThenKeepsTheUsersPlace) {
  ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
  QWidget window;
  window.resize(100, 60);
  FirstShowCentring centring;
  int fits = 0;
  centring.Apply(window, [&] {
    ++fits;
    window.resize(240, 120);  // the centring uses the fitted size
  });
  EXPECT_EQ(fits, 1);
  EXPECT_EQ(window.geometry().center(), ScreenCentre());

  window.move(7, 9);  // the user moves it
  centring.Apply(window, [&] { ++fits; });
  EXPECT_EQ(fits, 1);
  EXPECT_EQ(window.pos(), QPoint(7, 9));
}

TEST(WindowPlacement, CentreOnScreenCentresEveryTime) {
  QWidget window;
  window.resize(80, 50);
  window.move(3, 4);
  CentreOnScreen(window);
  EXPECT_EQ(window.geometry().center(), ScreenCentre());
}

}  // namespace
