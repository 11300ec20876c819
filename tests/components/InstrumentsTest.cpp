// The painted instruments: scale arithmetic, clamped drawing, repaint economy and clicks.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <numbers>

#include "components/AngularGauge.h"
#include "components/InstrumentScale.h"
#include "components/LinearGauge.h"
#include "components/ShadowLabel.h"
#include "components/ThermometerBar.h"
#include "support/UnderLaptopScreen.h"

using namespace plat;

namespace {

TColor PixelAt(TPaintBox& box, int x, int y) {
  return ColorFromQColor(box.Surface().pixelColor(x, y));
}

// The dial's pixel on the ray of `value`, at `part` of the radius from the centre.
TColor DialPixel(AngularGauge& dial, double value, double part) {
  const double angle = dial.AngleOf(value) * std::numbers::pi / 180;
  return PixelAt(dial, dial.Centre().X + int(std::lround(dial.Radius() * part * std::cos(angle))),
                 dial.Centre().Y - int(std::lround(dial.Radius() * part * std::sin(angle))));
}

// Records the region of each paint event the widget gets.
class PaintRegions : public QObject {
 public:
  explicit PaintRegions(QWidget& widget) { widget.installEventFilter(this); }
  std::vector<QRegion> painted;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted.push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
};

void Release(QWidget& widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), widget.mapToGlobal(QPointF(at)), button, button,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), widget.mapToGlobal(QPointF(at)), button,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &press);
  QCoreApplication::sendEvent(&widget, &release);
}

}  // namespace

