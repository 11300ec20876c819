// The canvas drawing rules on a real image, and the recording canvas.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/qt/GraphicsCanvas.h"
#include "platform/qt/RecordingCanvas.h"

using namespace plat;

namespace {

constexpr TColor kPaper = RGBColor(255, 0, 255);  // what the tests start from

struct Sheet {
  TBitmap bitmap;
  TCanvas& canvas;
  explicit Sheet(int width = 100, int height = 40) : canvas(bitmap.Canvas()) {
    bitmap.SetSize(width, height);
    canvas.Brush().SetColor(kPaper);
    canvas.Pen().SetStyle(TPenStyle::psClear);
    canvas.FillRect({0, 0, width, height});
    canvas.Pen().SetStyle(TPenStyle::psSolid);
  }
  TColor at(int x, int y) { return canvas.GetPixel(x, y); }
};

}  // namespace

TEST(ImageCanvas, ShapesLeaveOutTheirRightAndBottomEdges) {
  Sheet sheet;
  TCanvas& c = sheet.canvas;
  c.Pen().SetColor(RGBColor(0x47, 0x76, 0xA5));
  c.Brush().SetColor(clWhite);
  c.Rectangle(0, 0, 81, 16);
  EXPECT_EQ(sheet.at(0, 0), RGBColor(0x47, 0x76, 0xA5));
  EXPECT_EQ(sheet.at(80, 15), RGBColor(0x47, 0x76, 0xA5));
  EXPECT_EQ(sheet.at(40, 8), clWhite);
  EXPECT_EQ(sheet.at(81, 8), kPaper);
  EXPECT_EQ(sheet.at(40, 16), kPaper);

  // Without an outline the brush fills the whole box, still without the right and bottom edges.
  c.Pen().SetStyle(TPenStyle::psClear);
  c.Brush().SetColor(clBtnFace);  // system colours resolve when drawn
  c.Rectangle(90, 20, 95, 25);
  EXPECT_EQ(sheet.at(90, 20), RGBColor(240, 240, 240));
  EXPECT_EQ(sheet.at(94, 24), RGBColor(240, 240, 240));
  EXPECT_EQ(sheet.at(95, 24), kPaper);
  EXPECT_EQ(sheet.at(94, 25), kPaper);

  // A clear brush leaves the inside alone.
  c.Pen().SetStyle(TPenStyle::psSolid);
  c.Pen().SetColor(clRed);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.Rectangle(0, 20, 10, 30);
  EXPECT_EQ(sheet.at(0, 20), clRed);
  EXPECT_EQ(sheet.at(9, 29), clRed);
  EXPECT_EQ(sheet.at(5, 25), kPaper);

  // FillRect: brush only, same edges; a clear brush fills nothing.
  c.FillRect({20, 20, 30, 30});
  EXPECT_EQ(sheet.at(25, 25), kPaper);
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(clBlue);
  c.FillRect({20, 20, 30, 30});
  EXPECT_EQ(sheet.at(20, 20), clBlue);
  EXPECT_EQ(sheet.at(29, 29), clBlue);
  EXPECT_EQ(sheet.at(30, 29), kPaper);
  EXPECT_EQ(sheet.at(29, 30), kPaper);
}

TEST(ImageCanvas, RoundedAndEllipticShapesStayInsideTheirBox) {
  Sheet sheet;
  TCanvas& c = sheet.canvas;
  c.Pen().SetColor(clRed);
  c.Brush().SetColor(clBlue);
  c.RoundRect(0, 0, 30, 20, 10, 10);
  EXPECT_EQ(sheet.at(0, 0), kPaper);  // the corner is cut off
  EXPECT_EQ(sheet.at(15, 0), clRed);
  EXPECT_EQ(sheet.at(15, 19), clRed);
  EXPECT_EQ(sheet.at(29, 10), clRed);
  EXPECT_EQ(sheet.at(30, 10), kPaper);
  EXPECT_EQ(sheet.at(15, 10), clBlue);

  c.RoundRect(40, 0, 50, 10, 0, 0);  // no corner: a plain rectangle
  EXPECT_EQ(sheet.at(40, 0), clRed);

  c.Ellipse(60, 0, 80, 20);
  EXPECT_EQ(sheet.at(60, 0), kPaper);
  EXPECT_EQ(sheet.at(70, 10), clBlue);
  EXPECT_EQ(sheet.at(70, 0), clRed);
  EXPECT_EQ(sheet.at(70, 20), kPaper);
}

