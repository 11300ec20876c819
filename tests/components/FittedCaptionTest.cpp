// A fitted caption keeps its own font while it fits and otherwise shrinks to the largest font that does.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "components/FittedCaption.h"

namespace {

// Lays the caption's text out word-wrapped inside its contents rectangle, with the caption's own
// alignment, and says whether the result stays within both the width and the height. A single word
// wider than the box cannot wrap, so it never fits.
bool Fits(const FittedCaption& caption, const QFont& font) {
  const QRect box = caption.contentsRect();
  const QRect needed =
      QFontMetrics(font).boundingRect(box, int(caption.alignment()) | Qt::TextWordWrap, caption.text());
  return needed.width() <= box.width() && needed.height() <= box.height();
}

}  // namespace

TEST(FittedCaption, ShrinksOnlyWhatDoesNotFitAndOnlyAsFarAsNeeded) {
  struct Case {
    const char* text;
    QSize box;
    bool shrinks;
  };
  const Case cases[] = {
      {"Gas", {80, 50}, false},
      {"Two words", {80, 50}, false},
      {"Iddle Injection Time Correction", {80, 40}, true},  // too many lines
      {"Unbreakableword", {80, 50}, true},                  // one word wider than the box
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FittedCaption caption(c.text);
    QFont own = caption.font();
    own.setPointSize(12);
    caption.setFont(own);
    caption.resize(c.box);
    // The fitted font must fit, and must be smaller than the 12-point one exactly in the cases
    // marked to shrink.
    const QFont fitted = caption.FittedFont();
    EXPECT_TRUE(Fits(caption, fitted));
    EXPECT_EQ(fitted.pointSizeF() < own.pointSizeF(), c.shrinks);
    if (c.shrinks) {
      // Half a point more must overflow, so the result is within 0.5 point of the largest size
      // that fits.
      QFont larger = fitted;
      larger.setPointSizeF(fitted.pointSizeF() + 0.5);
      EXPECT_FALSE(Fits(caption, larger)) << "the largest font that fits";
    }
  }
}

TEST(FittedCaption, FontsGivenInPixelsShrinkInPixels) {
  FittedCaption caption("Iddle Injection Time Correction");
  QFont own = caption.font();
  // A font set in pixels is fitted in pixels, here to a size between 7 and 15.
  own.setPixelSize(16);
  caption.setFont(own);
  caption.resize(80, 30);
  const QFont fitted = caption.FittedFont();
  EXPECT_LT(fitted.pixelSize(), 16);
  EXPECT_GE(fitted.pixelSize(), 7);
  EXPECT_TRUE(Fits(caption, fitted));
}
