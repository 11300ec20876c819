// The LED bar meter: LED geometry, which LEDs light and in which colours, and what a new position
// redraws.
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "components/GVumetro.h"
#include "platform/qt/RecordingCanvas.h"

using namespace plat;

namespace {

constexpr TColor kGreen = 0x008000, kYellow = 0x00FFFF, kRed = 0x0000FF;

// The meter drawn onto a recording canvas at its own size.
std::vector<RecordedOp> Leds(TGVumetro& meter, bool monochrome = false) {
  RecordingCanvas canvas;
  meter.Imprimir(canvas, {0, 0, meter.Width(), meter.Height()}, monochrome, 1.0, 1.0);
  return canvas.OpsOf(RecordedOp::Kind::RoundRect);
}

// The LEDs drawn lit: those whose fill is not the background.
std::set<int> Lit(TGVumetro& meter) {
  std::set<int> lit;
  auto leds = Leds(meter);
  for (std::size_t i = 0; i < leds.size(); ++i)
    if (leds[i].brushColor != meter.Color()) lit.insert(int(i));
  return lit;
}

std::set<int> Range(int first, int last) {
  std::set<int> result;
  for (int i = first; i <= last; ++i) result.insert(i);
  return result;
}

}  // namespace

TEST(GVumetro, DefaultMeterHasTwelveLedsColouredByBand) {
  TGVumetro meter;
  RecordingCanvas canvas;
  meter.Imprimir(canvas, {0, 0, 81, 16}, false, 1.0, 1.0);
  ASSERT_EQ(canvas.ops.size(), 13u);
  EXPECT_EQ(canvas.ops[0].ToString(), "Rectangle(0,0,81,16)");
  EXPECT_EQ(meter.CantidadLeds(), 12);
  EXPECT_EQ(meter.LongitudBarra(), 81);

  const TColor pens[12] = {kGreen, kGreen,  kGreen,  kGreen,  kGreen, kGreen,
                           kGreen, kYellow, kYellow, kYellow, kRed,   kRed};
  for (int i = 0; i < 12; ++i) {
    const RecordedOp& led = canvas.ops[std::size_t(i) + 1];
    EXPECT_EQ(led.ToString(),
              "RoundRect(" + std::to_string(4 + 6 * i) + ",3," + std::to_string(8 + 6 * i) + ",13,5,5)");
    EXPECT_EQ(led.penWidth, 2);
    EXPECT_EQ(led.penColor, pens[i]) << i;
    EXPECT_EQ(led.brushColor, i <= 5 ? kGreen : clWhite) << i;
  }
  EXPECT_EQ(meter.LedsEncendidos(), 5);
  EXPECT_EQ(canvas.Pen().Width(), 1);  // tools given back

  // Unlit LEDs vanish into the background when their outline is not shown.
  meter.AjustarBool(2, false);
  auto leds = Leds(meter);
  EXPECT_EQ(leds[5].penColor, kGreen);
  EXPECT_EQ(leds[6].penColor, clWhite);

  // Monochrome: lit LEDs black, unlit ones keep the background.
  leds = Leds(meter, true);
  EXPECT_EQ(leds[0].brushColor, clBlack);
  EXPECT_EQ(leds[0].penColor, clBlack);
  EXPECT_EQ(leds[11].brushColor, clWhite);
}

TEST(GVumetro, WhichLedsLight) {
  struct {
    const char* name;
    int position;
    bool centred, single, inverted;
    std::set<int> lit;
  } cases[] = {
      {"half", 50, false, false, false, Range(0, 5)},
      {"first LED for any positive position", 1, false, false, false, {0}},
      {"zero", 0, false, false, false, {}},
      {"below the scale", -30, false, false, false, {}},
      {"above the scale", 150, false, false, false, Range(0, 11)},
      {"inverted fills from the right", 50, false, false, true, Range(6, 11)},
      {"centred grows from the middle", 50, true, false, false, Range(3, 7)},
      {"centred ignores inverted", 50, true, false, true, Range(3, 7)},
      {"single LED at the position", 50, false, true, false, {5}},
      {"single LED past the end", 200, false, true, false, {}},
      {"huge position", INT_MAX, false, false, false, Range(0, 11)},
  };
  for (const auto& c : cases) {
    TGVumetro meter;
    meter.AjustarPropiedad(22, c.position);
    meter.AjustarBool(0, c.centred);
    meter.AjustarBool(1, c.single);
    meter.AjustarBool(4, c.inverted);
    EXPECT_EQ(Lit(meter), c.lit) << c.name;
  }

  TGVumetro centred;
  centred.AjustarBool(0, true);
  EXPECT_EQ(Leds(centred).size(), 11u);
  EXPECT_EQ(centred.LedsEncendidos(), 2);
}