TEST(ImageCanvas, LinesLeaveOutTheirEndPixelAndMoveThePen) {
  Sheet sheet;
  TCanvas& c = sheet.canvas;
  c.Pen().SetColor(clRed);
  c.MoveTo(10, 5);
  c.LineTo(20, 5);
  EXPECT_EQ(sheet.at(10, 5), clRed);
  EXPECT_EQ(sheet.at(19, 5), clRed);
  EXPECT_EQ(sheet.at(20, 5), kPaper);
  EXPECT_EQ(c.PenPos(), (TPoint{20, 5}));
  c.LineTo(20, 5);  // length zero: nothing
  EXPECT_EQ(sheet.at(20, 5), kPaper);
  c.LineTo(20, 10);  // continues from the pen position
  EXPECT_EQ(sheet.at(20, 5), clRed);
  EXPECT_EQ(sheet.at(20, 9), clRed);
  EXPECT_EQ(sheet.at(20, 10), kPaper);

  const TPoint points[] = {{30, 5}, {40, 5}, {40, 15}};
  c.Polyline(points);
  EXPECT_EQ(sheet.at(35, 5), clRed);
  EXPECT_EQ(sheet.at(40, 14), clRed);
  EXPECT_EQ(sheet.at(40, 15), kPaper);
  EXPECT_EQ(c.PenPos(), (TPoint{20, 10}));

  // Dotted thin pen: three on, three off.
  c.Pen().SetStyle(TPenStyle::psDot);
  c.MoveTo(50, 5);
  c.LineTo(80, 5);
  EXPECT_EQ(sheet.at(50, 5), clRed);
  EXPECT_EQ(sheet.at(52, 5), clRed);
  EXPECT_EQ(sheet.at(53, 5), kPaper);
  EXPECT_EQ(sheet.at(56, 5), clRed);

  // A wide pen is solid whatever its style, and a clear pen draws nothing but still moves.
  c.Pen().SetWidth(3);
  c.MoveTo(50, 20);
  c.LineTo(80, 20);
  for (int x = 52; x < 78; ++x) ASSERT_EQ(sheet.at(x, 20), clRed) << x;
  EXPECT_EQ(sheet.at(60, 21), clRed);
  c.Pen().SetStyle(TPenStyle::psClear);
  c.MoveTo(50, 30);
  c.LineTo(80, 30);
  EXPECT_EQ(sheet.at(60, 30), kPaper);
  EXPECT_EQ(c.PenPos(), (TPoint{80, 30}));
}

TEST(ImageCanvas, TextIsPlacedByItsTopLeftCornerOnAnOptionalBox) {
  Sheet sheet(200, 60);
  TCanvas& c = sheet.canvas;
  c.Font().SetName("DejaVu Sans");
  c.Font().SetSize(12);
  c.Font().SetColor(clBlack);
  int width = c.TextWidth("8888");
  int height = c.TextHeight("8888");
  ASSERT_GT(width, 8);
  ASSERT_GT(height, 8);

  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.TextOut(20, 10, "8888");
  EXPECT_EQ(c.PenPos(), (TPoint{20 + width, 10}));
  int inked = 0, strayed = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (sheet.at(x, y) == kPaper) continue;
      bool inside = x >= 20 && x < 20 + width && y >= 10 && y < 10 + height;
      (inside ? inked : strayed)++;
    }
  }
  EXPECT_GT(inked, 20);
  EXPECT_EQ(strayed, 0);

  // With a solid brush the text stands on a box of the brush colour.
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(clYellow);
  c.TextOut(120, 10, " ");
  int spaceWidth = c.TextWidth(" ");
  EXPECT_EQ(sheet.at(120, 10), clYellow);
  EXPECT_EQ(sheet.at(120 + spaceWidth - 1, 10 + height - 1), clYellow);
  EXPECT_EQ(sheet.at(120 + spaceWidth, 10), kPaper);

  // The size is in points at the canvas resolution.
  QtImageCanvas printer(nullptr, 600);
  printer.Font().Assign(&c.Font());
  EXPECT_EQ(printer.Font().PixelsPerInch(), 600);
  EXPECT_GT(printer.TextHeight("8"), 5 * height);
}

