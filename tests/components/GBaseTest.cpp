// The painted base control: what Imprimir draws, when the setters repaint, Assign.
#include <gtest/gtest.h>

#include "components/GBase.h"
#include "components/GVumetro.h"
#include "platform/qt/RecordingCanvas.h"

using namespace plat;

namespace {

// Counts its Paint calls, then paints as the base does, so a test can see which setters repaint.
class CountingBase : public TGBase {
 public:
  int paints = 0;
  void Paint() override {
    ++paints;
    TGBase::Paint();
  }
};

// The default frame colour, which the test treats as the same value as 0xA57647 because TColor
// keeps red in its low byte.
constexpr TColor kFrame = RGBColor(0x47, 0x76, 0xA5);

}  // namespace

TEST(GBase, DrawsFrameAndBackgroundAndLeavesTheCanvasAsFound) {
  TGBase base;
  EXPECT_EQ(base.Width(), 81);
  EXPECT_EQ(base.Height(), 16);
  EXPECT_EQ(base.Color(), clWhite);
  EXPECT_EQ(base.Font().Color(), clBlack);
  EXPECT_EQ(base.BorderColor(), 0xA57647u);
  EXPECT_EQ(base.GetResolucion(), 0);

  // The lime pen and clear brush are set first to check that Imprimir gives the canvas its tools
  // back. The 600 the canvas is built with is what GetResolucion reports afterwards.
  RecordingCanvas canvas(600);
  canvas.Pen().SetColor(clLime);
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  base.Imprimir(canvas, {100, 50, 181, 66}, false, 1.0, 1.0);
  EXPECT_EQ(base.GetResolucion(), 600);
  ASSERT_EQ(canvas.Calls(), (std::vector<std::string>{"Rectangle(100,50,181,66)"}));
  const RecordedOp& frame = canvas.ops[0];
  EXPECT_EQ(frame.penColor, 0xA57647u);
  EXPECT_EQ(frame.penWidth, 1);
  EXPECT_EQ(frame.penStyle, TPenStyle::psSolid);
  EXPECT_EQ(frame.brushColor, clWhite);
  EXPECT_EQ(frame.brushStyle, TBrushStyle::bsSolid);
  EXPECT_EQ(canvas.Pen().Color(), clLime);
  EXPECT_EQ(canvas.Brush().Style(), TBrushStyle::bsClear);

  // Frame, background and monochrome switches; pen scale 2.5 with frame 1 and corner 3.
  struct {
    bool border, transparent, mono;
    TPenStyle pen;
    TBrushStyle brush;
    TColor penColor, brushColor;
  } cases[] = {
      {false, false, false, TPenStyle::psClear, TBrushStyle::bsSolid, kFrame, clRed},
      {true, true, false, TPenStyle::psSolid, TBrushStyle::bsClear, kFrame, clRed},
      {false, true, false, TPenStyle::psClear, TBrushStyle::bsClear, kFrame, clRed},
      {true, false, true, TPenStyle::psSolid, TBrushStyle::bsSolid, clBlack, clWhite},
      {true, true, true, TPenStyle::psSolid, TBrushStyle::bsClear, clBlack, clWhite},
  };
  // A non-zero corner turns the frame into a RoundRect. At pen scale 2.5 the corner 3 is recorded
  // as 7 and the frame width 1 as pen width 2. A disabled border clears the pen, transparency
  // clears the brush, and monochrome draws a black pen on white.
  base.SetColor(clRed);
  base.SetCornerWidth(3);
  for (const auto& c : cases) {
    base.SetBorderEnabled(c.border);
    base.SetTransparent(c.transparent);
    RecordingCanvas target;
    base.Imprimir(target, {0, 0, 81, 16}, c.mono, 1.0, 2.5);
    ASSERT_EQ(target.Calls(), (std::vector<std::string>{"RoundRect(0,0,81,16,7,7)"}));
    EXPECT_EQ(target.ops[0].penStyle, c.pen);
    EXPECT_EQ(target.ops[0].brushStyle, c.brush);
    EXPECT_EQ(target.ops[0].penColor, c.penColor);
    EXPECT_EQ(target.ops[0].brushColor, c.brushColor);
    EXPECT_EQ(target.ops[0].penWidth, 2);
  }
}

