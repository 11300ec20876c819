/*
 * Gives screen readers interfaces for controls that Qt would otherwise present as plain widgets:
 * painted controls marked as buttons or as pictures, the sorting grid with its cells, and tab bars
 * with their tabs. ReadAsButton and ReadAsPartOf tag a widget with a property and make sure the
 * factory is installed; Qt's accessibility layer then asks the factory for each widget's
 * interface. Cells and tabs have no widgets, so each control's interface makes their interfaces on
 * demand, registers them, and keeps them in a Parts cache so that asking again for the same cell
 * or tab returns the same interface.
 */
#include "platform/qt/ReaderInterfaces.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QTabBar>
#include <QWidget>
#include <map>
#include <optional>
#include <utility>

#include "platform/qt/KeyboardClick.h"
#include "platform/qt/TSortGrid.h"

namespace plat {

namespace {

// The property name carries a ReadAs value; a widget without it reads as 0, which matches no
// ReadAs case.
constexpr char kReadAs[] = "_mvReadAs";
enum class ReadAs { Button = 1, PartOf = 2 };

// A caption as it is read: without its Alt-key marks.
QString WithoutMarks(const QString& caption) {
  QString read;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // An ampersand drops out and the character after it is kept, so "&Save" reads "Save" and "A &&
    // B" reads "A & B"; a trailing ampersand stays.
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
    read += caption[i];
  }
  return read;
}

QRect OnScreen(const QWidget* widget, const QRect& rect) {
  // Only the top-left corner is mapped to the screen, the size being the same; an empty rectangle
  // gives a null one.
  return rect.isEmpty() ? QRect() : QRect(widget->mapToGlobal(rect.topLeft()), rect.size());
}

// Interfaces of the parts of a control (cells, tabs), made on demand and kept until the control's
// interface goes: the accessibility layer owns them by their ids.
class Parts {
 public:
  Parts() = default;
  Parts(const Parts&) = delete;
  Parts& operator=(const Parts&) = delete;
  ~Parts() {
    // Each interface registered here is deleted with the owning control's interface, so no cell or
    // tab interface outlives it.
    for (const auto& [key, id] : ids_) QAccessible::deleteAccessibleInterface(id);
  }
  template <class Make>
  QAccessibleInterface* Get(std::pair<int, int> key, Make make) const {
    if (const auto found = ids_.find(key); found != ids_.end())
      return QAccessible::accessibleInterface(found->second);
    QAccessibleInterface* made = make();
    ids_.emplace(key, QAccessible::registerAccessibleInterface(made));
    return made;
  }

 private:
  // Mutable so that const accessors such as child() and cellAt() can fill the cache.
  mutable std::map<std::pair<int, int>, QAccessible::Id> ids_;
};

// A part of a control (a cell, a tab): no object or children of its own; the control is its parent.
class LeafReader : public QAccessibleInterface {
 public:
  explicit LeafReader(QWidget* control) : control_(control) {}

  QObject* object() const override { return nullptr; }
  // The top-level window of the control; nullptr once the control is destroyed, which the QPointer
  // below reports.
  QWindow* window() const override { return control_ ? control_->window()->windowHandle() : nullptr; }
  // Parts have no widget of their own, so their parent is whatever interface Qt has for the
  // control.
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(control_); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}

 protected:
  // The state of a part that is gone, or none when it is there.
  std::optional<QAccessible::State> Gone() const {
    // isValid is each subclass's check that the control still exists and still has the part.
    if (isValid()) return std::nullopt;
    QAccessible::State state;
    state.invalid = true;
    return state;
  }

  // A QPointer becomes null when the widget is destroyed, so a part can outlive its control
  // without pointing at a freed widget.
  QPointer<QWidget> control_;
};

// --- painted controls that are clicked

class ButtonReader : public QAccessibleWidget {
 public:
  explicit ButtonReader(QWidget* control) : QAccessibleWidget(control, QAccessible::Button) {}

  QStringList actionNames() const override {
    // The press action is listed first, ahead of whatever actions the widget base offers.
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (action != pressAction()) return QAccessibleWidget::doAction(action);
    // A synthesized press and release at the middle, so the control reacts through the same path
    // as a mouse click; every other action goes to the widget base.
    ClickAtMiddle(widget());  // as the user clicks it
  }
};

