#pragma once
// A canvas that draws nothing and logs every drawing call with the pen, brush and font in force at
// that moment, so tests can check a control's drawing exactly. Text metrics are fixed (every
// character charWidth pixels wide, every text lineHeight pixels tall) so that layouts do not depend
// on the fonts of the machine.

#include <string>
#include <vector>

#include "platform/qt/GraphicsCanvas.h"

namespace plat {

struct RecordedOp {
  enum class Kind {
    MoveTo,
    LineTo,
    Polyline,
    Rectangle,
    RoundRect,
    Ellipse,
    FillRect,
    TextOut,
    CopyRect,
    SetPixel
  };

  Kind kind{};
  // The call's integer arguments in order: points as x, y pairs; rectangles as left, top, right,
  // bottom; CopyRect as the destination then the source rectangle; SetPixel as x, y, colour.
  std::vector<int> args;
  QString text;  // TextOut only

  TColor penColor = 0;
  int penWidth = 0;
  TPenStyle penStyle{};
  TColor brushColor = 0;
  TBrushStyle brushStyle{};
  QString fontName;
  int fontSize = 0;  // points
  int fontPixelSize = 0;
  TColor fontColor = 0;
  TFontStyles fontStyle = 0;

  // The call as text, e.g. "RoundRect(4,3,8,13,5,5)" or "TextOut(7,10,\"10\")": readable test
  // expectations and failure messages.
  std::string ToString() const;
};

const char* KindName(RecordedOp::Kind kind);

class RecordingCanvas final : public TCanvas {
 public:
  explicit RecordingCanvas(int pixelsPerInch = 96, int charWidth = 6, int lineHeight = 13);

  std::vector<RecordedOp> ops;
  // The ToString of every op, in order.
  std::vector<std::string> Calls() const;
  // Only the ops of one kind.
  std::vector<RecordedOp> OpsOf(RecordedOp::Kind kind) const;

  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Polyline(std::span<const TPoint> points) override;
  void Rectangle(int x1, int y1, int x2, int y2) override;
  void RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void FillRect(const TRect& rect) override;
  void TextOut(int x, int y, const QString& text) override;
  int TextWidth(const QString& text) override;
  int TextHeight(const QString& text) override;
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) override;
  // No pixels: always kNoPixel.
  TColor GetPixel(int x, int y) override;
  void SetPixel(int x, int y, TColor color) override;

 private:
  void Record(RecordedOp::Kind kind, std::vector<int> args, const QString& text = {});

  int charWidth_;
  int lineHeight_;
};

}  // namespace plat