TEST(ImageCanvas, CopiesPixelsAndSharesThemWithOutsideDrawing) {
  Sheet source(20, 20);
  source.canvas.Pen().SetColor(clRed);
  source.canvas.Brush().SetColor(clBlue);
  source.canvas.Rectangle(0, 0, 20, 20);

  Sheet target(50, 50);
  target.canvas.CopyRect({10, 10, 30, 30}, source.canvas, {0, 0, 20, 20});
  EXPECT_EQ(target.at(10, 10), clRed);
  EXPECT_EQ(target.at(20, 20), clBlue);
  EXPECT_EQ(target.at(29, 29), clRed);
  EXPECT_EQ(target.at(30, 30), kPaper);
  EXPECT_EQ(target.at(9, 9), kPaper);

  // Drawing straight into the image (as the smooth series do) between two canvas drawings: all
  // three end up in the pixels.
  target.canvas.Pen().SetColor(clLime);
  target.canvas.MoveTo(0, 40);
  target.canvas.LineTo(10, 40);
  QImage* image = target.canvas.Image();
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
  auto* row = reinterpret_cast<std::uint32_t*>(image->scanLine(45));
  row[5] = 0xFF00FF00u;  // opaque green in the premultiplied ARGB layout
  target.canvas.MoveTo(0, 48);
  target.canvas.LineTo(10, 48);
  EXPECT_EQ(target.at(5, 40), clLime);
  EXPECT_EQ(target.at(5, 45), clLime);
  EXPECT_EQ(target.at(5, 48), clLime);

  // Copying a canvas onto itself reads the pixels as they were before the copy.
  target.canvas.CopyRect({11, 10, 31, 30}, target.canvas, {10, 10, 30, 30});
  EXPECT_EQ(target.at(11, 10), clRed);
  EXPECT_EQ(target.at(12, 12), clBlue);

  target.canvas.SetPixel(49, 49, clYellow);
  EXPECT_EQ(target.at(49, 49), clYellow);
  EXPECT_EQ(target.at(50, 49), kNoPixel);
  EXPECT_EQ(target.at(-1, 0), kNoPixel);
}

// A copy of all of an image of the same size (an instrument's face on each repaint) takes its
// pixels as they are, translucent ones too, over what was drawn before; drawing goes on after it.
TEST(ImageCanvas, AWholeImageCopyTakesThePixelsAsTheyAre) {
  Sheet source(20, 20);
  source.canvas.Pen().SetColor(clRed);
  source.canvas.Brush().SetColor(clBlue);
  source.canvas.Rectangle(2, 2, 18, 18);
  QImage* pixels = source.canvas.Image();
  ASSERT_NE(pixels, nullptr);
  reinterpret_cast<std::uint32_t*>(pixels->scanLine(1))[1] = 0x80400000u;  // half-transparent red

  Sheet target(20, 20);
  target.canvas.Pen().SetColor(clLime);
  target.canvas.MoveTo(0, 10);
  target.canvas.LineTo(20, 10);  // a drawing in progress
  target.canvas.CopyRect({0, 0, 20, 20}, source.canvas, {0, 0, 20, 20});
  EXPECT_EQ(*target.canvas.Image(), *source.canvas.Image());
  target.canvas.MoveTo(0, 12);
  target.canvas.LineTo(20, 12);
  EXPECT_EQ(target.at(10, 12), clLime);
  EXPECT_EQ(target.at(10, 10), clBlue);
  EXPECT_EQ(source.at(10, 12), clBlue);

  // A part of it at the same place takes exactly those pixels and leaves the rest as it was.
  Sheet part(20, 20);
  const QImage before = part.bitmap.Image().copy();
  part.canvas.CopyRect({1, 1, 6, 4}, source.canvas, {1, 1, 6, 4});
  const QImage& copied = *part.canvas.Image();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 1 && x < 6 && y >= 1 && y < 4;
      EXPECT_EQ(copied.pixel(x, y), (inside ? source.bitmap.Image() : before).pixel(x, y)) << x << "," << y;
    }
}

