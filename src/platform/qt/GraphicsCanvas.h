#pragma once
// The canvas every painted control draws through, and the off-screen images it draws into.
//
// Drawing rules (they are what the controls' geometry is written for, and differ from QPainter's):
// - Shapes from (x1, y1) to (x2, y2) cover x1..x2-1 and y1..y2-1: the right and bottom edges are
//   outside. The pen draws the outline, the brush fills the inside; a clear pen draws no outline
//   (the brush then fills the whole shape), a clear brush leaves the inside untouched.
// - LineTo draws from the pen position to (x, y) without the end pixel, and moves the pen
//   position there. A line of length zero draws nothing.
// - TextOut places the text by its top-left corner, in the font's colour, on a box in the brush
//   colour unless the brush is clear; afterwards the pen position is at the end of the text.
// - Pens of width 0 or 1 are one pixel wide; wider pens have round ends and joins and are always
//   solid (the dash styles apply to thin pens only).
// - Nothing is antialiased: a pixel is either drawn or not, so tests can probe exact pixels.
// - Colours resolve system colours (see platform/Graphics.h).
//
// The tools (Pen, Brush, Font) belong to the canvas and are applied at each drawing call, so code
// sets them first and then draws. Code that changes them and must leave the canvas as it found it
// uses TCanvasState.
//
// Two canvases exist: QtImageCanvas draws into a QImage (the control surfaces of PaintBox.h and
// TBitmap); RecordingCanvas (RecordingCanvas.h) logs the calls for exact tests.

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <span>

#include "platform/qt/Graphics.h"

class QPainter;

namespace plat {

// What GetPixel returns where there is no pixel to read.
constexpr TColor kNoPixel = 0xFFFFFFFFu;

class TCanvas {
 public:
  explicit TCanvas(int pixelsPerInch = 96);
  virtual ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen& Pen() { return pen_; }
  TBrush& Brush() { return brush_; }
  TFont& Font() { return font_; }
  const TPen& Pen() const { return pen_; }
  const TBrush& Brush() const { return brush_; }
  const TFont& Font() const { return font_; }

  // The device resolution, which is the canvas font's (it survives TFont::Assign).
  int PixelsPerInch() const { return font_.PixelsPerInch(); }

  // Nesting lock count: controls hold it while they draw a whole picture. The user-interface
  // thread is the only one that draws, so this is bookkeeping, not a thread lock.
  void Lock() { ++lockCount_; }
  void Unlock() {
    if (lockCount_ > 0) --lockCount_;
  }
  int LockCount() const { return lockCount_; }

  TPoint PenPos() const { return penPos_; }
  virtual void MoveTo(int x, int y);
  virtual void LineTo(int x, int y) = 0;
  // Lines through the points, first to last, without the last point's pixel; leaves PenPos alone.
  virtual void Polyline(std::span<const TPoint> points) = 0;
  virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
  // A rectangle with corners rounded by an ellipse cornerWidth x cornerHeight; 0 gives square
  // corners.
  virtual void RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) = 0;
  // The ellipse inside the box (x1, y1)-(x2, y2).
  virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
  // Fills with the brush only; a clear brush fills nothing.
  virtual void FillRect(const TRect& rect) = 0;
  virtual void TextOut(int x, int y, const QString& text) = 0;
  virtual int TextWidth(const QString& text) = 0;
  virtual int TextHeight(const QString& text) = 0;
  TSize TextExtent(const QString& text) { return {TextWidth(text), TextHeight(text)}; }
  // Copies the source canvas's pixels from sourceRect into dest, replacing what is there (scaled
  // when the sizes differ). A source without pixels copies nothing.
  virtual void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) = 0;
  // The colour of one pixel (0x00BBGGRR), or kNoPixel outside the image or without pixels.
  virtual TColor GetPixel(int x, int y) = 0;
  virtual void SetPixel(int x, int y, TColor color) = 0;

  // The pixels this canvas draws into, for drawing that bypasses the canvas (cairo draws the
  // smooth chart series straight into the image's bits). nullptr when the canvas has no pixels
  // (the recording canvas) or the image is empty. Calling it ends the canvas's own drawing in
  // progress; the next canvas call resumes it, so finish (and flush) the outside drawing before
  // drawing through the canvas again. The format is QImage::Format_ARGB32_Premultiplied.
  virtual QImage* Image() { return nullptr; }

 protected:
  void SetPenPos(TPoint position) { penPos_ = position; }

 private:
  TPen pen_;
  TBrush brush_;
  TFont font_;
  TPoint penPos_;
  int lockCount_ = 0;
};

// Keeps copies of a canvas's pen, brush and font and gives them back when it goes out of scope.
class TCanvasState {
 public:
  explicit TCanvasState(TCanvas& canvas);
  ~TCanvasState();
  TCanvasState(const TCanvasState&) = delete;
  TCanvasState& operator=(const TCanvasState&) = delete;

 private:
  TCanvas& canvas_;
  TPen pen_;
  TBrush brush_;
  TFont font_;
};

// Draws into a QImage with QPainter, keeping the rules above. The image is owned elsewhere (a
// TBitmap or a control surface) and must outlive the canvas; before the owner reallocates or reads
// the image it calls Flush, which ends the drawing in progress.
class QtImageCanvas final : public TCanvas {
 public:
  explicit QtImageCanvas(QImage* target, int pixelsPerInch = 96);
  ~QtImageCanvas() override;

  // Ends the QPainter in progress, so that the image can be read, copied or reallocated.
  void Flush();
  // Called at each drawing with a rectangle (inside the image) that holds every pixel it may have
  // changed: the owner learns which pixels changed.
  void SetDrawnHook(std::function<void(const QRect&)> hook) { drawnHook_ = std::move(hook); }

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
  TColor GetPixel(int x, int y) override;
  void SetPixel(int x, int y, TColor color) override;
  QImage* Image() override;

 private:
  // The painter for the next drawing call with the pen and brush applied, or nullptr when there
  // is nothing to draw into; bounds holds every pixel the call may change.
  QPainter* Begin(bool withPen, bool withBrush, const QRect& bounds);
  // Tells the owner that the pixels within bounds may have changed.
  void Drawn(const QRect& bounds);
  // How far the pen's pixels may reach beyond the line or outline it strokes.
  int PenReach() const;
  // CopyRect between the same place of an image of this one's size and pixel format, without a
  // painter (the instruments copy their face on every move); false when the copy needs the painter.
  bool CopySamePlace(const TRect& dest, const QImage& source, const TRect& sourceRect);
  enum class ShapeKind { Rectangle, RoundRect, Ellipse };
  void DrawShape(ShapeKind kind, int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);

  QImage* target_;
  std::unique_ptr<QPainter> painter_;
  std::function<void(const QRect&)> drawnHook_;
};

// An off-screen image with its own canvas (96 pixels per inch).
class TBitmap {
 public:
  TBitmap();
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  // Reallocates the image when the size changes; the new pixels are transparent. Sizes of 0 (or
  // below) give an empty image, on which drawing does nothing.
  void SetSize(int width, int height);
  TCanvas& Canvas() { return canvas_; }
  QtImageCanvas& ImageCanvas() { return canvas_; }
  // The pixels, with every drawing so far in them.
  const QImage& Image();

 private:
  QImage image_;
  QtImageCanvas canvas_;
};

}  // namespace plat
