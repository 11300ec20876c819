/*
 * Implements the LED bar meter. The indexed setters resolve an index to a field through the Slot
 * lookups, then repaint. Paint draws frame, background and every LED through Imprimir and records
 * which LEDs are lit; Refresh compares the current lit states with that record and redraws only
 * what changed. AjustarPropiedadesLed gives each LED its scale index and colours. It recounts the
 * LEDs and recomputes LedsEncendidos on each call, so CantidadLeds, LedsEncendidos and
 * LongitudBarra are overwritten at every drawing and every lit-state check.
 */
#include "components/GVumetro.h"

#include <algorithm>
#include <cstdint>

#include "platform/IntConvert.h"

using namespace plat;

TGVumetro::TGVumetro(QWidget* owner) : TGBase(owner) {
  // Only bands 0..2 get colours of their own; the outline colours start equal to the fill colours.
  color_ = {0x008000, 0x00FFFF, 0x0000FF, 0, 0, 0, 0, 0};
  ledColorBorde_ = color_;
  // Thresholds sit at half, three quarters and all of Maximo (50, 75 and 100 with the default
  // 100). The other bands take the largest int, so a scale value above the third threshold still
  // finds band 3.
  maxColor_ = {maximo_ / 2, maximo_ * 3 / 4, maximo_,    0x7FFFFFFF,
               0x7FFFFFFF,  0x7FFFFFFF,      0x7FFFFFFF, 0x7FFFFFFF};
}

// ---------------------------------------------------------------------------------------------
// Indexed properties

bool* TGVumetro::BoolSlot(int index) {
  // Unknown indexes give null, which the setters ignore and the readers turn into false or 0.
  switch (index) {
    case 0:
      return &ledCentrado_;
    case 1:
      return &ledUnico_;
    case 2:
      return &ledMuestraApagados_;
    case 3:
      return &vertical_;
    case 4:
      return &invertido_;
    default:
      return nullptr;
  }
}

TColor* TGVumetro::ColorSlot(int index) {
  // Fill colours take 0..7 and outline colours 10..17; 8, 9 and 18 onward find nothing.
  if (index >= 0 && index < kBands) return &color_[std::size_t(index)];
  if (index >= 10 && index < 10 + kBands) return &ledColorBorde_[std::size_t(index - 10)];
  return nullptr;
}

int* TGVumetro::PropertySlot(int index) {
  // Thresholds take 0..7; the scalar settings take 20..26.
  if (index >= 0 && index < kBands) return &maxColor_[std::size_t(index)];
  switch (index) {
    case 20:
      return &minimo_;
    case 21:
      return &maximo_;
    case 22:
      return &position_;
    case 23:
      return &ledAncho_;
    case 24:
      return &ledSeparacion_;
    case 25:
      return &ledBorderWidth_;
    case 26:
      return &ledCornerWidth_;
    default:
      return nullptr;
  }
}

void TGVumetro::AjustarBool(int index, bool value) {
  bool* slot = BoolSlot(index);
  // An unchanged value skips the repaint.
  if (!slot || *slot == value) return;
  *slot = value;
  Paint();
}

void TGVumetro::AjustarColor(int index, TColor value) {
  TColor* slot = ColorSlot(index);
  if (!slot || *slot == value) return;
  *slot = value;
  Paint();
}

void TGVumetro::AjustarPropiedad(int index, int value) {
  int* slot = PropertySlot(index);
  if (!slot || *slot == value) return;
  *slot = value;
  // The position changes with every live update: only the LEDs are redrawn for it.
  if (index == 22) {
    Refresh();
  } else {
    Paint();
  }
}

bool TGVumetro::BoolAt(int index) const {
  // The const_cast lets the const readers share the lookups; nothing is written through the
  // pointer.
  const bool* slot = const_cast<TGVumetro*>(this)->BoolSlot(index);
  return slot ? *slot : false;
}

TColor TGVumetro::ColorAt(int index) const {
  const TColor* slot = const_cast<TGVumetro*>(this)->ColorSlot(index);
  return slot ? *slot : 0;
}

