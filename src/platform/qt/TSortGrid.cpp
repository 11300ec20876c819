/*
 * Implements a self-painted grid of text cells. Texts and formats are stored row-major in flat
 * vectors, and the layout is computed from column widths and one row height. Every change to the
 * selection goes through MoveSelection, which recomputes the formats, emits SelectionChanged and
 * notifies a screen reader. RefreshFormats asks AskFormat, or the format callback, for each cell
 * and repaints only the cells whose format changed. Editing places a CellEditor over the focused
 * cell, and FinishEditing writes the text back through SetCell.
 */
#include "platform/qt/TSortGrid.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <algorithm>

#include "platform/qt/ReaderInterfaces.h"

namespace plat {

namespace {

// One pixel follows every cell, to the right and below. It is left unfilled so that the
// Mid-coloured background shows through as the grid lines.
constexpr int kGridLine = 1;

// The in-place editor: Enter keeps the text, Esc drops it, leaving the cell keeps it.
class CellEditor : public QLineEdit {
 public:
  // finish is called with true to keep the text and false to drop it. Frameless and centred, so
  // the editor looks like the cell text it covers.
  CellEditor(QWidget* parent, std::function<void(bool keep)> finish)
      : QLineEdit(parent), finish_(std::move(finish)) {
    setFrame(false);
    setAlignment(Qt::AlignCenter);
  }
  // A deleted editor still sees its focus leave; by then it must not finish anything.
  void Detach() { finish_ = nullptr; }

 protected:
  // Return and Enter keep the text and Escape drops it; all other keys edit as usual. The event is
  // accepted so the key does not reach the grid.
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter && event->key() != Qt::Key_Escape) return QLineEdit::keyPressEvent(event);
    event->accept();
    if (finish_) finish_(enter);
  }
  // Leaving the editor keeps the text, for example when the user clicks elsewhere.
  void focusOutEvent(QFocusEvent* event) override {
    QLineEdit::focusOutEvent(event);
    if (finish_) finish_(true);
  }

 private:
  std::function<void(bool keep)> finish_;
};

}  // namespace

// StrongFocus lets the grid take focus by click and by Tab, which the keyboard handling needs. The
// paint event fills its whole region, so the widget is marked opaque.
TSortGrid::TSortGrid(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The default label colour is read once from the palette; a later palette change does not update
  // it.
  fixedColour_ = palette().color(QPalette::Button);
  InstallReaderInterfaces();  // read as a table of its cells
}

TSortGrid::~TSortGrid() = default;

// Counts below zero become zero. Nothing changes when both counts are the same as before.
void TSortGrid::SetDimensions(int colCount, int rowCount) {
  colCount = std::max(0, colCount);
  rowCount = std::max(0, rowCount);
  if (colCount == colCount_ && rowCount == rowCount_) return;
  std::vector<QString> texts(static_cast<size_t>(colCount) * static_cast<size_t>(rowCount));
  // Copies the cells that fit in both sizes. Index still uses the old colCount_ here, because
  // colCount_ is only updated after the copy. For example, going from 3×2 to 2×3 moves old cell
  // (1,1), at index 4, to new index 3.
  for (int row = 0; row < std::min(rowCount, rowCount_); ++row)
    for (int col = 0; col < std::min(colCount, colCount_); ++col)
      texts[static_cast<size_t>(row * colCount + col)] =
          std::move(texts_[static_cast<size_t>(Index(col, row))]);
  texts_ = std::move(texts);
  // New columns get the default width; existing columns keep theirs.
  colWidths_.resize(static_cast<size_t>(colCount), defaultColWidth_);
  colCount_ = colCount;
  rowCount_ = rowCount;
  // Formats are reset here and filled again by the RefreshFormats call inside Relayout.
  formats_.assign(texts_.size(), TCellFormat{});
  // If the focused cell or the anchor is no longer a data cell, both are cleared. This is done
  // directly, without MoveSelection, so no signal is sent.
  if (!IsDataCell(current_.x(), current_.y()) || !IsDataCell(anchor_.x(), anchor_.y())) {
    anchor_ = current_ = QPoint(-1, -1);
  }
  Relayout();
}