// A picture that the button over it speaks for.
class PartReader : public QAccessibleWidget {
 public:
  explicit PartReader(QWidget* picture) : QAccessibleWidget(picture, QAccessible::Graphic) {}
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    // Always reported as invisible, so readers pass over the picture and meet only the button.
    state.invisible = true;
    return state;
  }
};

// --- grids

class CellReader : public LeafReader, public QAccessibleTableCellInterface {
 public:
  CellReader(TSortGrid* grid, int col, int row) : LeafReader(grid), col_(col), row_(row) {}

  // The grid may have shrunk since the cell's interface was made, so the indices are checked
  // against its current counts each time.
  bool isValid() const override { return Grid() && col_ < Grid()->ColCount() && row_ < Grid()->RowCount(); }

  QString text(QAccessible::Text t) const override {
    if (!isValid() || t != QAccessible::Name) return {};
    return Grid()->Cell(col_, row_);
  }
  QRect rect() const override { return isValid() ? OnScreen(Grid(), Grid()->CellRect(col_, row_)) : QRect(); }
  QAccessible::Role role() const override {
    if (!isValid()) return QAccessible::NoRole;
    if (IsData()) return QAccessible::Cell;
    // In a label cell, a cell in a fixed row heads its column and any other heads its row, so the
    // corner cells count as column headers. With one fixed row and one fixed column, (0,0) and
    // (2,0) are column headers and (0,2) is a row header.
    return row_ < Grid()->FixedRows() ? QAccessible::ColumnHeader : QAccessible::RowHeader;
  }
  QAccessible::State state() const override {
    if (const std::optional<QAccessible::State> gone = Gone()) return *gone;
    QAccessible::State state;
    state.invisible = !Grid()->isVisible();
    state.disabled = !Grid()->isEnabled();
    // Only data cells are selectable, focusable and editable; label cells report just visibility
    // and whether they are enabled.
    if (IsData()) {
      state.selectable = true;
      state.focusable = true;
      state.selected = Grid()->IsCellSelected(col_, row_);
      // The grid's focused cell counts only while the grid itself has the focus.
      state.focused = Grid()->hasFocus() && Grid()->FocusedCell() == QPoint(col_, row_);
      state.readOnly = !Grid()->Editable();
      state.editable = Grid()->Editable();
    }
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
  }

  // QAccessibleTableCellInterface
  bool isSelected() const override { return isValid() && Grid()->IsCellSelected(col_, row_); }
  // A cell's headers are the label cells of its column and of its row; a label cell heads itself,
  // which is where a reader's bridge asks for a column's or a row's header.
  QList<QAccessibleInterface*> columnHeaderCells() const override {
    QList<QAccessibleInterface*> headers;
    if (!isValid()) return headers;
    QAccessibleTableInterface* table = Table();
    // Goes through the table's cellAt, so the headers are the same cached interfaces the table
    // hands out for those cells.
    for (int row = 0; table && row < Grid()->FixedRows(); ++row) headers << table->cellAt(row, col_);
    return headers;
  }
  QList<QAccessibleInterface*> rowHeaderCells() const override {
    QList<QAccessibleInterface*> headers;
    if (!isValid()) return headers;
    QAccessibleTableInterface* table = Table();
    for (int col = 0; table && col < Grid()->FixedCols(); ++col) headers << table->cellAt(row_, col);
    return headers;
  }
  int columnIndex() const override { return col_; }
  int rowIndex() const override { return row_; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  // The table is the grid's interface, the parent of every cell.
  QAccessibleInterface* table() const override { return parent(); }

 private:
  // Data cells are the ones past both the fixed rows and the fixed columns.
  bool IsData() const { return isValid() && col_ >= Grid()->FixedCols() && row_ >= Grid()->FixedRows(); }
  QAccessibleTableInterface* Table() const {
    QAccessibleInterface* grid = parent();
    return grid ? grid->tableInterface() : nullptr;
  }

  TSortGrid* Grid() const { return static_cast<TSortGrid*>(control_.data()); }

  int col_;
  int row_;
};

// The grid as a table of all its cells, label cells included: rows and columns count as the grid
// counts them.
class GridReader : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit GridReader(TSortGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}