TEST(ImageCanvas, AnEmptyImageTakesEveryCallAndDrawsNothing) {
  TBitmap bitmap;
  TCanvas& c = bitmap.Canvas();
  c.Rectangle(0, 0, 10, 10);
  c.TextOut(0, 0, "x");
  c.MoveTo(0, 0);
  c.LineTo(5, 5);
  c.FillRect({0, 0, 3, 3});
  c.SetPixel(0, 0, clRed);
  EXPECT_EQ(c.GetPixel(0, 0), kNoPixel);
  EXPECT_EQ(c.Image(), nullptr);
  EXPECT_EQ(c.PenPos(), (TPoint{5, 5}));
  bitmap.SetSize(-3, 10);
  EXPECT_TRUE(bitmap.Image().isNull());

  bitmap.SetSize(4, 3);
  EXPECT_EQ(bitmap.Width(), 4);
  EXPECT_EQ(bitmap.Image().pixel(3, 2), 0u);  // a new image is transparent
}

TEST(ImageCanvas, TellsTheOwnerABoxHoldingEveryPixelEachDrawingChanged) {
  // The owner copies only the reported box to the screen: a pixel drawn outside it would stay
  // stale there. Wide pens, round ends, rounded shapes and italic glyphs reach furthest.
  struct Case {
    const char* name;
    std::function<void(TCanvas&)> draw;
  };
  const Case cases[] = {
      {"thin line",
       [](TCanvas& c) {
         c.MoveTo(10, 30);
         c.LineTo(70, 5);
       }},
      {"wide line",
       [](TCanvas& c) {
         c.Pen().SetWidth(7);
         c.MoveTo(20, 20);
         c.LineTo(80, 21);
       }},
      {"wide polyline",
       [](TCanvas& c) {
         c.Pen().SetWidth(5);
         const TPoint points[] = {{10, 10}, {40, 30}, {90, 12}};
         c.Polyline(points);
       }},
      {"wide ellipse",
       [](TCanvas& c) {
         c.Pen().SetWidth(6);
         c.Ellipse(20, 8, 60, 34);
       }},
      {"round rectangle",
       [](TCanvas& c) {
         c.Pen().SetWidth(3);
         c.RoundRect(15, 5, 85, 35, 12, 12);
       }},
      {"filled box",
       [](TCanvas& c) {
         c.FillRect({5, 5, 30, 25});
       }},
      {"italic text",
       [](TCanvas& c) {
         c.Brush().SetStyle(TBrushStyle::bsClear);
         c.Font().SetSize(16);
         c.Font().SetStyle(fsItalic | fsBold);
         c.TextOut(30, 4, "fjW");
       }},
      {"pixel", [](TCanvas& c) { c.SetPixel(99, 39, clBlack); }},
  };
  for (const Case& test : cases) {
    Sheet sheet;
    QRect reported;
    sheet.bitmap.ImageCanvas().SetDrawnHook([&](const QRect& box) { reported |= box; });
    const QImage before = sheet.bitmap.Image().copy();
    sheet.canvas.Pen().SetColor(clBlack);
    sheet.canvas.Brush().SetColor(clWhite);
    test.draw(sheet.canvas);
    const QImage& after = sheet.bitmap.Image();
    int changed = 0;
    for (int y = 0; y < after.height(); ++y)
      for (int x = 0; x < after.width(); ++x)
        if (after.pixel(x, y) != before.pixel(x, y)) {
          ++changed;
          EXPECT_TRUE(reported.contains(x, y))
              << test.name << " changed " << x << "," << y << " outside the box";
        }
    EXPECT_GT(changed, 0) << test.name;
    EXPECT_TRUE(after.rect().contains(reported)) << test.name;
  }
}