// A change in the label columns changes which cells are fixed, so the formats are recomputed.
// Sizes do not change, so no relayout is needed.
void TSortGrid::SetFixedCols(int count) {
  fixedCols_ = std::max(0, count);
  if (!IsDataCell(current_.x(), current_.y()) || !IsDataCell(anchor_.x(), anchor_.y())) ClearSelection();
  RefreshFormats();
}

void TSortGrid::SetFixedRows(int count) {
  fixedRows_ = std::max(0, count);
  if (!IsDataCell(current_.x(), current_.y()) || !IsDataCell(anchor_.x(), anchor_.y())) ClearSelection();
  RefreshFormats();
}

// Sets every column to the new width, including columns set by SetColWidth. Widths below 1 become
// 1.
void TSortGrid::SetDefaultColWidth(int width) {
  defaultColWidth_ = std::max(1, width);
  std::fill(colWidths_.begin(), colWidths_.end(), defaultColWidth_);
  Relayout();
}

void TSortGrid::SetDefaultRowHeight(int height) {
  rowHeight_ = std::max(1, height);
  Relayout();
}

// Column indexes out of range are ignored.
void TSortGrid::SetColWidth(int col, int width) {
  if (col < 0 || col >= colCount_) return;
  colWidths_[static_cast<size_t>(col)] = std::max(1, width);
  Relayout();
}

int TSortGrid::ColWidth(int col) const {
  return col >= 0 && col < colCount_ ? colWidths_[static_cast<size_t>(col)] : defaultColWidth_;
}

// Adds width plus grid line for each column before col, stopping at colCount_. ColLeft(colCount_)
// is therefore the full width: 3 columns of 64 give 195.
int TSortGrid::ColLeft(int col) const {
  int left = 0;
  for (int i = 0; i < col && i < colCount_; ++i) left += colWidths_[static_cast<size_t>(i)] + kGridLine;
  return left;
}

// Returns an empty QRect for a cell outside the grid, so UpdateCell on such a cell repaints
// nothing.
QRect TSortGrid::CellRect(int col, int row) const {
  if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return {};
  return QRect(ColLeft(col), row * (rowHeight_ + kGridLine), ColWidth(col), rowHeight_);
}

// The grid line after a cell counts as part of that cell. With rows of 24, y = 24 is row 0 and y =
// 50 is row 2. With columns of 64, x = 64 is column 0. A point to the right of the last column or
// below the last row gives (-1, -1).
QPoint TSortGrid::CellAt(QPoint position) const {
  if (position.x() < 0 || position.y() < 0) return {-1, -1};
  const int row = position.y() / (rowHeight_ + kGridLine);
  int col = -1;
  for (int i = 0, left = 0; i < colCount_; ++i) {
    left += colWidths_[static_cast<size_t>(i)] + kGridLine;
    if (position.x() < left) {
      col = i;
      break;
    }
  }
  if (col < 0 || row >= rowCount_) return {-1, -1};
  return {col, row};
}

// Clamps the point into the widget first, then clamps the cell into the data range. With one label
// row and column, the point (-30, 500) lands in column 0 of the last row and becomes column 1 of
// that row. Returns (-1, -1) only when the grid has no data cells.
QPoint TSortGrid::NearestDataCell(QPoint position) const {
  if (!HasDataCells()) return {-1, -1};
  const QSize size = sizeHint();
  const QPoint inside(std::clamp(position.x(), 0, size.width() - 1),
                      std::clamp(position.y(), 0, size.height() - 1));
  const QPoint cell = CellAt(inside);
  return {std::clamp(cell.x(), fixedCols_, colCount_ - 1), std::clamp(cell.y(), fixedRows_, rowCount_ - 1)};
}

bool TSortGrid::IsDataCell(int col, int row) const {
  return col >= fixedCols_ && col < colCount_ && row >= fixedRows_ && row < rowCount_;
}

// Setting the same text again does nothing. Otherwise the cell is repainted and a screen reader is
// told its name changed.
void TSortGrid::SetCell(int col, int row, const QString& text) {
  if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return;
  QString& cell = texts_[static_cast<size_t>(Index(col, row))];
  if (cell == text) return;
  cell = text;
  UpdateCell(col, row);
  TellReader(QAccessible::NameChanged, col, row);
}

QString TSortGrid::Cell(int col, int row) const {
  if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return {};
  return texts_[static_cast<size_t>(Index(col, row))];
}

