#pragma once
// A grid of fixed-size text cells, painted by us: the map, limit, analysis and learning grids and
// the read-only grids of the diagnosis windows. Optional label rows and columns at the top and left
// (fixed cells), no scroll bars (the widget is exactly as large as its cells), a rectangular
// selection between an anchor and the focused cell, and a format callback that gives each cell its
// colours. The grid repaints only the cells whose text or format changed.
//
// Mouse: a press on a data cell focuses it and anchors the selection there, a drag extends the
// selection to the data cell nearest the pointer (outside the grid too), a press on a label cell
// changes nothing. The press, move and release signals follow the grid's own handling, so a
// handler sees the selection as the gesture left it. Keys: arrows move the focus (the selection
// collapses to it), Shift+arrows extend the selection; an editable grid edits the focused cell on
// F2, a typed character or a double click (Enter keeps the text, Esc drops it).

#include <QAccessible>
#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QLineEdit;

namespace plat {

// A rectangle of cells, inclusive on every side; Left > Right means no cells.
struct TGridRect {
  int Left = -1;
  int Top = -1;
  int Right = -1;
  int Bottom = -1;

  bool Contains(int col, int row) const { return col >= Left && col <= Right && row >= Top && row <= Bottom; }
  bool IsEmpty() const { return Left > Right || Top > Bottom || Left < 0 || Top < 0; }
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

// What the grid knows of a cell when it asks for its format.
struct TGridDrawState {
  bool fixed = false;     // a label cell
  bool selected = false;  // inside the selection (the focused cell included)
  bool focused = false;   // the focused cell
};

struct TCellFormat {
  QColor background;
  QColor text;
  bool bold = false;
  friend bool operator==(const TCellFormat&, const TCellFormat&) = default;
};

// A mouse event on the grid, already turned into cells.
struct TGridMouse {
  QPoint position;  // in the grid's own pixels
  int col = -1;     // the cell under the pointer, -1 outside the cells
  int row = -1;
  int nearestCol = -1;  // the data cell nearest the pointer (clamped to the data cells)
  int nearestRow = -1;
  Qt::MouseButton button = Qt::NoButton;
  Qt::MouseButtons buttons;
  Qt::KeyboardModifiers modifiers;
};

class TSortGrid : public QWidget {
  Q_OBJECT
 public:
  using CellFormatCallback = std::function<TCellFormat(int col, int row, TGridDrawState state)>;

  explicit TSortGrid(QWidget* parent = nullptr);
  ~TSortGrid() override;

  // Cell counts include the label rows and columns; existing texts inside the new size are kept.
  void SetDimensions(int colCount, int rowCount);
  int ColCount() const { return colCount_; }
  int RowCount() const { return rowCount_; }
  void SetFixedCols(int count);
  void SetFixedRows(int count);
  int FixedCols() const { return fixedCols_; }
  int FixedRows() const { return fixedRows_; }

  // Cell sizes in pixels, without the one-pixel grid line that follows each cell.
  void SetDefaultColWidth(int width);
  void SetDefaultRowHeight(int height);
  void SetColWidth(int col, int width);
  int ColWidth(int col) const;
  int RowHeight() const { return rowHeight_; }
  // The pixels a cell covers in the grid, grid line excluded.
  QRect CellRect(int col, int row) const;
  // The cell under a point, or (-1, -1) outside the cells.
  QPoint CellAt(QPoint position) const;

  void SetCell(int col, int row, const QString& text);
  QString Cell(int col, int row) const;

  // The selection is the rectangle between the anchor and the focused cell. An empty selection
  // (the state of a new grid) has no focused cell either.
  TGridRect Selection() const;
  // Anchors at the rectangle's left-top and focuses its right-bottom (clamped to the data cells).
  void SetSelection(const TGridRect& rect);
  void ClearSelection();
  bool IsCellSelected(int col, int row) const { return Selection().Contains(col, row); }
  // The focused cell, or (-1, -1) when there is none.
  QPoint FocusedCell() const { return current_; }

  // Colours of label cells when no callback is set (the cells' colour when a callback is set
  // comes from the callback alone).
  void SetFixedColor(const QColor& colour);
  QColor FixedColor() const { return fixedColour_; }
  void SetCellFormatCallback(CellFormatCallback callback);
  // Asks the callback again for every cell and repaints the cells whose format changed. Call it
  // when something the callback reads outside the grid has changed.
  void RefreshFormats();
  // The format a cell is painted with now.
  TCellFormat CellFormat(int col, int row) const;

  void SetEditable(bool editable);
  bool Editable() const { return editable_; }
  bool IsEditing() const { return editor_ != nullptr; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void MousePressed(const plat::TGridMouse& mouse);
  void MouseMoved(const plat::TGridMouse& mouse);
  void MouseReleased(const plat::TGridMouse& mouse);
  // The selection or the focused cell changed, by the mouse, the keyboard or the program.
  void SelectionChanged();
  // The user finished editing a cell of an editable grid and its text changed.
  void CellEdited(int col, int row, const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int Index(int col, int row) const { return row * colCount_ + col; }
  bool IsDataCell(int col, int row) const;
  bool HasDataCells() const { return colCount_ > fixedCols_ && rowCount_ > fixedRows_; }
  int ColLeft(int col) const;
  QPoint NearestDataCell(QPoint position) const;
  TGridMouse MouseInfo(const QMouseEvent& event) const;
  TGridDrawState DrawState(int col, int row) const;
  TCellFormat AskFormat(int col, int row) const;
  void MoveSelection(QPoint anchor, QPoint current);
  void Relayout();
  void UpdateCell(int col, int row);
  // Tells a screen reader, when one listens, of a change of the grid or of one cell (col, row >= 0).
  void TellReader(QAccessible::Event what, int col, int row);
  void StartEditing(const QString& initialText);
  void FinishEditing(bool keep);

  int colCount_ = 0;
  int rowCount_ = 0;
  int fixedCols_ = 1;
  int fixedRows_ = 1;
  int defaultColWidth_ = 64;
  int rowHeight_ = 24;
  std::vector<int> colWidths_;
  std::vector<QString> texts_;
  std::vector<TCellFormat> formats_;
  QPoint anchor_{-1, -1};
  QPoint current_{-1, -1};
  bool dragging_ = false;
  QColor fixedColour_;
  CellFormatCallback formatCallback_;
  bool editable_ = false;
  QLineEdit* editor_ = nullptr;
};

}  // namespace plat