  TSortGrid* Grid() const { return static_cast<TSortGrid*>(widget()); }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // Every cell is a child, label cells included, numbered row by row.
  int childCount() const override { return Grid()->ColCount() * Grid()->RowCount(); }
  QAccessibleInterface* child(int index) const override {
    const int cols = Grid()->ColCount();
    // A grid with no columns has no children, which also keeps the division below from being by
    // zero.
    if (index < 0 || cols == 0 || index >= childCount()) return nullptr;
    // With 4 columns, child 9 is row 2, column 1; indexOfChild gives back 2 × 4 + 1 = 9.
    return cellAt(index / cols, index % cols);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // Only cells whose parent is this table are counted; any other interface gives -1.
    if (!child || child->parent() != this) return -1;
    auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
    if (!cell) return -1;
    return cell->rowIndex() * Grid()->ColCount() + cell->columnIndex();
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // The point arrives in screen coordinates and is mapped into the grid; CellAt reports a point
    // outside every cell with a negative column.
    const QPoint cell = Grid()->CellAt(Grid()->mapFromGlobal(QPoint(x, y)));
    return cell.x() < 0 ? nullptr : cellAt(cell.y(), cell.x());
  }
  QAccessibleInterface* focusChild() const override {
    const QPoint focused = Grid()->FocusedCell();
    if (!Grid()->hasFocus() || focused.x() < 0) return nullptr;
    return cellAt(focused.y(), focused.x());
  }

  // QAccessibleTableInterface
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    if (row < 0 || column < 0 || row >= Grid()->RowCount() || column >= Grid()->ColCount()) return nullptr;
    TSortGrid* grid = Grid();
    // The closure makes the cell only on the first request for that column and row.
    return cells_.Get({column, row}, [grid, column, row] { return new CellReader(grid, column, row); });
  }
  int selectedCellCount() const override {
    const TGridRect selection = Grid()->Selection();
    // The bounds are inclusive: Left 1 to Right 3 and Top 2 to Bottom 2 give 3 × 1 = 3 cells.
    return selection.IsEmpty()
               ? 0
               : (selection.Right - selection.Left + 1) * (selection.Bottom - selection.Top + 1);
  }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> cells;
    const TGridRect selection = Grid()->Selection();
    if (selection.IsEmpty()) return cells;
    for (int row = selection.Top; row <= selection.Bottom; ++row)
      for (int col = selection.Left; col <= selection.Right; ++col) cells << cellAt(row, col);
    return cells;
  }
  QString columnDescription(int column) const override {
    // A column is described by its text in the top label row, and a row by its text in the first
    // label column; a grid without such a label row or column describes nothing.
    return Grid()->FixedRows() > 0 ? Grid()->Cell(column, 0) : QString();
  }
  QString rowDescription(int row) const override {
    return Grid()->FixedCols() > 0 ? Grid()->Cell(0, row) : QString();
  }
  int selectedColumnCount() const override { return int(selectedColumns().size()); }
  int selectedRowCount() const override { return int(selectedRows().size()); }
  int columnCount() const override { return Grid()->ColCount(); }
  int rowCount() const override { return Grid()->RowCount(); }
  // A whole column or row is selected only when the selection spans every data cell of it.
  QList<int> selectedColumns() const override {
    QList<int> columns;
    const TGridRect selection = Grid()->Selection();
    // With one fixed row and 10 rows, the selection must run from Top 1 to Bottom 9 for its
    // columns to count as selected; rows are checked the same way against the columns.
    if (selection.IsEmpty() || selection.Top != Grid()->FixedRows() ||
        selection.Bottom != Grid()->RowCount() - 1)
      return columns;
    for (int col = selection.Left; col <= selection.Right; ++col) columns << col;
    return columns;
  }
  QList<int> selectedRows() const override {
    QList<int> rows;
    const TGridRect selection = Grid()->Selection();
    if (selection.IsEmpty() || selection.Left != Grid()->FixedCols() ||
        selection.Right != Grid()->ColCount() - 1)
      return rows;
    for (int row = selection.Top; row <= selection.Bottom; ++row) rows << row;
    return rows;
  }
  bool isColumnSelected(int column) const override { return selectedColumns().contains(column); }
  bool isRowSelected(int row) const override { return selectedRows().contains(row); }
  // The selection is the user's, made with the pointer and the keys.
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  // Cells read the grid afresh on each query, so a model change needs nothing done here.
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

 private:
  Parts cells_;
};

// --- tab bars: only the tabs shown

class TabReader : public LeafReader, public QAccessibleActionInterface {
 public:
  TabReader(QTabBar* bar, int index) : LeafReader(bar), index_(index) {}

