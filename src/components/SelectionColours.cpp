/*
 * Measures the contrast of two colours by the accessibility guidelines' relative luminance and
 * picks text colours for the map grids' selection. Focused data cells take the palette's
 * highlight, other selected data cells the skin's button shadow, and each takes a text colour that
 * reads on it; fixed and unselected cells get no format.
 */
#include "components/SelectionColours.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>

#include "components/SkinColours.h"

namespace {

constexpr double kReadableContrast = 4.5;

double Linear(double channel) {
  // Turns an sRGB channel from 0 to 1 into linear light: 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4,
  // about 0.214.
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(const QColor& colour) {
  return 0.2126 * Linear(colour.redF()) + 0.7152 * Linear(colour.greenF()) + 0.0722 * Linear(colour.blueF());
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  // The 0.05 added to both keeps the ratio finite: white against black gives 1.05 / 0.05 = 21, a
  // colour against itself 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableTextOn(const QColor& background, const QColor& preferred) {
  if (ContrastRatio(background, preferred) >= kReadableContrast) return preferred;
  const QColor black(Qt::black), white(Qt::white);
  // A tie goes to black.
  return ContrastRatio(background, black) >= ContrastRatio(background, white) ? black : white;
}

std::optional<plat::TCellFormat> SelectionCellFormat(const plat::TGridDrawState& state) {
  // Fixed cells are ruled out first, so even a focused fixed cell keeps the grid's own format.
  if (state.fixed) return std::nullopt;
  if (state.focused) {
    const QPalette palette = QApplication::palette();
    const QColor background = palette.color(QPalette::Highlight);
    return plat::TCellFormat{background, ReadableTextOn(background, palette.color(QPalette::HighlightedText)),
                             false};
  }
  if (!state.selected) return std::nullopt;
  const SkinColours skin = CurrentSkinColours();
  return plat::TCellFormat{skin.btnShadow, ReadableTextOn(skin.btnShadow, skin.btnText), false};
}
