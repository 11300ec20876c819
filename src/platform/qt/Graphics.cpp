#include "platform/qt/Graphics.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "platform/IntConvert.h"

namespace plat {

void TPersistent::Assign(const TPersistent*) {}

// ---------------------------------------------------------------------------------------------
// Colours

namespace {
// One fixed light scheme, so that the program does not change with the desktop theme.
constexpr std::array<TColor, 31> kSystemColors = {
    RGBColor(200, 200, 200),  // scroll bar
    RGBColor(0, 0, 0),        // desktop
    RGBColor(153, 180, 209),  // active caption
    RGBColor(191, 205, 219),  // inactive caption
    RGBColor(240, 240, 240),  // menu
    RGBColor(255, 255, 255),  // window
    RGBColor(100, 100, 100),  // window frame
    RGBColor(0, 0, 0),        // menu text
    RGBColor(0, 0, 0),        // window text
    RGBColor(0, 0, 0),        // caption text
    RGBColor(180, 180, 180),  // active border
    RGBColor(244, 247, 252),  // inactive border
    RGBColor(171, 171, 171),  // application work space
    RGBColor(0, 120, 215),    // highlight
    RGBColor(255, 255, 255),  // highlight text
    RGBColor(240, 240, 240),  // button face
    RGBColor(160, 160, 160),  // button shadow
    RGBColor(109, 109, 109),  // grey text
    RGBColor(0, 0, 0),        // button text
    RGBColor(0, 0, 0),        // inactive caption text
    RGBColor(255, 255, 255),  // button highlight
    RGBColor(105, 105, 105),  // 3D dark shadow
    RGBColor(227, 227, 227),  // 3D light
    RGBColor(0, 0, 0),        // tool tip text
    RGBColor(255, 255, 225),  // tool tip background
    RGBColor(0, 0, 0),        // (unused)
    RGBColor(0, 102, 204),    // hot light
    RGBColor(185, 209, 234),  // gradient active caption
    RGBColor(215, 228, 242),  // gradient inactive caption
    RGBColor(51, 153, 255),   // menu highlight
    RGBColor(240, 240, 240),  // menu bar
};
}  // namespace

TColor ColorToRGB(TColor color) {
  if (color == clNone || color == clDefault) return color;
  if ((color & 0xFF000000u) == 0xFF000000u) {
    std::uint32_t index = color & 0xFFFFFFu;
    return index < kSystemColors.size() ? kSystemColors[index] : clBlack;
  }
  return color & 0xFFFFFFu;
}

QColor ColorToQColor(TColor color) {
  if (color == clNone) return QColor(0, 0, 0, 0);
  if (color == clDefault) return QColor(0, 0, 0);
  TColor rgb = ColorToRGB(color);
  return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

TColor ColorFromQColor(const QColor& color) {
  QColor rgb = color.toRgb();
  return RGBColor(std::uint8_t(rgb.red()), std::uint8_t(rgb.green()), std::uint8_t(rgb.blue()));
}

// ---------------------------------------------------------------------------------------------
// Pen

void TPen::Changed() {
  if (OnChange) OnChange(this);
}

void TPen::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TPen::SetWidth(int width) {
  width = std::max(width, 0);
  if (width == width_) return;
  width_ = width;
  Changed();
}

void TPen::SetStyle(TPenStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

void TPen::Assign(const TPersistent* source) {
  auto pen = dynamic_cast<const TPen*>(source);
  if (!pen) return;
  color_ = pen->color_;
  width_ = pen->width_;
  style_ = pen->style_;
  Changed();
}

// ---------------------------------------------------------------------------------------------
// Brush

void TBrush::Changed() {
  if (OnChange) OnChange(this);
}

void TBrush::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TBrush::SetStyle(TBrushStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

void TBrush::Assign(const TPersistent* source) {
  auto brush = dynamic_cast<const TBrush*>(source);
  if (!brush) return;
  color_ = brush->color_;
  style_ = brush->style_;
  Changed();
}

// ---------------------------------------------------------------------------------------------
// Font

void TFont::Changed() {
  if (OnChange) OnChange(this);
}

void TFont::SetName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  Changed();
}

void TFont::SetSize(int points) {
  if (points == size_) return;
  size_ = points;
  Changed();
}

void TFont::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TFont::SetStyle(TFontStyles style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

void TFont::SetPixelsPerInch(int pixelsPerInch) {
  if (pixelsPerInch == pixelsPerInch_) return;
  pixelsPerInch_ = pixelsPerInch;
  Changed();
}

namespace {
constexpr std::int64_t kMaxPixelSize = 32767;
}

int TFont::Height() const {
  return -MulDiv(size_, pixelsPerInch_, 72);
}

int TFont::PixelSize() const {
  // A broken size or resolution must still give a font that can be drawn.
  std::int64_t height = std::abs(std::int64_t(Height()));
  return int(std::clamp<std::int64_t>(height, 1, kMaxPixelSize));
}

void TFont::Assign(const TPersistent* source) {
  auto font = dynamic_cast<const TFont*>(source);
  if (!font) return;
  name_ = font->name_;
  size_ = font->size_;
  color_ = font->color_;
  style_ = font->style_;
  Changed();
}

}  // namespace plat