  // A tab removed since its interface was made makes the interface invalid, the bar being checked
  // for its current count.
  bool isValid() const override { return Bar() && index_ < Bar()->count(); }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    if (t == QAccessible::Name) return WithoutMarks(Bar()->tabText(index_));
    // The tab's tooltip serves as its description; other texts are empty.
    if (t == QAccessible::Description) return Bar()->tabToolTip(index_);
    return {};
  }
  QRect rect() const override { return isValid() ? OnScreen(Bar(), Bar()->tabRect(index_)) : QRect(); }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QAccessible::State state() const override {
    if (const std::optional<QAccessible::State> gone = Gone()) return *gone;
    QAccessible::State state;
    // A tab is invisible when it is hidden itself or its whole bar is, and likewise disabled.
    state.invisible = !Bar()->isVisible() || !Bar()->isTabVisible(index_);
    state.disabled = !Bar()->isEnabled() || !Bar()->isTabEnabled(index_);
    state.selectable = true;
    state.selected = Bar()->currentIndex() == index_;
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    // Only an enabled tab that still exists is pressed, by making it the current tab just as a
    // click does.
    if (action == pressAction() && isValid() && Bar()->isTabEnabled(index_)) Bar()->setCurrentIndex(index_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QTabBar* Bar() const { return static_cast<QTabBar*>(control_.data()); }

  int index_;
};

class TabBarReader : public QAccessibleWidget {
 public:
  explicit TabBarReader(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}

  QTabBar* Bar() const { return static_cast<QTabBar*>(widget()); }

  // The bar is read by the tab it shows, which is what the keyboard acts on when it has the focus.
  QString text(QAccessible::Text t) const override {
    // A bar with no current tab falls back to the widget's own name.
    if (t == QAccessible::Name && Bar()->currentIndex() >= 0)
      return WithoutMarks(Bar()->tabText(Bar()->currentIndex()));
    return QAccessibleWidget::text(t);
  }

  int childCount() const override {
    int shown = 0;
    // Hidden tabs are not children, so the count covers only the tabs shown.
    for (int i = 0; i < Bar()->count(); ++i) shown += Bar()->isTabVisible(i);
    return shown;
  }
  QAccessibleInterface* child(int index) const override {
    for (int i = 0; i < Bar()->count(); ++i) {
      if (!Bar()->isTabVisible(i)) continue;
      // Counts down through the shown tabs only: with tabs 0 to 3 and tab 1 hidden, child 1 is tab
      // 2. The cache key is the bar's own index, so an interface keeps its tab while other tabs
      // are hidden or shown.
      if (index-- == 0) {
        QTabBar* bar = Bar();
        return tabs_.Get({i, 0}, [bar, i] { return new TabReader(bar, i); });
      }
    }
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // The comparison by pointer works because child() returns the same cached interface for a tab
    // each time.
    for (int i = 0; i < childCount(); ++i)
      if (this->child(i) == child) return i;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < childCount(); ++i)
      if (QAccessibleInterface* tab = child(i); tab->rect().contains(x, y)) return tab;
    return nullptr;
  }

 private:
  Parts tabs_;
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  // A marked widget is read as it is marked, whatever its class; an unmarked one falls through to
  // the class checks below.
  switch (static_cast<ReadAs>(widget->property(kReadAs).toInt())) {
    case ReadAs::Button:
      return new ButtonReader(widget);
    case ReadAs::PartOf:
      return new PartReader(widget);
  }
  if (className == QLatin1String("plat::TSortGrid")) return new GridReader(static_cast<TSortGrid*>(widget));
  if (className == QLatin1String("QTabBar")) return new TabBarReader(static_cast<QTabBar*>(widget));
  // Any other widget gets nullptr here, which leaves it to Qt's own interfaces.
  return nullptr;
}

}  // namespace

void InstallReaderInterfaces() {
  // A function-local static is initialized once, even with calls from several threads, so the
  // factory is installed only once however many controls are marked.
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
}

void ReadAsButton(QWidget* control) {
  // The factory goes in first, so it is there when the reader first asks for the control's
  // interface.
  InstallReaderInterfaces();
  control->setProperty(kReadAs, int(ReadAs::Button));
}

void ReadAsPartOf(QWidget* picture) {
  InstallReaderInterfaces();
  picture->setProperty(kReadAs, int(ReadAs::PartOf));
}

}  // namespace plat
