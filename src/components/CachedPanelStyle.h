#pragma once
// The style of read-outs that repaint all the time and stand on their window's plain background:
// the panel of a line edit (its base and its rounded, antialiased outline, most of the cost of a
// read-out's repaint) is drawn once per look, over the palette's window colour, and kept as a
// picture that covers the whole control. Everything else goes to the application's style.
//
// Such a control paints every one of its pixels, so nothing under it is painted again when it
// repaints; the pixels are the very ones of drawing the panel over the window's background. A
// look is the panel's size, state, palette, frame widths, features, direction and pixel ratio.
//
// A read-out over another control keeps its panel on a transparent picture that is blended over
// what is under it: the antialiased corners may differ from drawing in place by a rounding step
// (one level of a channel), which no eye sees.

#include <QPixmap>
#include <QProxyStyle>
#include <vector>

class CachedPanelStyle : public QProxyStyle {
 public:
  // Where the read-out stands: on its window's plain background, or over another control.
  enum class Ground { Window, Control };
  // Gives `edit` the style for its ground.
  static void Apply(QWidget* edit, Ground ground = Ground::Window);

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

 private:
  struct Look {
    QSize size;
    int state = 0;
    qint64 palette = 0;
    int lineWidth = 0, midLineWidth = 0;
    int features = 0;
    int direction = 0;
    qreal ratio = 1;
    friend bool operator==(const Look&, const Look&) = default;
  };

  explicit CachedPanelStyle(Ground ground);

  Ground ground_;
  mutable std::vector<std::pair<Look, QPixmap>> pictures_;
};