int TGVumetro::PropertyAt(int index) const {
  const int* slot = const_cast<TGVumetro*>(this)->PropertySlot(index);
  return slot ? *slot : 0;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TGVumetro::Paint() {
  TCanvas& canvas = Canvas();
  canvas.Lock();
  // A full drawing at scale 1 over the whole client area. The lit states are taken after it, so
  // Refresh compares against what was just drawn.
  Imprimir(canvas, TRect{0, 0, Width(), Height()}, false, 1.0, 1.0);
  shownLit_ = LitStates(canvas);
  canvas.Unlock();
}

// Only the LEDs that change are drawn again. LEDs are drawn in order, and an outline thicker than a
// pixel may reach into the next LED, which the full drawing then draws over: from the first LED
// that changes on, all are drawn again then.
void TGVumetro::Refresh() {
  TCanvas& canvas = Canvas();
  canvas.Lock();
  std::vector<bool> lit = LitStates(canvas);
  const int n = int(lit.size());
  int first = 0, last = n - 1;
  // Without a record of the same length (before the first Paint, or after the LED count changed),
  // every LED is drawn.
  if (shownLit_.size() == lit.size()) {
    // Starts with an empty range that widens to the first and last changed LED; e.g. shown 11100,
    // now 11110: first = last = 3.
    first = n;
    last = -1;
    for (int i = 0; i < n; ++i) {
      if (lit[std::size_t(i)] == shownLit_[std::size_t(i)]) continue;
      first = std::min(first, i);
      last = i;
    }
    // Outlines of at most one pixel, with a gap of one pixel or more, cannot reach a neighbour, so
    // only the changed range is drawn. Otherwise drawing runs on to the end of the row.
    const bool apart = ledBorderWidth_ <= 1 && ledSeparacion_ >= 1;
    if (!apart && first <= last) last = n - 1;
  }
  if (first <= last) DrawLeds(canvas, TRect{0, 0, Width(), Height()}, false, 1.0, first, last);
  // The record is replaced even when nothing was drawn.
  shownLit_ = std::move(lit);
  canvas.Unlock();
}

std::vector<bool> TGVumetro::LitStates(TCanvas& canvas) {
  TCanvasState saved(canvas);
  const int n = CalcularCantidadLeds();
  // A negative count gives an empty vector.
  std::vector<bool> lit(std::size_t(std::max(n, 0)));
  for (int i = 0; i < n; ++i) lit[std::size_t(i)] = AjustarPropiedadesLed(canvas, i);
  return lit;
}

void TGVumetro::Imprimir(TCanvas& canvas, const TRect& rect, bool monochrome, double fontScale,
                         double penScale) {
  TGBase::Imprimir(canvas, rect, monochrome, fontScale, penScale);
  ImprimirContenido(canvas, rect, monochrome, fontScale, penScale);
}

int TGVumetro::CalcularCantidadLeds() {
  // The bar runs along the height when vertical, else along the width.
  longitudBarra_ = vertical_ ? Height() : Width();
  const std::int64_t step = std::int64_t(ledAncho_) + ledSeparacion_;
  if (step <= 0) {
    // A broken LED size fits no LED (it would divide by zero or count backwards).
    cantidadLeds_ = 0;
    return 0;
  }
  // Counts the LEDs that fit after the frame on both sides and one gap at each end. E.g. width 81,
  // frame 1, LED 4, gap 2: (81 - 2 - 4) / 6 = 12, or 11 when centred.
  std::int64_t count =
      (std::int64_t(longitudBarra_) - 2 * std::int64_t(BorderWidth()) - 2 * std::int64_t(ledSeparacion_)) /
      step;
  // A centred row needs a middle LED.
  if (ledCentrado_ && !ledUnico_ && count % 2 == 0) --count;
  // Clamped into int with -1 as the lowest kept value, so a bar shorter than its margins reports
  // -1 or 0.
  cantidadLeds_ = int(std::clamp<std::int64_t>(count, -1, 0x7FFFFFFF));
  return cantidadLeds_;
}

bool TGVumetro::AjustarPropiedadesLed(TCanvas& canvas, int led) {
  const int n = CalcularCantidadLeds();
  // An index past the end is treated as the last LED.
  if (led > n - 1) led = n - 1;

  // Scale index j of this LED; `steps` LEDs span the scale, `lightable` of them can be lit.
  int j = led;
  int steps = n;
  int lightable = n;
  // Centred: the middle LED is scale index 0 and the LEDs on either side mirror outward, so `half`
  // steps span each side. E.g. 11 LEDs: half 5; LEDs 2 and 8 both get j 3, and LED 5 gets 0.
  if (ledCentrado_) {
    const int half = n / 2;
    j = led < half ? half - led : (led > half ? led - half : 0);
    steps = half;
    lightable = half + 1;
  } else if (invertido_) {
    // Inverted fills from the other end: LED 0 takes the highest scale index.
    j = n - 1 - led;
  }

  // The scale runs from Minimo to Maximo; an empty scale lights nothing.
  const double span = double(maximo_) - double(minimo_);
  if (span == 0) {
    ledsEncendidos_ = -1;
  } else {
    const double fraction = (double(position_) - minimo_) / span;
    // The highest lit scale index, which is the lit count minus one. E.g. scale 0..100, position
    // 50, 12 LEDs: 0.5 * 12 - 1 = 5, so indexes 0..5 light. The clamp to -1..steps lights nothing
    // below Minimo and everything beyond Maximo.
    ledsEncendidos_ = Trunc(std::clamp(fraction * lightable - 1.0, -1.0, double(steps)));
  }

  // The scale value at this LED's place picks the first band whose threshold reaches it. E.g. j 9
  // of 12 steps on 0..100 gives 75, which is band 1 with the default thresholds.
  const double onScale = steps > 0 ? double(j) * span / steps : 0.0;
  const std::int32_t bandValue = Trunc(minimo_ + onScale);
  // If no band matches, the LED takes the control's colour.
  canvas.Pen().SetColor(Color());
  canvas.Brush().SetColor(Color());
  for (int band = 0; band < kBands; ++band) {
    if (maxColor_[std::size_t(band)] >= bandValue) {
      canvas.Brush().SetColor(color_[std::size_t(band)]);
      canvas.Pen().SetColor(ledColorBorde_[std::size_t(band)]);
      break;
    }
  }
  canvas.Pen().SetStyle(TPenStyle::psSolid);
  canvas.Pen().SetWidth(ledBorderWidth_);
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);

  // In single mode only the LED at the highest lit index is lit.
  const bool lit = ledUnico_ ? j == ledsEncendidos_ : j <= ledsEncendidos_;
  // An unlit LED is filled with the background colour; its outline stays only while unlit LEDs are
  // shown.
  if (!lit) {
    canvas.Brush().SetColor(Color());
    if (!ledMuestraApagados_) canvas.Pen().SetColor(Color());
  }
  return lit;
}

