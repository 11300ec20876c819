#pragma once
// The LED bar meter: a row of small lamps showing one integer, Position, on the scale
// Minimo..Maximo. The LEDs up to the position are lit in the colour of the band their place on the
// scale falls in (up to eight bands, each bounded by its threshold); unlit LEDs show their outline
// or are hidden. The row runs horizontally or vertically, fills from either end, grows from the
// centre, or lights only the LED at the position.
//
// Properties are set through three indexed setters, which repaint at once; a new Position redraws
// the LEDs only (Refresh), frame and background are left as they are.

#include <array>
#include <vector>

#include "components/GBase.h"

class TGVumetro : public TGBase {
 public:
  static constexpr int kBands = 8;

  explicit TGVumetro(QWidget* owner = nullptr);

  void Paint() override;
  void Imprimir(plat::TCanvas& canvas, const plat::TRect& rect, bool monochrome, double fontScale,
                double penScale) override;
  // The LEDs alone, drawn over what the control's canvas shows: those whose state changed since
  // they were last drawn there.
  virtual void Refresh();
  // The LEDs onto any canvas, placed at rect's top-left corner and scaled by the pen scale.
  void ImprimirContenido(plat::TCanvas& canvas, const plat::TRect& rect, bool monochrome, double fontScale,
                         double penScale);
  // Computes LongitudBarra and CantidadLeds and returns the count (0 or below: no LED fits).
  int CalcularCantidadLeds();
  // Computes LedsEncendidos and sets the canvas's pen and brush for LED `led`; true when it is lit.
  bool AjustarPropiedadesLed(plat::TCanvas& canvas, int led);

  // 0 LedCentrado, 1 LedUnico, 2 LedMuestraApagados, 3 Vertical, 4 Invertido.
  void AjustarBool(int index, bool value);
  // 0..7 fill colour of band 0..7 (Color0..Color7), 10..17 outline colour (LedColorBorde0..7).
  void AjustarColor(int index, plat::TColor value);
  // 0..7 band thresholds (MaxColor0..7), 20 Minimo, 21 Maximo, 22 Position (redraws the LEDs
  // only), 23 LedAncho, 24 LedSeparacion, 25 LedBorderWidth, 26 LedCornerWidth. No value is bounded.
  void AjustarPropiedad(int index, int value);
  // Readers with the setters' indexes; other indexes give false or 0.
  bool BoolAt(int index) const;
  plat::TColor ColorAt(int index) const;
  int PropertyAt(int index) const;

  int Position() const { return position_; }
  int Minimo() const { return minimo_; }
  int Maximo() const { return maximo_; }
  // Computed at every drawing.
  int CantidadLeds() const { return cantidadLeds_; }
  int LedsEncendidos() const { return ledsEncendidos_; }
  int LongitudBarra() const { return longitudBarra_; }

 private:
  bool* BoolSlot(int index);
  plat::TColor* ColorSlot(int index);
  int* PropertySlot(int index);
  // Whether each LED is lit at the current position.
  std::vector<bool> LitStates(plat::TCanvas& canvas);
  // LEDs `first` to `last`, in order, as ImprimirContenido draws them.
  void DrawLeds(plat::TCanvas& canvas, const plat::TRect& rect, bool monochrome, double penScale, int first,
                int last);

  bool ledCentrado_ = false;
  bool ledUnico_ = false;
  bool ledMuestraApagados_ = true;
  bool invertido_ = false;
  bool vertical_ = false;
  int ledAncho_ = 4;
  int ledSeparacion_ = 2;
  int ledBorderWidth_ = 2;
  int ledCornerWidth_ = 5;
  std::array<plat::TColor, kBands> color_{};
  std::array<plat::TColor, kBands> ledColorBorde_{};
  std::array<int, kBands> maxColor_{};
  int minimo_ = 0;
  int maximo_ = 100;
  int position_ = 50;
  int cantidadLeds_ = 0;
  int ledsEncendidos_ = -1;
  int longitudBarra_ = 0;
  // The LEDs' states as last drawn onto the control's own canvas.
  std::vector<bool> shownLit_;
};