TEST(CanvasState, GivesBackPenBrushAndFontButNotTheResolution) {
  RecordingCanvas canvas(600);
  canvas.Pen().SetColor(clRed);
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  canvas.Font().SetSize(10);
  {
    TCanvasState saved(canvas);
    canvas.Pen().SetColor(clBlue);
    canvas.Pen().SetWidth(5);
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Font().SetSize(30);
    canvas.Font().SetName("Other");
  }
  EXPECT_EQ(canvas.Pen().Color(), clRed);
  EXPECT_EQ(canvas.Pen().Width(), 1);
  EXPECT_EQ(canvas.Brush().Style(), TBrushStyle::bsClear);
  EXPECT_EQ(canvas.Font().Size(), 10);
  EXPECT_EQ(canvas.Font().Name(), "Tahoma");
  EXPECT_EQ(canvas.PixelsPerInch(), 600);
}

TEST(RecordingCanvas, LogsEachCallWithTheToolsOfThatMoment) {
  RecordingCanvas canvas;
  EXPECT_EQ(canvas.TextWidth("abc"), 18);
  EXPECT_EQ(canvas.TextHeight("abc"), 13);
  EXPECT_EQ(canvas.TextExtent("ab"), (TSize{12, 13}));

  canvas.Pen().SetColor(clRed);
  canvas.Pen().SetWidth(2);
  canvas.RoundRect(4, 3, 8, 13, 5, 5);
  canvas.Pen().SetColor(clBlue);
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  canvas.MoveTo(1, 2);
  canvas.LineTo(3, 4);
  canvas.Font().SetColor(clYellow);
  canvas.TextOut(7, 10, "10");
  const TPoint points[] = {{0, 0}, {5, 5}};
  canvas.Polyline(points);
  canvas.FillRect({1, 1, 2, 2});
  canvas.CopyRect({0, 0, 4, 4}, canvas, {1, 1, 5, 5});

  EXPECT_EQ(canvas.Calls(), (std::vector<std::string>{"RoundRect(4,3,8,13,5,5)", "MoveTo(1,2)", "LineTo(3,4)",
                                                      "TextOut(7,10,\"10\")", "Polyline(0,0,5,5)",
                                                      "FillRect(1,1,2,2)", "CopyRect(0,0,4,4,1,1,5,5)"}));
  EXPECT_EQ(canvas.ops[0].penColor, clRed);
  EXPECT_EQ(canvas.ops[0].penWidth, 2);
  EXPECT_EQ(canvas.ops[0].brushStyle, TBrushStyle::bsSolid);
  EXPECT_EQ(canvas.ops[2].penColor, clBlue);
  EXPECT_EQ(canvas.ops[2].brushStyle, TBrushStyle::bsClear);
  EXPECT_EQ(canvas.ops[3].fontColor, clYellow);
  EXPECT_EQ(canvas.ops[3].fontPixelSize, 11);
  EXPECT_EQ(canvas.PenPos(), (TPoint{19, 10}));
  EXPECT_EQ(canvas.OpsOf(RecordedOp::Kind::LineTo).size(), 1u);
  EXPECT_EQ(canvas.GetPixel(0, 0), kNoPixel);
  EXPECT_EQ(canvas.Image(), nullptr);
}