TEST(InstrumentScale, TicksSectionsAndLabels) {
  InstrumentScale scale;
  scale.SetRange(0, 8);
  EXPECT_EQ(scale.MajorTicks(1), (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  scale.SetRange(-50, 50);
  EXPECT_EQ(scale.MajorTicks(25), (std::vector<double>{-50, -25, 0, 25, 50}));
  EXPECT_EQ(scale.MajorTicks(), (std::vector<double>{-50, -25, 0, 25, 50}));  // round step for span 100
  scale.SetRange(0, 2.5);
  EXPECT_EQ(scale.MajorTicks(), (std::vector<double>{0, 0.5, 1, 1.5, 2, 2.5}));
  EXPECT_TRUE(scale.MajorTicks(1e-9).empty());  // never thousands of ticks

  EXPECT_EQ(InstrumentScale::TickLabel(4), "4");
  EXPECT_EQ(InstrumentScale::TickLabel(-25), "-25");
  EXPECT_EQ(InstrumentScale::TickLabel(0.5), "0.5");
  EXPECT_EQ(InstrumentScale::TickLabel(1.25), "1.25");

  // Section ends out of order and beyond the range are drawn sorted and clamped; the empty ones
  // vanish. (A gas-pressure dial whose programmed limits are reversed or above its scale.)
  scale.SetRange(0, 5);
  const std::vector<GaugeSection> sections{{0.2, clRed}, {3.0, 1}, {2.0, 2}, {4.75, 3}, {9.0, 4}, {-1, 5}};
  const std::vector<DrawnSpan> spans = scale.Spans(sections);
  ASSERT_EQ(spans.size(), 5u);
  const double expected[][3] = {{0, 0.2, clRed}, {0.2, 2.0, 2}, {2.0, 3.0, 1}, {3.0, 4.75, 3}, {4.75, 5, 4}};
  for (std::size_t i = 0; i < spans.size(); ++i) {
    EXPECT_DOUBLE_EQ(spans[i].from, expected[i][0]) << i;
    EXPECT_DOUBLE_EQ(spans[i].to, expected[i][1]) << i;
    EXPECT_EQ(spans[i].color, TColor(expected[i][2])) << i;
  }
  EXPECT_EQ(sections[1].end, 3.0);  // the stored sections stay as set

  // A broken range draws everything at the minimum instead of dividing by zero.
  scale.SetRange(3, 3);
  EXPECT_EQ(scale.Fraction(10), 0);
  EXPECT_EQ(scale.Clamp(std::nan("")), 3);
  EXPECT_TRUE(scale.Spans(sections).empty());
}

TEST(Instruments, UnchangedValuesCauseNoRepaint) {
  AngularGauge dial;
  ThermometerBar bar;
  LinearGauge linear;
  dial.SetRange(0, 8);
  bar.SetRange(0, 30);
  linear.SetRange(-50, 50);

  struct Step {
    double position;
    bool repaints;
  };
  // Same value again; a move; two values beyond the end (the pointer stays at the end); back inside.
  const Step dialSteps[] = {{3.456, true}, {3.456, false}, {4, true}, {9, true}, {20, false}, {7, true}};
  for (const Step& step : dialSteps) {
    const int before = dial.InvalidateCount();
    dial.SetPosition(step.position);
    EXPECT_EQ(dial.InvalidateCount() - before, step.repaints ? 1 : 0) << "dial " << step.position;
    EXPECT_EQ(dial.Position(), step.position);  // kept as set
  }
  const Step barSteps[] = {{12.5, true}, {12.5, false}, {-3, true}, {-10, false}, {31, true}, {45, false}};
  for (const Step& step : barSteps) {
    const int before = bar.InvalidateCount();
    bar.SetPosition(step.position);
    EXPECT_EQ(bar.InvalidateCount() - before, step.repaints ? 1 : 0) << "bar " << step.position;
  }
  const Step linearSteps[] = {{-100, true}, {-60, false}, {0, true}, {0, false}, {99, true}};
  for (const Step& step : linearSteps) {
    const int before = linear.InvalidateCount();
    linear.SetPosition(step.position);
    EXPECT_EQ(linear.InvalidateCount() - before, step.repaints ? 1 : 0) << "linear " << step.position;
  }

  // Colours, sections and captions follow the same rule.
  int before = bar.InvalidateCount();
  bar.SetIndicatorColor(0x5B6758);
  bar.SetIndicatorColor(0x5B6758);
  EXPECT_EQ(bar.InvalidateCount() - before, 1);
  before = dial.InvalidateCount();
  dial.SetSectionEnd(2, 1.4);
  dial.SetSectionEnd(2, 1.4);
  dial.SetLabel1("RPM");
  dial.SetLabel1("RPM");
  EXPECT_EQ(dial.InvalidateCount() - before, 2);
  before = linear.InvalidateCount();
  linear.SetSections({{-25, clRed}, {25, clGreen}});
  linear.SetSections({{-25, clRed}, {25, clGreen}});
  EXPECT_EQ(linear.InvalidateCount() - before, 1);
}

TEST(Instruments, PositionsOutsideTheRangeAreDrawnAtTheEnd) {
  constexpr TColor kBackground = clWhite, kPointer = clRed, kFill = 0x19C819, kChannel = clSilver;

  // Dial 0..8: 20 puts the pointer at 8 (lower right of the arc), not past it.
  AngularGauge dial;
  dial.resize(231, 212);
  dial.SetRange(0, 8);
  dial.SetColor(kBackground);
  dial.SetPointerColor(kPointer);
  dial.SetPosition(20);
  dial.Paint();
  EXPECT_EQ(dial.DrawnPosition(), 8);
  const auto along = [&](double value, double part) { return DialPixel(dial, value, part); };
  EXPECT_EQ(along(8, 0.5), kPointer);
  EXPECT_EQ(along(0, 0.5), kBackground);
  EXPECT_EQ(along(4, 0.5), kBackground);
  dial.SetPosition(-5);
  dial.Paint();
  EXPECT_EQ(along(0, 0.5), kPointer);
  EXPECT_EQ(along(8, 0.5), kBackground);

  // A half dial fills a wide, low control: the arc reaches close to both sides.
  AngularGauge half;
  half.resize(159, 90);
  half.SetArc(180, -180);
  half.Paint();
  EXPECT_GE(half.Radius(), 65);
  EXPECT_LE(half.Centre().Y + 10, 90);

  // Bar 0..30, horizontal: 45 fills the channel to its right end, -3 leaves it empty.
  ThermometerBar bar;
  bar.resize(200, 22);
  bar.SetShowScale(false);
  bar.SetRange(0, 30);
  bar.SetIndicatorColor(kFill);
  bar.SetIndicatorBackgroundColor(kChannel);
  bar.SetPosition(45);
  bar.Paint();
  const TRect channel = bar.Channel();
  const int middle = (channel.Top + channel.Bottom) / 2;
  EXPECT_EQ(bar.FillEnd(), channel.Right - 1);
  EXPECT_EQ(PixelAt(bar, channel.Right - 2, middle), kFill);
  bar.SetPosition(-3);
  bar.Paint();
  EXPECT_EQ(PixelAt(bar, channel.Left + 2, middle), kChannel);
  bar.SetPosition(15);
  bar.Paint();
  EXPECT_EQ(PixelAt(bar, channel.Left + 2, middle), kFill);
  EXPECT_EQ(PixelAt(bar, channel.Right - 3, middle), kChannel);

  // Vertical 0..100 with its scale: 150 fills to the top.
  ThermometerBar thermometer;
  thermometer.resize(65, 157);
  thermometer.SetVertical(true);
  thermometer.SetRange(0, 100);
  thermometer.SetIndicatorColor(kFill);
  thermometer.SetPosition(150);
  thermometer.Paint();
  EXPECT_EQ(thermometer.FillEnd(), thermometer.Channel().Top + 1);
  EXPECT_EQ(PixelAt(thermometer, thermometer.Channel().Left + 3, thermometer.Channel().Top + 2), kFill);

  // Linear gauge -50..50: a trim of -100 % sits on the left end.
  LinearGauge linear;
  linear.resize(210, 30);
  linear.SetRange(-50, 50);
  linear.SetPosition(-100);
  linear.Paint();
  EXPECT_EQ(linear.PointerX(), linear.Band().Left);
  linear.SetPosition(0);
  linear.Paint();
  EXPECT_NEAR(linear.PointerX(), (linear.Band().Left + linear.Band().Right) / 2, 1);
}

TEST(Instruments, VerticalLinearGaugeRisesFromTheBottomAndTrianglePointsAtTheBand) {
  LinearGauge vertical;
  vertical.resize(48, 190);
  vertical.SetOrientation(GaugeOrientation::Vertical);
  vertical.SetShowTickLabels(false);
  vertical.SetRange(-50, 150);
  vertical.SetSections({{0, clRed}, {150, clLime}});
  vertical.SetPointerColor(clBlue);
  vertical.SetPosition(-50);
  vertical.Paint();
  const TRect band = vertical.Band();
  EXPECT_GT(band.Height(), band.Width());
  EXPECT_EQ(vertical.PointerY(), band.Bottom - 1);
  // The band's sections run upwards: red at the bottom, lime at the top.
  EXPECT_EQ(PixelAt(vertical, (band.Left + band.Right) / 2, band.Bottom - 3), clRed);
  EXPECT_EQ(PixelAt(vertical, (band.Left + band.Right) / 2, band.Top + 3), clLime);
  vertical.SetPosition(150);
  vertical.Paint();
  EXPECT_EQ(vertical.PointerY(), band.Top);
  vertical.SetPosition(50);
  vertical.Paint();
  EXPECT_NEAR(vertical.PointerY(), (band.Top + band.Bottom) / 2, 1);
  // A line pointer crosses the band.
  EXPECT_EQ(PixelAt(vertical, (band.Left + band.Right) / 2, vertical.PointerY()), clBlue);

  // A triangle lies beside the band, its base at the edge, and leaves the band's colours alone.
  LinearGauge horizontal;
  horizontal.resize(150, 34);
  horizontal.SetRange(0, 8);
  horizontal.SetSections({{8, clLime}});
  horizontal.SetPointerColor(clBlue);
  horizontal.SetPointerStyle(GaugePointerStyle::Triangle);
  horizontal.SetPosition(4);
  horizontal.Paint();
  const TRect across = horizontal.Band();
  const int x = horizontal.PointerX();
  EXPECT_EQ(PixelAt(horizontal, x, 1), clBlue);
  EXPECT_EQ(PixelAt(horizontal, x, across.Top - 1), clBlue);
  EXPECT_EQ(PixelAt(horizontal, x, (across.Top + across.Bottom) / 2), clLime);
  EXPECT_NE(PixelAt(horizontal, x + across.Top, across.Top - 1), clBlue);  // narrows towards its tip
}

TEST(Instruments, ClicksAreReportedOnce) {
  QWidget window;
  auto* bar = new ThermometerBar(&window);
  bar->setGeometry(0, 0, 200, 22);
  auto* label = new ShadowLabel(&window);
  label->setGeometry(0, 30, 91, 31);
  int barClicks = 0, labelClicks = 0;
  bar->OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, bar);
    ++barClicks;
  };
  label->OnClick = [&](TObject*) { ++labelClicks; };

  Release(*bar, {100, 10});
  EXPECT_EQ(barClicks, 1);
  Release(*bar, {100, 10}, Qt::RightButton);
  Release(*bar, {300, 10});  // released outside after pressing inside
  EXPECT_EQ(barClicks, 1);
  Release(*label, {45, 15});
  EXPECT_EQ(labelClicks, 1);
}