void TGVumetro::ImprimirContenido(TCanvas& canvas, const TRect& rect, bool monochrome, double,
                                  double penScale) {
  // Draws every LED; a count of 0 or below draws none.
  DrawLeds(canvas, rect, monochrome, penScale, 0, CalcularCantidadLeds() - 1);
}

void TGVumetro::DrawLeds(TCanvas& canvas, const TRect& rect, bool monochrome, double penScale, int first,
                         int last) {
  TCanvasState saved(canvas);
  const int n = CalcularCantidadLeds();
  if (n <= 0) return;
  const std::int64_t step = std::int64_t(ledAncho_) + ledSeparacion_;
  // Centres the row along the bar by splitting the leftover length between both ends; e.g. 81 wide
  // with 12 LEDs of step 6: (81 - 72) / 2 = 4.
  const std::int64_t offset = (std::int64_t(longitudBarra_) - step * n) / 2;
  // Across the bar, the LEDs are inset by the frame width plus one gap.
  const std::int64_t inset = std::int64_t(ledSeparacion_) + BorderWidth();
  // Each coordinate is scaled and truncated by itself, then placed at the target's corner.
  auto x = [&](std::int64_t v) { return rect.Left + Trunc(double(v) * penScale); };
  auto y = [&](std::int64_t v) { return rect.Top + Trunc(double(v) * penScale); };
  const std::int64_t width = Width();
  const std::int64_t height = Height();

  for (int i = std::max(first, 0); i <= std::min(last, n - 1); ++i) {
    AjustarPropiedadesLed(canvas, i);
    // In black and white, any colour other than the background becomes black, so lit LEDs and
    // shown outlines stay visible.
    if (monochrome) {
      if (canvas.Pen().Color() != Color()) canvas.Pen().SetColor(clBlack);
      if (canvas.Brush().Color() != Color()) canvas.Brush().SetColor(clBlack);
    }
    canvas.Pen().SetWidth(Trunc(ledBorderWidth_ * penScale));
    const int corner = Trunc(ledCornerWidth_ * penScale);
    const std::int64_t along = offset + step * i;
    // Vertical rows count from the bottom, so LED 0 sits lowest.
    if (vertical_) {
      canvas.RoundRect(x(inset), y(height - (along + ledAncho_)), x(width - inset), y(height - along), corner,
                       corner);
    } else {
      canvas.RoundRect(x(along), y(inset), x(along + ledAncho_), y(height - inset), corner, corner);
    }
  }
}
