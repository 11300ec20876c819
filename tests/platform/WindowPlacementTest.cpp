// Windows open centred on the screen's working area, wholly inside it with their frame, and are
// placed again whenever they take a new size: a window the user moved stays where it was put, as far
// as it lies wholly on the screen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/qt/WindowPlacement.h"
#include "support/UnderLaptopScreen.h"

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
  EXPECT_EQ(window.size(), LargestClientSize(window));
  EXPECT_LT(window.width(), area.width());
  EXPECT_LT(window.height(), area.height());
  SizeWithinScreen(window, QSize(120, 90));
  EXPECT_EQ(window.size(), QSize(120, 90));
  CentreOnScreen(window);
  ExpectCentred(window);
}

// A desktop of a 1920 x 1080 monitor left of a 1366 x 768 laptop screen, the primary one, each less a
// desktop panel at its bottom.
const QList<QRect> kLaptopAndMonitor = {QRect(1920, 0, 1366, 732), QRect(0, 0, 1920, 1044)};

TEST(WindowPlacement, AWindowBelongsToTheScreenItsCentreLiesOn) {
  struct Case {
    QRect frame;
    QRect area;
  } const cases[] = {
      {{100, 100, 600, 400}, kLaptopAndMonitor[1]},   // wholly on the monitor
      {{2000, 100, 600, 400}, kLaptopAndMonitor[0]},  // wholly on the laptop
      {{1500, 100, 600, 400}, kLaptopAndMonitor[1]},  // across the edge, its centre on the monitor
      {{1800, 100, 600, 400}, kLaptopAndMonitor[0]},  // across the edge, its centre on the laptop
      {{1700, 700, 600, 400},
       kLaptopAndMonitor[1]},  // its centre under the laptop: most of it on the monitor
      {{5000, 5000, 600, 400}, kLaptopAndMonitor[0]},  // on no screen: the primary one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame.x());
    EXPECT_EQ(AreaHolding(kLaptopAndMonitor, c.frame), c.area);
  }
  EXPECT_TRUE(AreaHolding({}, QRect(0, 0, 10, 10)).isEmpty());
}

TEST(WindowPlacement, AWindowMovesNoFurtherThanItTakesToLieWhollyOnItsScreen) {
  const QRect monitor = kLaptopAndMonitor[1];
  EXPECT_EQ(MovedWithin(QRect(300, 200, 600, 400), monitor), QPoint(300, 200));
  EXPECT_EQ(MovedWithin(QRect(1500, 200, 600, 400), monitor), QPoint(1320, 200));
  EXPECT_EQ(MovedWithin(QRect(-40, 900, 600, 400), monitor), QPoint(0, 644));
  EXPECT_EQ(MovedWithin(QRect(500, 500, 2000, 1200), monitor), QPoint(0, 0));  // larger: top left in sight
  EXPECT_EQ(CentredIn(QSize(600, 400), kLaptopAndMonitor[0]), QPoint(1920 + 383, 166));
  EXPECT_EQ(CentredIn(QSize(1500, 800), kLaptopAndMonitor[0]), QPoint(1920, 0));
}

// A 1920 x 1080 monitor left of the laptop's 1366 x 768 screen, the primary one (each less a desktop
// panel): a window the user drags onto the monitor opens there again, where the user left it.
TEST(WindowPlacement, AWindowTheUserPutOnAnotherScreenOpensThereAgain) {
  if (!EnterScreens(1, {{"Laptop", 1920, 0, 1366, 732}, {"Monitor", 0, 0, 1920, 1044}})) return;
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  const QRect laptop = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(laptop.left(), 1920);
  QWidget window;
  window.resize(600, 400);
  WindowPlacement placement;
  placement.Shown(window);
  window.show();
  QGuiApplication::processEvents();
  EXPECT_TRUE(laptop.contains(window.frameGeometry())) << window.x() << "," << window.y();

  // Dragged onto the monitor, closed, opened again.
  window.move(300, 200);
  window.hide();
  placement.Shown(window);
  window.show();
  QGuiApplication::processEvents();
  EXPECT_EQ(window.pos(), QPoint(300, 200));
  // Grown there by the program: it stays on the monitor, wholly, as far as the monitor has room.
  window.move(1500, 200);
  window.resize(700, 400);
  placement.Resized(window);
  EXPECT_EQ(window.pos().y(), 200);
  EXPECT_LE(window.frameGeometry().right(), 1919);
  EXPECT_GE(window.x(), 1000);
  // Sized there, the window has the monitor's room.
  EXPECT_EQ(LargestClientSize(window), QSize(1920, 1044).shrunkBy(FrameOf(window)));

  // With the main window moved to the monitor, a window opens there the first time.
  QWidget main;
  main.resize(400, 300);
  main.move(2200, 100);
  main.show();
  SetMainWindow(&main);
  QWidget fresh;
  fresh.resize(500, 300);
  WindowPlacement freshPlacement;
  freshPlacement.Shown(fresh);
  EXPECT_TRUE(laptop.contains(QRect(fresh.pos(), fresh.frameSize()))) << fresh.x() << "," << fresh.y();
  main.move(200, 100);
  QGuiApplication::processEvents();
  QWidget another;
  another.resize(500, 300);
  WindowPlacement anotherPlacement;
  int fits = 0;
  anotherPlacement.Shown(another, [&] {
    ++fits;
    // It takes its size on the screen it opens on.
    EXPECT_EQ(LargestClientSize(another), QSize(1920, 1044).shrunkBy(FrameOf(another)));
  });
  EXPECT_EQ(fits, 1);
  EXPECT_EQ(another.pos(), CentredIn(another.size().grownBy(FrameOf(another)), QRect(0, 0, 1920, 1044)));
  SetMainWindow(nullptr);
}

}  // namespace