TEST(Instruments, ShadowLabelIsTransparentAroundItsCaption) {
  ShadowLabel label;
  label.resize(91, 31);
  label.SetCaption("Gas");
  label.Paint();
  const QImage& surface = label.Surface();
  EXPECT_EQ(qAlpha(surface.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(surface.pixel(90, 30)), 0);
  // The caption in white, and its shadow one pixel down and right where the caption leaves it.
  int white = 0, shadow = 0;
  for (int y = 0; y < surface.height(); ++y)
    for (int x = 0; x < surface.width(); ++x) {
      const QColor c = surface.pixelColor(x, y);
      if (c.alpha() < 128) continue;
      if (c.lightness() > 200) ++white;
      if (c.lightness() < 60) ++shadow;
    }
  EXPECT_GT(white, 5);
  EXPECT_GT(shadow, 0);
  // The caption is the "text" property that window translation reads and writes.
  EXPECT_EQ(label.property("text").toString(), "Gas");
  label.setProperty("text", "Gasolina");
  EXPECT_EQ(label.Caption(), "Gasolina");
}

TEST(Instruments, AMoveOnScreenRepaintsOnlyWhereThePointerWasAndIs) {
  // A shown instrument draws a new position at once over the face it restores where the moving part
  // was; the result must be the picture a full repaint gives, and only that part reaches the screen.
  QWidget window;
  window.resize(500, 300);
  auto* dial = new AngularGauge(&window);
  dial->setGeometry(0, 0, 231, 212);
  dial->SetRange(0, 8);
  dial->SetSectionEnd(1, 8);
  dial->SetSectionColor(1, clBlue);
  auto* bar = new ThermometerBar(&window);
  bar->setGeometry(250, 0, 200, 40);
  bar->SetRange(0, 30);
  bar->SetIndicatorColor(clRed);
  window.show();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();

  struct Move {
    ScaledInstrument* control;
    double from, to;
  };
  const Move moves[] = {{dial, 1, 1.5}, {dial, 1.5, 7}, {dial, 7, 4}, {bar, 10, 12}, {bar, 12, 3}};
  for (const Move& move : moves) {
    move.control->SetPosition(move.from);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const int invalidated = move.control->InvalidateCount();
    move.control->SetPosition(move.to);
    EXPECT_EQ(move.control->InvalidateCount(), invalidated) << move.to;  // no full repaint
    const QImage drawn = move.control->Surface().copy();
    move.control->Paint();
    EXPECT_EQ(drawn, move.control->Surface()) << move.to;
  }

  // The pointer from 1 to 1.5 (lower left of a 270-degree dial) repaints none of its right half.
  dial->SetPosition(1);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  PaintRegions regions(*dial);
  dial->SetPosition(1.5);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  ASSERT_EQ(regions.painted.size(), 1u);
  const QRect part = regions.painted[0].boundingRect();
  EXPECT_FALSE(part.isEmpty());
  EXPECT_LT(part.right(), dial->Centre().X + dial->Radius() / 4) << part.right();
  EXPECT_TRUE(part.contains(dial->Centre().X, dial->Centre().Y));
}

TEST(Instruments, KeptFaceFollowsEverySettingDrawnInIt) {
  // The dial keeps its face as a picture: a new position must not leave the old pointer behind, and
  // a new colour, section or size must reach the screen.
  AngularGauge dial;
  dial.resize(159, 90);
  dial.SetArc(180, -180);
  dial.SetRange(0, 5);
  dial.SetColor(clWhite);
  dial.SetPointerColor(clRed);
  dial.SetSectionEnd(1, 5);
  dial.SetSectionColor(1, clBlue);
  dial.SetPosition(1);
  dial.Paint();
  const auto at = [&](double value, double part) { return DialPixel(dial, value, part); };
  EXPECT_EQ(at(1, 0.5), clRed);
  EXPECT_EQ(at(2.5, 0.95), clBlue);
  dial.SetPosition(4);
  dial.Paint();
  EXPECT_EQ(at(1, 0.5), clWhite);  // the old pointer is gone
  EXPECT_EQ(at(4, 0.5), clRed);
  // Each change by itself: a setting of the dial, then one of the control underneath.
  dial.SetSectionColor(1, clGreen);
  dial.Paint();
  EXPECT_EQ(at(2.5, 0.95), clGreen);
  dial.SetColor(clSilver);
  dial.Paint();
  EXPECT_EQ(PixelAt(dial, 1, 1), clSilver);
  dial.resize(200, 110);
  dial.Paint();
  EXPECT_EQ(dial.Surface().size(), QSize(200, 110));
  EXPECT_EQ(at(2.5, 0.95), clGreen);

  ThermometerBar bar;
  bar.resize(200, 24);
  bar.SetShowScale(false);
  bar.SetRange(0, 30);
  bar.SetIndicatorColor(clRed);
  bar.SetIndicatorBackgroundColor(clWhite);
  bar.SetPosition(30);
  bar.Paint();
  const int middle = (bar.Channel().Top + bar.Channel().Bottom) / 2;
  EXPECT_EQ(PixelAt(bar, bar.Channel().Right - 3, middle), clRed);
  bar.SetPosition(0);
  bar.SetIndicatorBackgroundColor(clYellow);
  bar.Paint();
  EXPECT_EQ(PixelAt(bar, bar.Channel().Right - 3, middle), clYellow);

  LinearGauge linear;
  linear.resize(210, 32);
  linear.SetRange(-50, 50);
  linear.SetSections({{50, clBlue}});
  linear.Paint();
  const int y = (linear.Band().Top + linear.Band().Bottom) / 2;
  EXPECT_EQ(PixelAt(linear, linear.Band().Left + 10, y), clBlue);
  linear.SetSections({{50, clYellow}});
  linear.Paint();
  EXPECT_EQ(PixelAt(linear, linear.Band().Left + 10, y), clYellow);
}

// On a screen scaled by 1.25 a logical pixel covers one or two of the screen's: a bar whose fill
// moves leaves none of its colour beside the new edge on the screen, wherever it stands.
TEST(Instruments, AMovingBarLeavesNoStaleColourOnAScaledScreen) {
  if (!EnterLaptopScreen(1.25)) return;
  QWidget window;
  window.resize(260, 260);
  std::vector<ThermometerBar*> bars;
  for (int i = 0; i < 8; ++i) {
    auto* bar = new ThermometerBar(&window);
    bar->setGeometry(10 + i % 4, 5 + 31 * i, 200 + i, i < 4 ? 24 : 30);  // odd places, as the dashboard's
    bar->SetRange(0, 30);
    bar->SetIndicatorColor(clLime);
    bar->SetShowScale(i >= 4);
    bars.push_back(bar);
  }
  window.show();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  const double ratio = window.devicePixelRatioF();
  const QRgb green = QColor(Qt::green).rgb();
  int checked = 0;
  // Small steps both ways, as an engine's injection times move.
  std::vector<double> positions;
  for (double position = 24; position > 2; position -= 0.77) positions.push_back(position);
  for (double position = 2; position < 29; position += 0.93) positions.push_back(position);
  for (double position : positions) {
    for (ThermometerBar* bar : bars) bar->SetPosition(position);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    // What the screen shows: the window's backing store, in the screen's pixels.
    const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
    ASSERT_FALSE(screen.isNull());
    for (ThermometerBar* bar : bars) {
      const int edge = int(std::ceil((bar->x() + bar->FillEnd()) * ratio));
      const int right = int((bar->x() + bar->Channel().Right - 1) * ratio);
      const int top = int(std::ceil((bar->y() + bar->Channel().Top + 1) * ratio));
      const int bottom = int((bar->y() + bar->Channel().Bottom - 1) * ratio);
      for (int y = top; y < bottom && y < screen.height(); ++y)
        for (int x = edge + 1; x < right && x < screen.width(); ++x, ++checked)
          if (screen.pixel(x, y) == green) {
            ADD_FAILURE() << "green at " << x << "," << y << " beyond the edge at " << edge << " (position "
                          << position << ", bar at " << bar->x() << "," << bar->y() << ")";
            return;
          }
    }
  }
  EXPECT_GT(checked, 10000);
}
