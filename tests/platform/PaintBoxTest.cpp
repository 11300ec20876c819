// The control host: drawing persists on the surface, the paint event only copies it and calls
// Paint when a full repaint is due.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <vector>

#include "platform/qt/PaintBox.h"

using namespace plat;

namespace {

class CountingBox : public TPaintBox {
 public:
  using TPaintBox::TPaintBox;
  int paints = 0;
  void Paint() override {
    ++paints;
    TCanvas& c = Canvas();
    c.Brush().SetColor(Color());
    c.Pen().SetColor(clBlack);
    c.Rectangle(0, 0, Width(), Height());
    Invalidate();  // asking again while painting must not start a loop
  }
};

// Records the part of the widget each paint event repaints.
class RegionBox : public TPaintBox {
 public:
  using TPaintBox::TPaintBox;
  std::vector<QRegion> painted;

 protected:
  void paintEvent(QPaintEvent* event) override {
    painted.push_back(event->region());
    TPaintBox::paintEvent(event);
  }
};

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace

TEST(PaintBox, PaintsOnShowAndAfterInvalidateOnlyAndKeepsWhatWasDrawn) {
  QWidget window;
  window.resize(200, 100);
  auto* box = new CountingBox(&window);
  box->SetWidth(40);
  box->SetHeight(20);
  box->SetColor(clYellow);
  window.show();
  settle();
  ASSERT_EQ(box->paints, 1);
  EXPECT_EQ(window.grab().toImage().pixelColor(20, 10), QColor(255, 255, 0));

  // Drawing outside the paint event reaches the screen without a full repaint.
  box->Canvas().SetPixel(20, 10, clRed);
  box->update();
  settle();
  EXPECT_EQ(box->paints, 1);
  EXPECT_EQ(box->grab().toImage().pixelColor(20, 10), QColor(255, 0, 0));

  box->Invalidate();
  box->Invalidate();
  settle();
  EXPECT_EQ(box->paints, 2);
  EXPECT_EQ(box->Surface().pixelColor(20, 10), QColor(255, 255, 0));

  // A new size gives a new surface and a full repaint.
  box->SetWidth(60);
  settle();
  EXPECT_EQ(box->paints, 3);
  EXPECT_EQ(box->Surface().width(), 60);
  EXPECT_EQ(box->Canvas().GetPixel(59, 19), clBlack);
}

TEST(PaintBox, DrawingOutsideThePaintEventRepaintsOnlyWhatItDrew) {
  QWidget window;
  window.resize(300, 200);
  auto* box = new RegionBox(&window);
  box->setGeometry(10, 10, 200, 120);
  window.show();
  settle();
  box->painted.clear();

  TCanvas& canvas = box->Canvas();
  canvas.Pen().SetStyle(TPenStyle::psClear);
  canvas.Brush().SetColor(clRed);
  canvas.FillRect({20, 30, 40, 45});
  canvas.FillRect({25, 35, 30, 40});  // inside what is scheduled already
  settle();
  ASSERT_EQ(box->painted.size(), 1u);
  EXPECT_EQ(box->painted[0].boundingRect(), QRect(20, 30, 20, 15));
  EXPECT_EQ(window.grab().toImage().pixelColor(10 + 39, 10 + 44), QColor(255, 0, 0));
  box->painted.clear();  // grabbing painted it too

  // A second drawing in another corner widens what the next paint copies.
  canvas.FillRect({150, 100, 160, 110});
  canvas.FillRect({0, 0, 5, 5});
  settle();
  ASSERT_EQ(box->painted.size(), 1u);
  EXPECT_TRUE(box->painted[0].contains(QRect(150, 100, 10, 10)));
  EXPECT_TRUE(box->painted[0].contains(QRect(0, 0, 5, 5)));
  EXPECT_FALSE(box->painted[0].contains(QPoint(180, 20)));

  // A full repaint still covers the whole control.
  box->Invalidate();
  settle();
  ASSERT_EQ(box->painted.size(), 2u);
  EXPECT_EQ(box->painted[1].boundingRect(), box->rect());
}

TEST(PaintBox, HoldsItsOwnFlagsBeforeAnyWindowShowsIt) {
  TPaintBox box;
  EXPECT_TRUE(box.Visible());
  EXPECT_TRUE(box.Enabled());
  EXPECT_EQ(box.Color(), clWhite);
  box.SetVisible(true);
  EXPECT_FALSE(box.isVisible());  // no stray top-level window
  box.SetEnabled(false);
  EXPECT_FALSE(box.Enabled());
  int before = box.InvalidateCount();
  box.Font().SetSize(12);
  box.SetColor(clRed);
  box.SetColor(clRed);
  EXPECT_EQ(box.InvalidateCount(), before + 2);
  // Drawing before the control has a size does nothing and does not fail.
  box.resize(0, 0);
  box.Canvas().Rectangle(0, 0, 10, 10);
  EXPECT_TRUE(box.Surface().isNull());
}
