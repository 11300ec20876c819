// Cairo draws straight into a canvas's image between two canvas drawings; all of them must land
// in the same pixels, with cairo's and Qt's pixel layouts agreeing.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/qt/GraphicsCanvas.h"

using namespace plat;

// Cairo and the canvas must share one image, so the checks cover canvas drawing before cairo's,
// cairo's own lines and canvas drawing after them.
TEST(CairoBridge, CairoAndCanvasDrawingShareOneImage) {
  TBitmap bitmap;
  bitmap.SetSize(40, 30);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Brush().SetColor(clWhite);
  canvas.Pen().SetStyle(TPenStyle::psClear);
  canvas.FillRect({0, 0, 40, 30});
  canvas.Pen().SetStyle(TPenStyle::psSolid);
  canvas.Pen().SetColor(clBlue);
  canvas.MoveTo(0, 2);
  canvas.LineTo(40, 2);

  QImage* image = canvas.Image();
  ASSERT_NE(image, nullptr);
  // Cairo writes into the canvas image's own bits. It takes the image's row stride from
  // bytesPerLine, so the red checks below hold only if cairo's ARGB32 byte layout and the image's
  // agree.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      image->bits(), CAIRO_FORMAT_ARGB32, image->width(), image->height(), int(image->bytesPerLine()));
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_source_rgba(cr, 1, 0, 0, 1);
  cairo_set_line_width(cr, 3);
  // A 3-pixel line centred on 10.5 covers y 9.0 to 12.0 wholly: rows 9, 10 and 11 come out red,
  // and row 13 stays white.
  cairo_move_to(cr, 0, 10.5);
  cairo_line_to(cr, 40, 10.5);
  cairo_stroke(cr);
  cairo_set_source_rgba(cr, 1, 0, 0, 0.5);
  // Centred on 20, this line covers 18.5 to 21.5, so row 19 is wholly half-transparent red over
  // white: red 255, green and blue near 128.
  cairo_move_to(cr, 0, 20);
  cairo_line_to(cr, 40, 20);
  cairo_stroke(cr);
  cairo_destroy(cr);
  // Flushing before the surface goes hands the pixels back to direct drawing, so the canvas's next
  // line lands on what cairo left.
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);

  canvas.Pen().SetColor(clLime);
  canvas.MoveTo(0, 27);
  canvas.LineTo(40, 27);

  EXPECT_EQ(canvas.GetPixel(20, 2), clBlue);
  EXPECT_EQ(canvas.GetPixel(20, 9), clRed);
  EXPECT_EQ(canvas.GetPixel(20, 10), clRed);
  EXPECT_EQ(canvas.GetPixel(20, 11), clRed);
  EXPECT_EQ(canvas.GetPixel(20, 13), clWhite);
  EXPECT_EQ(canvas.GetPixel(20, 27), clLime);
  TColor half = canvas.GetPixel(20, 19);  // half-transparent red over white
  EXPECT_EQ(RedOf(half), 255);
  EXPECT_NEAR(GreenOf(half), 128, 3);
  EXPECT_NEAR(BlueOf(half), 128, 3);
}