// With no focused cell this returns the all -1 rectangle, which IsEmpty reports as empty.
// Otherwise the corners are put in order, so an anchor at (4,5) with focus at (2,3) gives
// (2,3)–(4,5).
TGridRect TSortGrid::Selection() const {
  if (current_.x() < 0) return {};
  return {std::min(anchor_.x(), current_.x()), std::min(anchor_.y(), current_.y()),
          std::max(anchor_.x(), current_.x()), std::max(anchor_.y(), current_.y())};
}

// If any side is negative, or the grid has no data cells, the selection is cleared. Each side is
// clamped into the data cells separately.
void TSortGrid::SetSelection(const TGridRect& rect) {
  if (!HasDataCells() || rect.Left < 0 || rect.Top < 0 || rect.Right < 0 || rect.Bottom < 0) {
    ClearSelection();
    return;
  }
  const auto clampCol = [this](int col) { return std::clamp(col, fixedCols_, colCount_ - 1); };
  const auto clampRow = [this](int row) { return std::clamp(row, fixedRows_, rowCount_ - 1); };
  MoveSelection({clampCol(rect.Left), clampRow(rect.Top)}, {clampCol(rect.Right), clampRow(rect.Bottom)});
}

void TSortGrid::ClearSelection() {
  MoveSelection({-1, -1}, {-1, -1});
}

// When nothing changes, the early return avoids a repaint, the signal and reader events. The
// formats are recomputed before the signal, so the callback and handlers see the new selection.
// The reader is moved to the new cell only while the grid has focus.
void TSortGrid::MoveSelection(QPoint anchor, QPoint current) {
  if (anchor == anchor_ && current == current_) return;
  anchor_ = anchor;
  current_ = current;
  RefreshFormats();
  emit SelectionChanged();
  if (current_.x() >= 0 && hasFocus()) TellReader(QAccessible::Focus, current_.x(), current_.y());
  TellReader(QAccessible::SelectionWithin, -1, -1);
}

// Does nothing unless an accessibility client is active. The child index is the row-major Index,
// label cells included: in 5 columns, cell (2,1) is child 7.
void TSortGrid::TellReader(QAccessible::Event what, int col, int row) {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent event(this, what);
  if (col >= 0 && row >= 0) event.setChild(Index(col, row));
  QAccessible::updateAccessibility(&event);
}

void TSortGrid::SetFixedColor(const QColor& colour) {
  fixedColour_ = colour;
  RefreshFormats();
}

void TSortGrid::SetCellFormatCallback(CellFormatCallback callback) {
  formatCallback_ = std::move(callback);
  RefreshFormats();
}

TGridDrawState TSortGrid::DrawState(int col, int row) const {
  TGridDrawState state;
  state.fixed = !IsDataCell(col, row);
  state.focused = !state.fixed && current_ == QPoint(col, row);
  state.selected = !state.fixed && Selection().Contains(col, row);
  return state;
}

// If a callback is set, its result is used for every cell. Without one, the order is: label
// colour, then highlight for selected cells, then the base colours. Bold is never set by default.
TCellFormat TSortGrid::AskFormat(int col, int row) const {
  const TGridDrawState state = DrawState(col, row);
  if (formatCallback_) return formatCallback_(col, row, state);
  const QPalette& colours = palette();
  if (state.fixed) return {fixedColour_, colours.color(QPalette::ButtonText), false};
  if (state.selected)
    return {colours.color(QPalette::Highlight), colours.color(QPalette::HighlightedText), false};
  return {colours.color(QPalette::Base), colours.color(QPalette::Text), false};
}

// Only cells whose format differs from the cached one are stored and repainted.
void TSortGrid::RefreshFormats() {
  for (int row = 0; row < rowCount_; ++row) {
    for (int col = 0; col < colCount_; ++col) {
      TCellFormat format = AskFormat(col, row);
      TCellFormat& cached = formats_[static_cast<size_t>(Index(col, row))];
      if (format == cached) continue;
      cached = std::move(format);
      UpdateCell(col, row);
    }
  }
}

TCellFormat TSortGrid::CellFormat(int col, int row) const {
  if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return {};
  return formats_[static_cast<size_t>(Index(col, row))];
}

