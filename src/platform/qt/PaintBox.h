#pragma once
// The host of a painted control: a widget with a persistent off-screen image (its surface) the
// size of the widget. The control draws into the surface through Canvas() whenever it likes (a
// setter that repaints at once, an LED refresh, a ball cursor drawn over a copied picture); what it
// draws stays there until drawn over. The widget's paint event only copies the surface to the
// screen, after calling Paint() when a full repaint is due: on the first showing, after a resize
// and after Invalidate().
//
// Drawing outside the paint event schedules the copy by itself, of the part it drew only, so code
// never calls update().

#include <QWidget>

#include "platform/qt/GraphicsCanvas.h"

namespace plat {

class TPaintBox : public QWidget, public TPersistent {
 public:
  explicit TPaintBox(QWidget* owner = nullptr);
  ~TPaintBox() override;

  int Width() const { return width(); }
  void SetWidth(int width);
  int Height() const { return height(); }
  void SetHeight(int height);

  // Background colour of the control (what its Paint fills with); default white.
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  // The control's own flags: Visible is true unless set false, even before a window shows it;
  // Enabled is false only when disabled explicitly.
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }
  void SetEnabled(bool enabled) { setEnabled(enabled); }
  // The control's font; a change requests a repaint.
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }

  // The canvas over the surface, resized to the widget first when needed.
  TCanvas& Canvas();
  // The surface as drawn so far (for tests and snapshots).
  const QImage& Surface();

  // Draws the whole control onto its canvas. The host calls it from the paint event when a full
  // repaint is due; controls also call it from their setters.
  virtual void Paint() {}

  // Requests a full repaint at the next paint event; repeated requests coalesce. A request made
  // while the paint event is painting is already served by that paint.
  void Invalidate();
  // How many times Invalidate ran (tests check for missing or needless repaints).
  int InvalidateCount() const { return invalidateCount_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Whether the next paint event repaints the whole control (Paint runs then).
  bool RepaintDue() const;
  // The box round what was drawn onto the surface since the last call (empty when nothing was).
  QRect TakeDrawnBounds();

 private:
  // Makes the surface the widget's size; true when it was reallocated.
  bool FitSurface();
  void SurfaceDrawn(const QRect& bounds);

  TBitmap surface_;
  TFont font_;
  TColor color_ = clWhite;
  QRect drawnBounds_;
  // The part of the widget whose copy is scheduled since the last paint event.
  QRect scheduled_;
  bool visible_ = true;
  bool repaintDue_ = true;
  bool inPaintEvent_ = false;
  int invalidateCount_ = 0;
};

}  // namespace plat
