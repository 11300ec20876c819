/*
 * Keeps a log of drawing calls without drawing anything. Each drawing override turns its arguments
 * into a flat list of integers and passes them to Record. Record copies the pen, brush and font in
 * force into a RecordedOp and appends it to ops. Calls and OpsOf read the log back through
 * ToString and KindName. Only MoveTo, LineTo and TextOut change the pen position, and text sizes
 * come from the fixed metrics given to the constructor.
 */
#include "platform/qt/RecordingCanvas.h"

namespace plat {

// Returns "?" for a value that matches no enumerator, such as an integer cast to Kind.
const char* KindName(RecordedOp::Kind kind) {
  switch (kind) {
    case RecordedOp::Kind::MoveTo:
      return "MoveTo";
    case RecordedOp::Kind::LineTo:
      return "LineTo";
    case RecordedOp::Kind::Polyline:
      return "Polyline";
    case RecordedOp::Kind::Rectangle:
      return "Rectangle";
    case RecordedOp::Kind::RoundRect:
      return "RoundRect";
    case RecordedOp::Kind::Ellipse:
      return "Ellipse";
    case RecordedOp::Kind::FillRect:
      return "FillRect";
    case RecordedOp::Kind::TextOut:
      return "TextOut";
    case RecordedOp::Kind::CopyRect:
      return "CopyRect";
    case RecordedOp::Kind::SetPixel:
      return "SetPixel";
  }
  return "?";
}

// Builds the name, then the arguments joined by commas; with no arguments this gives "Polyline()".
// Only TextOut adds the quoted text, converted to UTF-8.
std::string RecordedOp::ToString() const {
  std::string result = KindName(kind);
  result += '(';
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) result += ',';
    result += std::to_string(args[i]);
  }
  if (kind == Kind::TextOut) result += ",\"" + text.toStdString() + '"';
  result += ')';
  return result;
}

// pixelsPerInch goes to TCanvas; charWidth and lineHeight set the fixed text metrics.
RecordingCanvas::RecordingCanvas(int pixelsPerInch, int charWidth, int lineHeight)
    : TCanvas(pixelsPerInch), charWidth_(charWidth), lineHeight_(lineHeight) {}

std::vector<std::string> RecordingCanvas::Calls() const {
  std::vector<std::string> calls;
  calls.reserve(ops.size());
  for (const RecordedOp& op : ops) calls.push_back(op.ToString());
  return calls;
}

std::vector<RecordedOp> RecordingCanvas::OpsOf(RecordedOp::Kind kind) const {
  std::vector<RecordedOp> selected;
  for (const RecordedOp& op : ops)
    if (op.kind == kind) selected.push_back(op);
  return selected;
}

// Copies the drawing state when the call is made, so a later change of pen or font does not alter
// ops already logged.
void RecordingCanvas::Record(RecordedOp::Kind kind, std::vector<int> args, const QString& text) {
  RecordedOp op;
  op.kind = kind;
  op.args = std::move(args);
  op.text = text;
  op.penColor = Pen().Color();
  op.penWidth = Pen().Width();
  op.penStyle = Pen().Style();
  op.brushColor = Brush().Color();
  op.brushStyle = Brush().Style();
  op.fontName = Font().Name();
  op.fontSize = Font().Size();
  op.fontPixelSize = Font().PixelSize();
  op.fontColor = Font().Color();
  op.fontStyle = Font().Style();
  ops.push_back(std::move(op));
}

// The base call moves the pen position, so later calls that depend on it start from the right
// place.
void RecordingCanvas::MoveTo(int x, int y) {
  TCanvas::MoveTo(x, y);
  Record(RecordedOp::Kind::MoveTo, {x, y});
}

// Only moves the pen position; the base LineTo is not called, so nothing is drawn.
void RecordingCanvas::LineTo(int x, int y) {
  SetPenPos({x, y});
  Record(RecordedOp::Kind::LineTo, {x, y});
}

void RecordingCanvas::Polyline(std::span<const TPoint> points) {
  std::vector<int> args;
  args.reserve(points.size() * 2);
  for (const TPoint& point : points) {
    args.push_back(point.X);
    args.push_back(point.Y);
  }
  Record(RecordedOp::Kind::Polyline, std::move(args));
}

void RecordingCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  Record(RecordedOp::Kind::Rectangle, {x1, y1, x2, y2});
}

void RecordingCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) {
  Record(RecordedOp::Kind::RoundRect, {x1, y1, x2, y2, cornerWidth, cornerHeight});
}

void RecordingCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  Record(RecordedOp::Kind::Ellipse, {x1, y1, x2, y2});
}

void RecordingCanvas::FillRect(const TRect& rect) {
  Record(RecordedOp::Kind::FillRect, {rect.Left, rect.Top, rect.Right, rect.Bottom});
}

// Logs the call first, then moves the pen to the end of the text: "AB" at x = 7 with charWidth 6
// leaves the pen at (19, y).
void RecordingCanvas::TextOut(int x, int y, const QString& text) {
  Record(RecordedOp::Kind::TextOut, {x, y}, text);
  SetPenPos({x + TextWidth(text), y});
}

// Counts UTF-16 code units times charWidth: "10" gives 12 with the default 6.
int RecordingCanvas::TextWidth(const QString& text) {
  return int(text.size()) * charWidth_;
}

// Every text has the same height, the empty one included.
int RecordingCanvas::TextHeight(const QString&) {
  return lineHeight_;
}

// The source canvas is ignored; only the two rectangles are logged.
void RecordingCanvas::CopyRect(const TRect& dest, TCanvas&, const TRect& sourceRect) {
  Record(RecordedOp::Kind::CopyRect, {dest.Left, dest.Top, dest.Right, dest.Bottom, sourceRect.Left,
                                      sourceRect.Top, sourceRect.Right, sourceRect.Bottom});
}

// No pixel is stored, so even a pixel set by SetPixel reads back as kNoPixel.
TColor RecordingCanvas::GetPixel(int, int) {
  return kNoPixel;
}

void RecordingCanvas::SetPixel(int x, int y, TColor color) {
  Record(RecordedOp::Kind::SetPixel, {x, y, int(color)});
}

}  // namespace plat