TEST(GVumetro, VerticalAndScaledGeometry) {
  TGVumetro vertical;
  vertical.SetWidth(16);
  vertical.SetHeight(81);
  vertical.AjustarBool(3, true);
  auto leds = Leds(vertical);
  ASSERT_EQ(leds.size(), 12u);
  EXPECT_EQ(leds[0].ToString(), "RoundRect(3,73,13,77,5,5)");  // LED 0 is the lowest
  EXPECT_EQ(leds[11].ToString(), "RoundRect(3,7,13,11,5,5)");
  EXPECT_EQ(leds[0].brushColor, kGreen);
  EXPECT_EQ(leds[11].brushColor, clWhite);

  // Printing at pen scale 2 onto a target whose corner is (100, 50).
  TGVumetro meter;
  RecordingCanvas canvas;
  meter.Imprimir(canvas, {100, 50, 262, 82}, false, 1.0, 2.0);
  auto scaled = canvas.OpsOf(RecordedOp::Kind::RoundRect);
  ASSERT_EQ(scaled.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(scaled[std::size_t(i)].ToString(), "RoundRect(" + std::to_string(108 + 12 * i) + ",56," +
                                                     std::to_string(116 + 12 * i) + ",76,10,10)");
    EXPECT_EQ(scaled[std::size_t(i)].penWidth, 4);
  }
  EXPECT_EQ(canvas.ops[0].ToString(), "Rectangle(100,50,262,82)");
  EXPECT_EQ(canvas.ops[0].penWidth, 2);

  meter.AjustarPropiedad(26, 0);  // square LEDs
  EXPECT_EQ(Leds(meter)[0].ToString(), "RoundRect(4,3,8,13,0,0)");
}

TEST(GVumetro, BandsThresholdsAndTheMinimum) {
  // Every threshold below the LED's band value: drawn in the background, lit or not.
  TGVumetro meter;
  for (int band = 0; band < 8; ++band) meter.AjustarPropiedad(band, 20);
  auto leds = Leds(meter);
  EXPECT_EQ(leds[2].brushColor, kGreen);   // band value 16
  EXPECT_EQ(leds[3].brushColor, clWhite);  // 25: above every threshold, though lit
  EXPECT_EQ(leds[3].penColor, clWhite);

  // A scale that starts above zero: the position and the band values are measured from Minimo.
  TGVumetro offset;
  offset.AjustarPropiedad(21, 1000);
  offset.AjustarPropiedad(20, 500);
  offset.AjustarPropiedad(0, 600);
  offset.AjustarPropiedad(1, 800);
  offset.AjustarPropiedad(2, 1000);
  offset.AjustarPropiedad(22, 750);
  EXPECT_EQ(Lit(offset), Range(0, 5));
  leds = Leds(offset);
  EXPECT_EQ(leds[2].penColor, kGreen);   // 583
  EXPECT_EQ(leds[3].penColor, kYellow);  // 625
  EXPECT_EQ(leds[8].penColor, kRed);     // 833
  offset.AjustarPropiedad(22, 500);      // cleared to its minimum: dark
  EXPECT_EQ(Lit(offset), std::set<int>{});
}

TEST(GVumetro, BrokenLimitsDrawNoLedsAndDoNotFail) {
  TGVumetro noStep;
  noStep.AjustarPropiedad(23, -2);  // LedAncho + LedSeparacion = 0
  RecordingCanvas canvas;
  noStep.Imprimir(canvas, {0, 0, 81, 16}, false, 1.0, 1.0);
  EXPECT_EQ(canvas.Calls(), (std::vector<std::string>{"Rectangle(0,0,81,16)"}));
  EXPECT_EQ(noStep.CantidadLeds(), 0);

  TGVumetro emptyScale;
  emptyScale.AjustarPropiedad(21, 0);  // Maximo = Minimo
  EXPECT_EQ(Lit(emptyScale), std::set<int>{});

  TGVumetro oneCentred;  // one LED, centred: half count 0
  oneCentred.SetWidth(12);
  oneCentred.AjustarBool(0, true);
  oneCentred.AjustarPropiedad(22, 100);
  EXPECT_EQ(Leds(oneCentred).size(), 1u);
  EXPECT_EQ(Lit(oneCentred), std::set<int>{0});

  TGVumetro tooShort;
  tooShort.SetWidth(8);
  EXPECT_TRUE(Leds(tooShort).empty());
  EXPECT_LE(tooShort.CantidadLeds(), 0);

  TGVumetro extreme;
  extreme.AjustarPropiedad(20, INT_MIN);
  extreme.AjustarPropiedad(21, INT_MAX);
  extreme.AjustarPropiedad(22, INT_MAX);
  extreme.AjustarPropiedad(25, -7);
  EXPECT_EQ(Lit(extreme).size(), 12u);
  EXPECT_EQ(Leds(extreme)[0].penWidth, 0);
}