void TSortGrid::UpdateCell(int col, int row) {
  update(CellRect(col, row));
}

// The widget is fixed to exactly the size of its cells. A reader is told the whole table model was
// reset.
void TSortGrid::Relayout() {
  setFixedSize(sizeHint());
  RefreshFormats();
  update();
  if (QAccessible::isActive()) {
    QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
  }
}

// Height is rows times (row height + grid line): 2 rows of 24 give 50.
QSize TSortGrid::sizeHint() const {
  return {ColLeft(colCount_), rowCount_ * (rowHeight_ + kGridLine)};
}

void TSortGrid::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // The fill shows only in the one-pixel gaps between cells, where it draws the grid lines.
  painter.fillRect(event->rect(), palette().color(QPalette::Mid));
  const QFont normal = font();
  QFont bold = normal;
  bold.setBold(true);
  for (int row = 0; row < rowCount_; ++row) {
    for (int col = 0; col < colCount_; ++col) {
      const QRect rect = CellRect(col, row);
      // Cells outside the repaint region are skipped, which is what lets UpdateCell repaint a
      // single cell.
      if (!event->region().intersects(rect)) continue;
      const TCellFormat& format = formats_[static_cast<size_t>(Index(col, row))];
      painter.fillRect(rect, format.background);
      const QString& text = texts_[static_cast<size_t>(Index(col, row))];
      if (text.isEmpty()) continue;
      painter.setFont(format.bold ? bold : normal);
      painter.setPen(format.text);
      painter.drawText(rect, Qt::AlignCenter, text);
    }
  }
  // The focus frame is drawn only while the grid has focus, a cell is focused and no editor covers
  // that cell. It is inset one pixel and uses the cell background.
  if (hasFocus() && current_.x() >= 0 && !editor_) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = CellRect(current_.x(), current_.y()).adjusted(1, 1, -1, -1);
    option.backgroundColor = formats_[static_cast<size_t>(Index(current_.x(), current_.y()))].background;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
}

TGridMouse TSortGrid::MouseInfo(const QMouseEvent& event) const {
  TGridMouse mouse;
  mouse.position = event.position().toPoint();
  const QPoint cell = CellAt(mouse.position);
  mouse.col = cell.x();
  mouse.row = cell.y();
  const QPoint nearest = NearestDataCell(mouse.position);
  mouse.nearestCol = nearest.x();
  mouse.nearestRow = nearest.y();
  mouse.button = event.button();
  mouse.buttons = event.buttons();
  mouse.modifiers = event.modifiers();
  return mouse;
}

// A press anywhere first ends an open edit and keeps its text. Shift extends the selection only if
// a cell is already focused. The signal is emitted after the selection has changed.
void TSortGrid::mousePressEvent(QMouseEvent* event) {
  if (editor_) FinishEditing(true);
  const TGridMouse mouse = MouseInfo(*event);
  if (event->button() == Qt::LeftButton && IsDataCell(mouse.col, mouse.row)) {
    const QPoint cell(mouse.col, mouse.row);
    const bool extend = (event->modifiers() & Qt::ShiftModifier) && current_.x() >= 0;
    MoveSelection(extend ? anchor_ : cell, cell);
    dragging_ = true;
  }
  emit MousePressed(mouse);
}

// The drag follows the nearest data cell, so dragging outside the grid still extends the selection
// to the edge cells.
void TSortGrid::mouseMoveEvent(QMouseEvent* event) {
  const TGridMouse mouse = MouseInfo(*event);
  if (dragging_ && (event->buttons() & Qt::LeftButton) && mouse.nearestCol >= 0)
    MoveSelection(anchor_, {mouse.nearestCol, mouse.nearestRow});
  emit MouseMoved(mouse);
}

void TSortGrid::mouseReleaseEvent(QMouseEvent* event) {
  const TGridMouse mouse = MouseInfo(*event);
  if (dragging_ && event->button() == Qt::LeftButton) {
    if (mouse.nearestCol >= 0) MoveSelection(anchor_, {mouse.nearestCol, mouse.nearestRow});
    dragging_ = false;
  }
  emit MouseReleased(mouse);
}

