// Windows open centred on the screen's working area, wholly inside it with their frame, and are
// placed again whenever they take a new size: a window the user moved stays where it was put, as far
// as it lies wholly on the screen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/qt/WindowPlacement.h"

using namespace plat;

namespace {

QRect Area() {
  return QGuiApplication::primaryScreen()->availableGeometry();
}

// The window with room above it for a title bar and around it for a frame, wholly in the area.
void ExpectWhollyOnScreen(const QWidget& window) {
  const QRect area = Area();
  const QRect client = window.geometry();
  EXPECT_GE(client.left(), area.left()) << "left " << client.left();
  EXPECT_GE(client.top(), area.top()) << "top " << client.top();
  EXPECT_LE(client.right(), area.right()) << "right " << client.right();
  EXPECT_LE(client.bottom(), area.bottom()) << "bottom " << client.bottom();
}

// Centred: as much room left as right (the frame's sides), a little more below than above (a title
// bar is drawn above the window).
void ExpectCentred(const QWidget& window) {
  const QRect area = Area();
  const QRect client = window.geometry();
  EXPECT_NEAR(client.left() - area.left(), area.right() - client.right(), 12) << client.x();
  EXPECT_NEAR(client.top() - area.top(), area.bottom() - client.bottom(), 50) << client.y();
  ExpectWhollyOnScreen(window);
}

TEST(WindowPlacement, TheFirstShowFitsAndCentresAndLaterShowsKeepTheUsersPlace) {
  ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
  QWidget window;
  window.resize(100, 60);
  WindowPlacement placement;
  int fits = 0;
  placement.Shown(window, [&] {
    ++fits;
    window.resize(240, 120);  // the centring uses the fitted size
  });
  EXPECT_EQ(fits, 1);
  EXPECT_EQ(window.size(), QSize(240, 120));
  ExpectCentred(window);

  window.move(7, 60);  // the user moves it
  placement.Shown(window, [&] { ++fits; });
  EXPECT_EQ(fits, 2);
  EXPECT_EQ(window.pos(), QPoint(7, 60));
}

TEST(WindowPlacement, AWindowThatGrowsIsPlacedAgainWhollyOnTheScreen) {
  const QRect area = Area();
  QWidget window;
  window.resize(area.width() / 2, area.height() / 2);
  WindowPlacement placement;
  placement.Shown(window);
  ExpectCentred(window);

  // Wider than the room right of where it was centred: centred again, as at a first show.
  window.resize(area.width() * 9 / 10, area.height() / 2);
  placement.Resized(window);
  ExpectCentred(window);

  // Moved by the user near the right edge, then grown: no further left than it takes.
  window.resize(area.width() / 2, area.height() / 2);
  window.move(area.right() - area.width() / 2 - 20, area.top() + 60);
  placement.Resized(window);
  const QPoint usersPlace = window.pos();
  window.resize(area.width() / 2 + 100, area.height() / 2);
  placement.Resized(window);
  ExpectWhollyOnScreen(window);
  EXPECT_EQ(window.pos().y(), usersPlace.y());
  EXPECT_GT(window.pos().x(), area.left() + area.width() / 4) << "moved further than needed";
  placement.Shown(window);
  EXPECT_EQ(window.pos().y(), usersPlace.y());
  ExpectWhollyOnScreen(window);
}

TEST(WindowPlacement, AWindowLargerThanTheScreenKeepsItsTopLeftCornerInSight) {
  const QRect area = Area();
  QWidget window;
  window.resize(area.size() + QSize(200, 200));
  CentreOnScreen(window);
  EXPECT_EQ(window.pos(), area.topLeft());
  window.move(area.topLeft() + QPoint(-50, -50));
  KeepOnScreen(window);
  EXPECT_EQ(window.pos(), area.topLeft());
}

TEST(WindowPlacement, SizeWithinScreenLeavesRoomForTheFrame) {
  const QRect area = Area();
  QWidget window;
  SizeWithinScreen(window, area.size() + QSize(100, 100));
  EXPECT_EQ(window.size(), LargestClientSize());
  EXPECT_LT(window.width(), area.width());
  EXPECT_LT(window.height(), area.height());
  SizeWithinScreen(window, QSize(120, 90));
  EXPECT_EQ(window.size(), QSize(120, 90));
  CentreOnScreen(window);
  ExpectCentred(window);
}

}  // namespace
