#pragma once
// The painted base control: a frame and a background, and Imprimir, the one drawing operation of
// every painted control. Imprimir renders the control onto any canvas, into any rectangle,
// optionally in black and white, with a font scale and a pen scale; screen painting is Imprimir on
// the control's own canvas with its client rectangle and both scales 1. Descendants override
// Imprimir and start with this one.
//
// The setters repaint at once on the control's canvas (Paint), not through Invalidate.

#include "platform/qt/PaintBox.h"

class TGBase : public plat::TPaintBox {
 public:
  explicit TGBase(QWidget* owner = nullptr);  // 81 x 16, white, black font

  // From another TGBase of any kind: the five frame properties, then Color, Enabled, Height,
  // Width, Transparent, Visible and Font; then repaints. Other sources change nothing.
  void Assign(const plat::TPersistent* source) override;
  void Paint() override;
  // Frame and background. The pen scale multiplies the frame width and the corner size.
  virtual void Imprimir(plat::TCanvas& canvas, const plat::TRect& rect, bool monochrome, double fontScale,
                        double penScale);

  // Pixels per inch of the canvas last drawn on; 0 until the first drawing.
  int GetResolucion() const { return resolution_; }

  plat::TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(plat::TColor color);
  bool BorderEnabled() const { return borderEnabled_; }
  void SetBorderEnabled(bool enabled);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int width);  // 1..4 only
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  int CornerWidth() const { return cornerWidth_; }
  void SetCornerWidth(int width);  // clamped to 0..20; repaints even when unchanged

  // Colour components 0..1 of the raw value (top byte ignored, system colours not resolved).
  static double get_red(plat::TColor color) { return (color & 0xFF) / 255.0; }
  static double get_green(plat::TColor color) { return ((color >> 8) & 0xFF) / 255.0; }
  static double get_blue(plat::TColor color) { return ((color >> 16) & 0xFF) / 255.0; }

 private:
  int resolution_ = 0;
  plat::TColor borderColor_ = 0xA57647;
  bool borderEnabled_ = true;
  int borderWidth_ = 1;
  bool transparent_ = false;
  int cornerWidth_ = 0;
};
