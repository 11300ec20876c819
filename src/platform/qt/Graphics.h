#pragma once
// The drawing vocabulary of the painted controls: colours, rectangles and points, and the pen,
// brush and font that a canvas (platform/GraphicsCanvas.h) draws with.
//
// Colours are TColor values: 32 bits, red in the low byte, then green, then blue (0x00BBGGRR).
// A value whose top byte is 0xFF names a system colour (its low byte is the index into a fixed
// table, so the program looks the same on every desktop); clNone stands for "no colour".
//
// The tools report every effective change of a setting through OnChange, and Assign reports once.
// They are not copyable: a tool is an object that others listen to; copy its settings with Assign.

#include <QColor>
#include <QString>
#include <cstdint>
#include <functional>

namespace plat {

// ---------------------------------------------------------------------------------------------
// Objects and notifications

class TObject {
 public:
  virtual ~TObject() = default;
};

// A notification with the object that sends it; "assigned" is bool(handler).
using TNotifyEvent = std::function<void(TObject* sender)>;

class TPersistent : public TObject {
 public:
  // Copies the settings of `source` when it is of a kind this object understands; otherwise does
  // nothing. A null source does nothing.
  virtual void Assign(const TPersistent* source);
};

// ---------------------------------------------------------------------------------------------
// Colours

using TColor = std::uint32_t;

constexpr TColor RGBColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return TColor(red) | (TColor(green) << 8) | (TColor(blue) << 16);
}
constexpr std::uint8_t RedOf(TColor c) {
  return std::uint8_t(c & 0xFF);
}
constexpr std::uint8_t GreenOf(TColor c) {
  return std::uint8_t((c >> 8) & 0xFF);
}
constexpr std::uint8_t BlueOf(TColor c) {
  return std::uint8_t((c >> 16) & 0xFF);
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// System colours: 0xFF000000 plus the index into the fixed table of ColorToRGB.
constexpr TColor SystemColor(std::uint8_t index) {
  return 0xFF000000u | index;
}
constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);

// The plain 0x00BBGGRR colour a value stands for: system colours through the fixed table (an
// unknown index gives black), clNone and clDefault unchanged, other values with the top byte
// cleared.
TColor ColorToRGB(TColor color);
// The Qt colour to draw with; clNone is fully transparent, clDefault black.
QColor ColorToQColor(TColor color);
// The TColor of an opaque Qt colour (the alpha channel is dropped).
TColor ColorFromQColor(const QColor& color);

// ---------------------------------------------------------------------------------------------
// Geometry: a rectangle's right and bottom edges lie outside it (Width = Right - Left).

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// ---------------------------------------------------------------------------------------------
// Tools

enum class TPenStyle : std::uint8_t {
  psSolid,
  psDash,
  psDot,
  psDashDot,
  psDashDotDot,
  psClear,
  psInsideFrame
};
enum class TBrushStyle : std::uint8_t { bsSolid, bsClear };

class TPen : public TPersistent {
 public:
  TPen() = default;
  TPen(const TPen&) = delete;
  TPen& operator=(const TPen&) = delete;

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  // Width in pixels; 0 and 1 both draw one pixel wide. Negative widths count as 0.
  int Width() const { return width_; }
  void SetWidth(int width);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle style);

  // From another TPen: colour, width and style, with one OnChange.
  void Assign(const TPersistent* source) override;

  TNotifyEvent OnChange;

 private:
  void Changed();
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = TPenStyle::psSolid;
};

class TBrush : public TPersistent {
 public:
  TBrush() = default;
  TBrush(const TBrush&) = delete;
  TBrush& operator=(const TBrush&) = delete;

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style);

  void Assign(const TPersistent* source) override;

  TNotifyEvent OnChange;

 private:
  void Changed();
  TColor color_ = clWhite;
  TBrushStyle style_ = TBrushStyle::bsSolid;
};

// Font styles, combined with |.
using TFontStyles = std::uint8_t;
constexpr TFontStyles fsBold = 1;
constexpr TFontStyles fsItalic = 2;
constexpr TFontStyles fsUnderline = 4;
constexpr TFontStyles fsStrikeOut = 8;

// A font sized in points at the pixels per inch of the device it draws on. "Tahoma" is the name
// the controls ask for; the font system substitutes what the machine has.
class TFont : public TPersistent {
 public:
  TFont() = default;
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  QString Name() const { return name_; }
  void SetName(const QString& name);
  int Size() const { return size_; }
  void SetSize(int points);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  // The device's resolution: 96 for the screen and off-screen images, e.g. 600 for a printer.
  int PixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(int pixelsPerInch);
  // Character height in pixels, negative as the font system expects it: -MulDiv(Size, PPI, 72).
  int Height() const;
  // The pixel size to draw with: |Height|, kept within 1..32767.
  int PixelSize() const;

  // From another TFont: name, size in points, colour and style, with one OnChange. The
  // resolution stays this font's own, so a font copied onto a printer canvas is sized for it.
  void Assign(const TPersistent* source) override;

  TNotifyEvent OnChange;

 private:
  void Changed();
  QString name_ = QStringLiteral("Tahoma");
  int size_ = 8;
  TColor color_ = clWindowText;
  TFontStyles style_ = 0;
  int pixelsPerInch_ = 96;
};

}  // namespace plat