// On an editable data cell, a double click selects that one cell and edits it, starting from its
// current text. Any other double click is handled as a press.
void TSortGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint cell = CellAt(event->position().toPoint());
  if (editable_ && IsDataCell(cell.x(), cell.y())) {
    MoveSelection(cell, cell);
    StartEditing(Cell(cell.x(), cell.y()));
    return;
  }
  mousePressEvent(event);
}

void TSortGrid::keyPressEvent(QKeyEvent* event) {
  int dx = 0, dy = 0;
  switch (event->key()) {
    case Qt::Key_Left:
      dx = -1;
      break;
    case Qt::Key_Right:
      dx = 1;
      break;
    case Qt::Key_Up:
      dy = -1;
      break;
    case Qt::Key_Down:
      dy = 1;
      break;
    default:
      break;
  }
  // The first arrow press with no focused cell goes to the first data cell, whatever the
  // direction. After that, moves stop at the edges: Right on the last column stays there.
  if ((dx != 0 || dy != 0) && HasDataCells()) {
    QPoint target;
    if (current_.x() < 0) {
      target = QPoint(fixedCols_, fixedRows_);
    } else {
      target = QPoint(std::clamp(current_.x() + dx, fixedCols_, colCount_ - 1),
                      std::clamp(current_.y() + dy, fixedRows_, rowCount_ - 1));
    }
    const bool extend = (event->modifiers() & Qt::ShiftModifier) && current_.x() >= 0;
    MoveSelection(extend ? anchor_ : target, target);
    event->accept();
    return;
  }
  // F2 edits starting from the cell's text. A printable character typed without Ctrl or Alt starts
  // an edit that replaces the text with that character.
  if (editable_ && current_.x() >= 0) {
    if (event->key() == Qt::Key_F2) {
      StartEditing(Cell(current_.x(), current_.y()));
      event->accept();
      return;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      StartEditing(typed);
      event->accept();
      return;
    }
  }
  // Keys the grid does not handle go to QWidget, which passes them on to the parent.
  QWidget::keyPressEvent(event);
}

// The focused cell is repainted so its focus frame appears, and a reader is moved to that cell.
void TSortGrid::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (current_.x() < 0) return;
  UpdateCell(current_.x(), current_.y());
  TellReader(QAccessible::Focus, current_.x(), current_.y());  // the reader goes on to the cell
}

void TSortGrid::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  // The focused cell is repainted so its focus frame goes away.
  if (current_.x() >= 0) UpdateCell(current_.x(), current_.y());
}

void TSortGrid::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The default formats come from the palette, so a palette change recomputes them. A font change
  // only needs a repaint.
  if (event->type() == QEvent::PaletteChange) RefreshFormats();
  if (event->type() == QEvent::FontChange) update();
}

// Turning editing off drops any open edit without keeping its text.
void TSortGrid::SetEditable(bool editable) {
  if (!editable && editor_) FinishEditing(false);
  editable_ = editable;
}

void TSortGrid::StartEditing(const QString& initialText) {
  // Only one editor at a time, and only on a focused cell. The editor covers the cell and takes
  // focus.
  if (editor_ || current_.x() < 0) return;
  editor_ = new CellEditor(this, [this](bool keep) { FinishEditing(keep); });
  editor_->setGeometry(CellRect(current_.x(), current_.y()));
  editor_->setText(initialText);
  editor_->show();
  editor_->setFocus();
}

// editor_ is cleared and the editor detached before it is hidden. Otherwise the focus-out from
// hiding it would call FinishEditing again. deleteLater is needed because this may run inside the
// editor's own keyPressEvent.
void TSortGrid::FinishEditing(bool keep) {
  if (!editor_) return;
  QLineEdit* editor = editor_;
  editor_ = nullptr;  // the editor's focus-out below must not finish a second time
  const QString text = editor->text();
  const QPoint cell = current_;
  static_cast<CellEditor*>(editor)->Detach();
  editor->hide();
  editor->deleteLater();
  // Focus goes back to the grid, so the keyboard keeps working on the cells.
  setFocus();
  // Nothing is written, and no signal is sent, when the edit is dropped, there is no focused cell,
  // or the text is unchanged.
  if (!keep || cell.x() < 0 || text == Cell(cell.x(), cell.y())) return;
  SetCell(cell.x(), cell.y(), text);
  emit CellEdited(cell.x(), cell.y(), text);
}

}  // namespace plat
