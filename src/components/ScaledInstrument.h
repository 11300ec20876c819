#pragma once
// What the dial, the bar indicator and the linear gauge have in common: a position on a scale, kept
// as set and drawn clamped into the range, and a face (everything that does not move with the
// position) kept as a picture, so that a new position costs a copy of the face and the moving part.
//
// Setters repaint (on the next paint event) only when they change something; a position beyond an
// end that was beyond the same end already changes nothing on screen. A new position on a control
// already on screen is drawn at once, restoring the face only where the moving part was, so that
// only the pixels the move touches are copied to the screen.

#include "components/InstrumentScale.h"
#include "platform/qt/PaintBox.h"

class ScaledInstrument : public plat::TPaintBox {
 public:
  void SetRange(double min, double max);
  double PositionMin() const { return scale_.Min(); }
  double PositionMax() const { return scale_.Max(); }
  void SetPosition(double position);
  double Position() const { return position_; }
  // The position as drawn.
  double DrawnPosition() const { return scale_.Clamp(position_); }

  void Paint() override;

 protected:
  // Range 0 to 100, the button-face colour, and no painting under the control: the face covers it.
  explicit ScaledInstrument(QWidget* owner);

  // The face onto its picture, and the moving part over the face on the control's canvas.
  virtual void DrawFace(plat::TCanvas& canvas) = 0;
  virtual void DrawMoving(plat::TCanvas& canvas) = 0;
  // A setting drawn into the face changed.
  void FaceChanged() {
    face_.Changed();
    Invalidate();
  }
  // The whole control in its colour.
  void FillBackground(plat::TCanvas& canvas);
  const InstrumentScale& Scale() const { return scale_; }

 private:
  // The face (all of it, or where the moving part was) and the moving part at the position.
  void Draw(bool wholeFace);

  InstrumentScale scale_;
  InstrumentFace face_;
  // The box round the moving part as last drawn.
  QRect moving_;
  double position_ = 0;
};