TEST(GVumetro, IndexedSettersAndWhatTheyRepaint) {
  TGVumetro meter;
  meter.AjustarPropiedad(25, 1);  // thin outlines: an LED's centre shows its fill
  EXPECT_EQ(meter.Canvas().GetPixel(0, 0), RGBColor(0x47, 0x76, 0xA5));
  // A value nobody will confuse with the drawing, where only a full paint draws.
  meter.Canvas().SetPixel(0, 0, clFuchsia);

  for (int index : {8, 19, 27, -1}) meter.AjustarPropiedad(index, 5);
  meter.AjustarColor(8, clRed);
  meter.AjustarColor(9, clRed);
  meter.AjustarColor(18, clRed);
  meter.AjustarBool(5, true);
  EXPECT_EQ(meter.Canvas().GetPixel(0, 0), clFuchsia);
  EXPECT_EQ(meter.ColorAt(8), 0u);
  EXPECT_EQ(meter.PropertyAt(8), 0);

  meter.AjustarPropiedad(22, 100);  // position: the LEDs only
  EXPECT_EQ(meter.Canvas().GetPixel(0, 0), clFuchsia);
  EXPECT_EQ(meter.Canvas().GetPixel(66, 8), kRed);  // LED 10 lit now
  EXPECT_EQ(meter.Position(), 100);

  meter.AjustarPropiedad(22, 1);
  EXPECT_EQ(meter.Canvas().GetPixel(6, 8), kGreen);
  EXPECT_EQ(meter.Canvas().GetPixel(12, 8), clWhite);

  meter.AjustarColor(0, clBlue);  // anything else: a full paint
  EXPECT_EQ(meter.Canvas().GetPixel(0, 0), RGBColor(0x47, 0x76, 0xA5));
  EXPECT_EQ(meter.Canvas().GetPixel(6, 8), clBlue);
  EXPECT_EQ(meter.ColorAt(0), clBlue);
  EXPECT_EQ(meter.ColorAt(10), kGreen);
  EXPECT_TRUE(meter.BoolAt(2));
}

TEST(GVumetro, MainWindowMeterLightsByPosition) {
  // Set up as the dashboard does: scale to 1000, three bands, no outlines for unlit LEDs, square.
  TGVumetro meter;
  meter.AjustarPropiedad(21, 1000);
  meter.AjustarPropiedad(0, 350);
  meter.AjustarPropiedad(1, 580);
  meter.AjustarPropiedad(2, 1000);
  const TColor green = RGBColor(25, 200, 25);
  for (int band : {0, 10}) meter.AjustarColor(band, green);
  for (int band : {1, 11}) meter.AjustarColor(band, clYellow);
  for (int band : {2, 12}) meter.AjustarColor(band, clRed);
  meter.AjustarBool(2, false);
  meter.AjustarPropiedad(26, 0);
  meter.AjustarPropiedad(22, 500);

  const QImage& surface = meter.Surface();
  for (int i = 0; i < 12; ++i) {
    QColor expected = i <= 4 ? QColor(25, 200, 25) : i == 5 ? QColor(255, 255, 0) : QColor(255, 255, 255);
    EXPECT_EQ(surface.pixelColor(6 + 6 * i, 8), expected) << "LED " << i;  // LED 5's value 416 is in band 1
  }

  // Refresh draws the LEDs only; a new scale end repaints it all.
  meter.Canvas().SetPixel(0, 0, clFuchsia);
  meter.AjustarPropiedad(22, 100);
  EXPECT_EQ(meter.Canvas().GetPixel(6, 8), green);
  EXPECT_EQ(meter.Canvas().GetPixel(12, 8), clWhite);
  EXPECT_EQ(meter.Canvas().GetPixel(36, 8), clWhite);
  EXPECT_EQ(meter.Canvas().GetPixel(0, 0), clFuchsia);
  meter.AjustarPropiedad(21, 2000);
  EXPECT_EQ(meter.Canvas().GetPixel(0, 0), RGBColor(0x47, 0x76, 0xA5));
}

// A new position redraws only the LEDs that change; the picture is the one a full paint gives, also
// where thick outlines of neighbouring LEDs overlap and in the centred and single-LED modes.
TEST(GVumetro, RefreshLeavesThePictureOfAFullPaint) {
  struct Case {
    const char* what;
    int borderWidth, separation;
    bool centred, single, vertical;
  };
  const Case cases[] = {{"thin outlines", 1, 2, false, false, false},
                        {"overlapping outlines", 3, 0, false, false, false},
                        {"centred", 2, 2, true, false, false},
                        {"single LED", 2, 1, false, true, false},
                        {"vertical", 3, 1, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto setUp = [&](TGVumetro& meter) {
      meter.resize(c.vertical ? 16 : 90, c.vertical ? 90 : 16);
      meter.AjustarPropiedad(25, c.borderWidth);
      meter.AjustarPropiedad(24, c.separation);
      meter.AjustarBool(0, c.centred);
      meter.AjustarBool(1, c.single);
      meter.AjustarBool(3, c.vertical);
    };
    TGVumetro refreshed;
    setUp(refreshed);
    refreshed.Paint();
    for (int position : {0, 30, 95, 100, 60, 61, 5, 100, 0, 42}) {
      refreshed.AjustarPropiedad(22, position);
      TGVumetro painted;
      setUp(painted);
      painted.AjustarPropiedad(22, position);
      painted.Paint();
      EXPECT_EQ(refreshed.Surface(), painted.Surface()) << "position " << position;
    }
  }
}
