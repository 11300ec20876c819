#pragma once
// The style of read-outs that repaint all the time and stand on their window's plain background:
// the panel of a line edit (its base and its rounded, antialiased outline, most of the cost of a
// read-out's repaint) is drawn once per look, over the palette's window colour, and kept as a
// picture that covers the whole control. Everything else goes to the application's style.
//
// Such a control paints every one of its pixels, so nothing under it is painted again when it
// repaints; the pixels are the very ones of drawing the panel over the window's background. A
// look is the panel's size, state, palette, frame widths, features, direction and pixel ratio.

#include <QPixmap>
#include <QProxyStyle>
#include <vector>

class CachedPanelStyle : public QProxyStyle {
 public:
  // Gives `edit` this style; the edit must stand on its window's plain background.
  static void Apply(QWidget* edit);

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

  CachedPanelStyle();

  mutable std::vector<std::pair<Look, QPixmap>> pictures_;
};