// Widths 0 and 5 are refused and a second 1 is no change, so none of these paints. Width 4 is
// taken and paints once.
TEST(GBase, SettersRepaintOnlyOnAChangeButCornerWidthAlways) {
  CountingBase base;
  base.SetBorderWidth(0);
  base.SetBorderWidth(5);
  base.SetBorderWidth(1);
  EXPECT_EQ(base.paints, 0);
  EXPECT_EQ(base.BorderWidth(), 1);
  base.SetBorderWidth(4);
  EXPECT_EQ(base.paints, 1);
  EXPECT_EQ(base.BorderWidth(), 4);

  // Setting the defaults again changes nothing. Each of the next three setters changes a value and
  // paints.
  base.SetBorderColor(0xA57647);
  base.SetBorderEnabled(true);
  base.SetTransparent(false);
  EXPECT_EQ(base.paints, 1);
  base.SetBorderColor(clRed);
  base.SetBorderEnabled(false);
  base.SetTransparent(true);
  EXPECT_EQ(base.paints, 4);

  // The corner is clamped to 0..20, so -3 gives 0 and 25 gives 20. Every call paints, even 20 set
  // twice, which takes the count from 4 to 7.
  base.SetCornerWidth(-3);
  EXPECT_EQ(base.CornerWidth(), 0);
  base.SetCornerWidth(25);
  EXPECT_EQ(base.CornerWidth(), 20);
  base.SetCornerWidth(20);
  EXPECT_EQ(base.paints, 7);
}

TEST(GBase, ColourComponentsReadTheRawValue) {
  // Each component is its byte of the raw value divided by 255, with red the lowest byte. The top
  // byte is ignored.
  EXPECT_DOUBLE_EQ(TGBase::get_red(0xA57647), 71 / 255.0);
  EXPECT_DOUBLE_EQ(TGBase::get_green(0xA57647), 118 / 255.0);
  EXPECT_DOUBLE_EQ(TGBase::get_blue(0xA57647), 165 / 255.0);
  EXPECT_DOUBLE_EQ(TGBase::get_red(0xFFA57647), 71 / 255.0);
  EXPECT_DOUBLE_EQ(TGBase::get_blue(clBtnFace), 0.0);  // a system colour is not resolved
}

TEST(GBase, AssignCopiesTheBaseSettingsOnly) {
  TGVumetro source;
  source.SetBorderColor(clRed);
  source.SetBorderWidth(3);
  source.SetCornerWidth(6);
  source.SetTransparent(true);
  source.SetColor(clYellow);
  source.SetWidth(120);
  source.Font().SetSize(14);
  source.AjustarPropiedad(23, 9);  // LedAncho

  // The target keeps its own pixels per inch, and the meter's setting 23 stays at 4 instead of
  // taking the source's 9.
  TGVumetro target;
  target.Font().SetPixelsPerInch(120);
  target.Assign(&source);
  EXPECT_EQ(target.BorderColor(), clRed);
  EXPECT_EQ(target.BorderWidth(), 3);
  EXPECT_EQ(target.CornerWidth(), 6);
  EXPECT_TRUE(target.Transparent());
  EXPECT_EQ(target.Color(), clYellow);
  EXPECT_EQ(target.Width(), 120);
  EXPECT_EQ(target.Font().Size(), 14);
  EXPECT_EQ(target.Font().PixelsPerInch(), 120);
  EXPECT_EQ(target.PropertyAt(23), 4);

  TGBase plain;
  plain.Assign(&target.Font());  // not a control: nothing
  EXPECT_EQ(plain.BorderColor(), 0xA57647u);
}

TEST(GBase, PaintsItsSurface) {
  TGBase base;
  // Painting its own surface gives the frame colour at both corners, white inside, and a
  // resolution of 96.
  base.Paint();
  const QImage& surface = base.Surface();
  EXPECT_EQ(surface.pixelColor(0, 0), QColor(0x47, 0x76, 0xA5));
  EXPECT_EQ(surface.pixelColor(80, 15), QColor(0x47, 0x76, 0xA5));
  EXPECT_EQ(surface.pixelColor(40, 8), QColor(255, 255, 255));
  EXPECT_EQ(base.GetResolucion(), 96);

  // Monochrome onto another image: black frame on white whatever the colours.
  base.SetBorderColor(clRed);
  base.SetColor(clBlue);
  TBitmap page;
  page.SetSize(81, 16);
  base.Imprimir(page.Canvas(), {0, 0, 81, 16}, true, 1.0, 1.0);
  EXPECT_EQ(page.Canvas().GetPixel(0, 0), clBlack);
  EXPECT_EQ(page.Canvas().GetPixel(40, 8), clWhite);

  // Transparent: what was under the control stays.
  base.Canvas().Brush().SetColor(clFuchsia);
  base.Canvas().FillRect({0, 0, 81, 16});
  base.SetTransparent(true);
  EXPECT_EQ(base.Canvas().GetPixel(40, 8), clFuchsia);
  EXPECT_EQ(base.Canvas().GetPixel(0, 0), clRed);
}
