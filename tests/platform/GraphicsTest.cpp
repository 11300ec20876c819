// Colours, integer conversions and the drawing tools.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/IntConvert.h"
#include "platform/qt/Graphics.h"

using namespace plat;

// A colour keeps red in the lowest byte, green in the next and blue in the third, so 0xA57647
// splits into red 0x47, green 0x76 and blue 0xA5. System colours resolve through a table, and an
// index with no entry resolves to black.
TEST(Colors, RedIsTheLowByteAndSystemColoursResolveThroughTheTable) {
  EXPECT_EQ(ColorToQColor(0xA57647), QColor(0x47, 0x76, 0xA5));
  EXPECT_EQ(RGBColor(0x47, 0x76, 0xA5), 0xA57647u);
  EXPECT_EQ(ColorToRGB(clBtnFace), RGBColor(240, 240, 240));
  EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
  EXPECT_EQ(ColorToRGB(SystemColor(200)), clBlack);  // no such entry
  EXPECT_EQ(ColorToRGB(0x12345678), 0x345678u);      // top byte is not part of the colour
  EXPECT_EQ(ColorToQColor(clNone).alpha(), 0);
  EXPECT_EQ(ColorFromQColor(QColor(1, 2, 3)), RGBColor(1, 2, 3));
}

// Trunc drops the fraction toward zero and clamps to the int32 range, with NaN giving 0.
TEST(IntConvert, TruncSaturatesAndMulDivRoundsHalfAwayFromZero) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  struct {
    double in;
    std::int32_t out;
  } truncs[] = {{-2.7, -2},
                {2.7, 2},
                {1e12, kMax},
                {-1e12, kMin},
                {std::nan(""), 0},
                {std::numeric_limits<double>::infinity(), kMax},
                {-2147483648.0, kMin},
                {2147483646.9, 2147483646}};
  for (auto c : truncs) EXPECT_EQ(Trunc(c.in), c.out) << c.in;

  // MulDiv rounds the quotient of the product: 8 * 96 = 768 and 768 / 72 = 10.67, giving 11. The
  // result is negative when the product and the divisor have opposite signs.
  EXPECT_EQ(MulDiv(8, 96, 72), 11);   // 10.67
  EXPECT_EQ(MulDiv(8, 600, 72), 67);  // 66.67
  EXPECT_EQ(MulDiv(3, 1, 2), 2);      // 1.5 away from zero
  EXPECT_EQ(MulDiv(-3, 1, 2), -2);
  EXPECT_EQ(MulDiv(3, 1, -2), -2);
  EXPECT_EQ(MulDiv(5, 7, 0), -1);
  EXPECT_EQ(MulDiv(kMax, kMax, 1), kMax);  // the 64-bit product does not wrap
  EXPECT_EQ(MulDiv(kMax, 1000, 1000), kMax);
}

// A setter fires OnChange, with the tool itself as sender, only when the value really changes.
// Assign copies colour, width and style and fires once.
TEST(Tools, EveryEffectiveChangeNotifiesOnceAndAssignNotifiesOnce) {
  TPen pen;
  int changes = 0;
  TObject* sender = nullptr;
  pen.OnChange = [&](TObject* s) {
    ++changes;
    sender = s;
  };
  pen.SetColor(clRed);
  pen.SetColor(clRed);  // no change
  pen.SetWidth(3);
  pen.SetStyle(TPenStyle::psDot);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(sender, &pen);
  // A negative width is clamped to zero.
  pen.SetWidth(-4);
  EXPECT_EQ(pen.Width(), 0);

  TPen other;
  other.SetColor(clBlue);
  other.SetWidth(2);
  changes = 0;
  pen.Assign(&other);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(pen.Color(), clBlue);
  EXPECT_EQ(pen.Width(), 2);
  // The source never set a style, so Assign replaced psDot with the default psSolid.
  EXPECT_EQ(pen.Style(), TPenStyle::psSolid);

  TBrush brush;  // not a pen: nothing happens
  // Assign from another tool class or from nullptr leaves the pen as it was and fires nothing.
  pen.Assign(&brush);
  pen.Assign(nullptr);
  EXPECT_EQ(changes, 1);

  int brushChanges = 0;
  brush.OnChange = [&](TObject*) { ++brushChanges; };
  brush.SetStyle(TBrushStyle::bsClear);
  brush.SetColor(clYellow);
  TBrush copy;
  copy.Assign(&brush);
  // Only the brush's own two setters count: copy has no OnChange, so its Assign adds nothing here.
  EXPECT_EQ(brushChanges, 2);
  EXPECT_EQ(copy.Color(), clYellow);
  EXPECT_EQ(copy.Style(), TBrushStyle::bsClear);
}

TEST(Tools, FontAssignKeepsTheTargetsResolutionAndSizeInPoints) {
  TFont screen;
  screen.SetName("DejaVu Sans");
  screen.SetSize(8);
  screen.SetColor(clYellow);
  screen.SetStyle(fsBold | fsItalic);
  // Height is the negative pixel height at the default resolution; 8 points become 11 pixels, the
  // same as MulDiv(8, 96, 72).
  EXPECT_EQ(screen.Height(), -11);
  EXPECT_EQ(screen.PixelSize(), 11);

  TFont printer;
  printer.SetPixelsPerInch(600);
  int changes = 0;
  printer.OnChange = [&](TObject*) { ++changes; };
  // Assign keeps the target's resolution and recomputes the height from the copied size: 8 * 600 /
  // 72 = 66.67, rounded to 67.
  printer.Assign(&screen);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(printer.PixelsPerInch(), 600);
  EXPECT_EQ(printer.Size(), 8);
  EXPECT_EQ(printer.Height(), -67);
  EXPECT_EQ(printer.Name(), "DejaVu Sans");
  EXPECT_EQ(printer.Color(), clYellow);
  EXPECT_EQ(printer.Style(), fsBold | fsItalic);

  // Pixel size is held between 1 and 32767 whatever the point size.
  printer.SetSize(0);  // a scaled-down font still draws
  EXPECT_EQ(printer.PixelSize(), 1);
  printer.SetSize(std::numeric_limits<int>::max());
  EXPECT_EQ(printer.PixelSize(), 32767);
}
