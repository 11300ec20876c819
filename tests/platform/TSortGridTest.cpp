// The grid control: cell geometry, mouse and keyboard selection, the format callback, repaints
// limited to changed cells, and in-place editing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <vector>

#include "platform/qt/TSortGrid.h"

using namespace plat;

namespace {

void settle() {
  // Several passes let events posted while handling earlier ones, such as repaints, run too.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

QPoint CentreOf(const TSortGrid& grid, int col, int row) {
  return grid.CellRect(col, row).center();
}

void Mouse(TSortGrid& grid, QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // Press and release name the left button as the one that changed, and a move names none. The
  // held set is empty only on release.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(at), grid.mapToGlobal(QPointF(at)), button, held, modifiers);
  QApplication::sendEvent(&grid, &event);
}

void Drag(TSortGrid& grid, QPoint from, QPoint to) {
  Mouse(grid, QEvent::MouseButtonPress, from);
  // The midpoint move makes the grid see the pointer cross cells rather than jump.
  Mouse(grid, QEvent::MouseMove, (from + to) / 2);
  Mouse(grid, QEvent::MouseMove, to);
  Mouse(grid, QEvent::MouseButtonRelease, to);
}

void Key(QWidget& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = {}) {
  QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(&target, &event);
}

// The map grid's shape: 17 x 17 cells of 31 x 17 pixels, one label row and column.
void MakeMapGrid(TSortGrid& grid) {
  // Cells are 31 x 17 pixels, yet the tests expect a pitch of 32 x 18: one pixel of grid line
  // after each cell.
  grid.SetDimensions(17, 17);
  grid.SetDefaultColWidth(31);
  grid.SetDefaultRowHeight(17);
}

// Collects the regions the grid paints.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
  QRegion painted;
  bool eventFilter(QObject*, QEvent* event) override {
    // Collects every painted region and returns false, so the grid still paints.
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};

}  // namespace

TEST(SortGrid, IsExactlyAsLargeAsItsCellsAndFindsCellsByPixel) {
  TSortGrid grid;
  MakeMapGrid(grid);
  // 17 x (31 + 1) = 544 wide and 17 x (17 + 1) = 306 high. A minimum size equal to the maximum
  // means the grid cannot be resized.
  EXPECT_EQ(grid.size(), QSize(17 * 32, 17 * 18));
  EXPECT_EQ(grid.minimumSize(), grid.maximumSize());
  EXPECT_EQ(grid.CellRect(3, 4), QRect(3 * 32, 4 * 18, 31, 17));
  EXPECT_EQ(grid.CellAt({0, 0}), QPoint(0, 0));
  // The last pixel of cell (3, 4) is at x = 96 + 30 and y = 72 + 16. Pixel x = 544 lies past the
  // last column and y = -1 above the first row, and both give (-1, -1).
  EXPECT_EQ(grid.CellAt({3 * 32 + 30, 4 * 18 + 16}), QPoint(3, 4));
  EXPECT_EQ(grid.CellAt({17 * 32, 5}), QPoint(-1, -1));
  EXPECT_EQ(grid.CellAt({5, -1}), QPoint(-1, -1));

  grid.SetCell(2, 2, QStringLiteral("12"));
  grid.SetDimensions(20, 3);  // texts inside the new size stay
  EXPECT_EQ(grid.Cell(2, 2), QStringLiteral("12"));
  // Column 40 lies outside the new 20 columns, so it reads as empty.
  EXPECT_EQ(grid.Cell(40, 2), QString());
  EXPECT_EQ(grid.size(), QSize(20 * 32, 3 * 18));
}

TEST(SortGrid, MouseDragSelectsARectangleOfDataCellsAndClampsOutsideTheCells) {
  struct Case {
    const char* what;
    QPoint from, to;  // cells; a negative or too large cell means a point outside the grid
    TGridRect expected;
    QPoint focused;
  };
  const std::vector<Case> cases = {
      {"down and right", {3, 4}, {5, 6}, {3, 4, 5, 6}, {5, 6}},
      {"up and left", {5, 6}, {3, 4}, {3, 4, 5, 6}, {3, 4}},
      {"released past the right and bottom", {3, 4}, {30, 30}, {3, 4, 16, 16}, {16, 16}},
      {"released above and left of the grid", {3, 4}, {-5, -5}, {1, 1, 3, 4}, {1, 1}},
      {"dragged onto the labels", {3, 4}, {0, 0}, {1, 1, 3, 4}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSortGrid grid;
    MakeMapGrid(grid);
    const auto at = [&](QPoint cell) {
      // Only x is tested, since every case uses equal column and row values.
      if (cell.x() > 16) return QPoint(grid.width() + 40, grid.height() + 40);
      if (cell.x() < 0) return QPoint(-40, -40);
      return CentreOf(grid, cell.x(), cell.y());
    };
    Drag(grid, at(c.from), at(c.to));
    // The rectangle comes out normalised whatever the drag's direction. Points outside the grid,
    // or on the label row and column, clamp to the nearest data cell (1..16), and the focus
    // follows the release.
    EXPECT_EQ(grid.Selection(), c.expected);
    EXPECT_EQ(grid.FocusedCell(), c.focused);
  }
}

TEST(SortGrid, HooksRunAfterTheGridMovedItsSelectionAndPressesOnLabelsSelectNothing) {
  TSortGrid grid;
  MakeMapGrid(grid);
  std::vector<TGridRect> seenAtPress, seenAtRelease;
  std::vector<TGridMouse> releases;
  QObject::connect(&grid, &TSortGrid::MousePressed,
                   [&](const TGridMouse&) { seenAtPress.push_back(grid.Selection()); });
  QObject::connect(&grid, &TSortGrid::MouseReleased, [&](const TGridMouse& mouse) {
    seenAtRelease.push_back(grid.Selection());
    releases.push_back(mouse);
  });
  Drag(grid, CentreOf(grid, 3, 4), CentreOf(grid, 4, 5));
  ASSERT_EQ(seenAtPress.size(), 1u);
  // The press hook already sees the pressed cell selected, and the release hook sees the whole
  // dragged rectangle.
  EXPECT_EQ(seenAtPress[0], (TGridRect{3, 4, 3, 4}));
  EXPECT_EQ(seenAtRelease[0], (TGridRect{3, 4, 4, 5}));
  EXPECT_EQ(releases[0].col, 4);
  EXPECT_EQ(releases[0].row, 5);

  // A press on a label cell is reported but leaves the selection alone; so does its drag.
  Drag(grid, CentreOf(grid, 0, 6), CentreOf(grid, 8, 8));
  EXPECT_EQ(seenAtPress.size(), 2u);
  EXPECT_EQ(grid.Selection(), (TGridRect{3, 4, 4, 5}));

  // Outside the cells a release reports no cell but the nearest data cell.
  Mouse(grid, QEvent::MouseButtonRelease, {grid.width() + 10, 3});
  EXPECT_EQ(releases.back().col, -1);
  // The release at y = 3 lies over label row 0, so the nearest data cell is column 16, row 1.
  EXPECT_EQ(releases.back().nearestCol, 16);
  EXPECT_EQ(releases.back().nearestRow, 1);
}

TEST(SortGrid, LimitRowShapeSelectsColumnRangesOfItsOneDataRow) {
  TSortGrid grid;
  // With no fixed columns, column 0 is data; row 0 is the label row and row 1 the only data row.
  // Each drag keeps row 1, and the one ending left of and below the grid clamps to column 0.
  grid.SetDimensions(12, 2);
  grid.SetFixedCols(0);
  grid.SetDefaultColWidth(31);
  grid.SetDefaultRowHeight(19);
  Drag(grid, CentreOf(grid, 3, 1), CentreOf(grid, 6, 0));  // the pointer ends over the label row
  EXPECT_EQ(grid.Selection(), (TGridRect{3, 1, 6, 1}));
  Drag(grid, CentreOf(grid, 2, 1), QPoint(-30, 200));
  EXPECT_EQ(grid.Selection(), (TGridRect{0, 1, 2, 1}));
}

TEST(SortGrid, ArrowsMoveTheFocusAndShiftArrowsExtendTheSelection) {
  TSortGrid grid;
  MakeMapGrid(grid);
  int changes = 0;
  QObject::connect(&grid, &TSortGrid::SelectionChanged, [&] { ++changes; });
  EXPECT_TRUE(grid.Selection().IsEmpty());
  EXPECT_EQ(grid.FocusedCell(), QPoint(-1, -1));

  Key(grid, Qt::Key_Down);  // with no focused cell the first key lands on the first data cell
  EXPECT_EQ(grid.FocusedCell(), QPoint(1, 1));
  Key(grid, Qt::Key_Left);  // never onto the labels
  Key(grid, Qt::Key_Up);
  EXPECT_EQ(grid.FocusedCell(), QPoint(1, 1));
  Key(grid, Qt::Key_Right);
  Key(grid, Qt::Key_Down);
  EXPECT_EQ(grid.Selection(), (TGridRect{2, 2, 2, 2}));
  Key(grid, Qt::Key_Right, Qt::ShiftModifier);
  Key(grid, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(grid.Selection(), (TGridRect{2, 2, 3, 3}));
  EXPECT_EQ(grid.FocusedCell(), QPoint(3, 3));
  Key(grid, Qt::Key_Left);  // a plain arrow collapses the selection onto the new focus
  EXPECT_EQ(grid.Selection(), (TGridRect{2, 3, 2, 3}));
  // Down (1,1), Right (2,1), Down (2,2), Shift+Right, Shift+Down and Left each change the
  // selection, for six. The blocked Left and Up do not.
  EXPECT_EQ(changes, 6);  // the two blocked keys changed nothing

  grid.SetSelection({16, 16, 16, 16});
  // At the bottom-right data cell, Right and Down have no cell to move to.
  Key(grid, Qt::Key_Right);
  Key(grid, Qt::Key_Down);
  EXPECT_EQ(grid.FocusedCell(), QPoint(16, 16));
  grid.ClearSelection();
  EXPECT_TRUE(grid.Selection().IsEmpty());
  EXPECT_FALSE(grid.IsCellSelected(16, 16));
}

TEST(SortGrid, FormatCallbackColoursTheCellsWithTheGridsStateOfEachCell) {
  TSortGrid grid;
  MakeMapGrid(grid);
  grid.SetSelection({2, 2, 3, 3});
  std::vector<std::pair<QPoint, TGridDrawState>> asked;
  grid.SetCellFormatCallback([&](int col, int row, TGridDrawState state) {
    asked.push_back({{col, row}, state});
    if (state.fixed) return TCellFormat{QColor(200, 200, 200), Qt::black, false};
    if (state.focused) return TCellFormat{QColor(0, 0, 255), Qt::white, true};
    if (state.selected) return TCellFormat{QColor(90, 90, 90), Qt::white, false};
    if (col == 8 && row == 9) return TCellFormat{QColor(25, 200, 25), Qt::black, false};
    return TCellFormat{Qt::white, Qt::black, false};
  });
  const auto stateOf = [&](int col, int row) {
    for (const auto& [cell, state] : asked)
      if (cell == QPoint(col, row)) return state;
    return TGridDrawState{};
  };
  // stateOf is read before the grid is shown, so the callback has already been run for these cells
  // by the time it is set.
  EXPECT_TRUE(stateOf(0, 5).fixed);
  EXPECT_TRUE(stateOf(2, 2).selected && !stateOf(2, 2).focused);
  // After SetSelection, the focus sits on the rectangle's bottom-right cell (3, 3).
  EXPECT_TRUE(stateOf(3, 3).selected && stateOf(3, 3).focused);
  EXPECT_FALSE(stateOf(4, 4).selected);
  EXPECT_TRUE(grid.CellFormat(3, 3).bold);

  grid.show();
  settle();
  const QImage picture = grid.grab().toImage();
  const auto pixel = [&](int col, int row) {
    // Sampling 2 pixels inside each cell's corner stays clear of the grid line.
    return picture.pixelColor(grid.CellRect(col, row).topLeft() + QPoint(2, 2));
  };
  EXPECT_EQ(pixel(0, 5), QColor(200, 200, 200));
  EXPECT_EQ(pixel(2, 2), QColor(90, 90, 90));
  EXPECT_EQ(pixel(3, 3), QColor(0, 0, 255));
  EXPECT_EQ(pixel(8, 9), QColor(25, 200, 25));
  EXPECT_EQ(pixel(9, 9), QColor(255, 255, 255));
}

TEST(SortGrid, RepaintsOnlyTheCellsWhoseTextOrFormatChanged) {
  QWidget window;
  // Parented to window, which owns and deletes it.
  auto* grid = new TSortGrid(&window);
  MakeMapGrid(*grid);
  QPoint live(5, 5);
  grid->SetCellFormatCallback([&](int col, int row, TGridDrawState) {
    return TCellFormat{QPoint(col, row) == live ? QColor(255, 255, 0) : QColor(Qt::white), Qt::black, false};
  });
  window.show();
  settle();
  // Installed after the first paint has settled, so only later repaints are recorded.
  PaintRecorder recorder(grid);

  grid->SetCell(4, 7, QStringLiteral("15"));
  grid->SetCell(4, 7, QStringLiteral("15"));  // the same text again
  settle();
  // The repeated identical text adds no repaint: the region is exactly cell (4, 7).
  EXPECT_EQ(recorder.painted, QRegion(grid->CellRect(4, 7)));

  recorder.painted = {};
  live = QPoint(6, 5);
  // The live cell moves from (5, 5) to (6, 5). Re-asking the callback repaints just the two cells
  // whose format changed.
  grid->RefreshFormats();
  settle();
  EXPECT_EQ(recorder.painted, QRegion(grid->CellRect(5, 5)) + grid->CellRect(6, 5));
  EXPECT_EQ(grid->grab().toImage().pixelColor(grid->CellRect(6, 5).topLeft() + QPoint(1, 1)),
            QColor(255, 255, 0));

  recorder.painted = {};
  grid->RefreshFormats();  // nothing changed outside
  settle();
  EXPECT_TRUE(recorder.painted.isEmpty());
}

TEST(SortGrid, EditableGridEditsTheFocusedCellAndReadOnlyGridIgnoresTyping) {
  QWidget window;
  auto* grid = new TSortGrid(&window);
  grid->SetDimensions(4, 4);
  std::vector<QString> edits;
  QObject::connect(grid, &TSortGrid::CellEdited, [&](int col, int row, const QString& text) {
    EXPECT_EQ(QPoint(col, row), QPoint(2, 2));
    edits.push_back(text);
  });
  window.show();
  settle();
  grid->SetSelection({2, 2, 2, 2});
  grid->SetCell(2, 2, QStringLiteral("7"));

  // A grid is read-only until SetEditable, so the typed 5 opens no editor.
  Key(*grid, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
  EXPECT_FALSE(grid->IsEditing());
  EXPECT_EQ(grid->Cell(2, 2), QStringLiteral("7"));

  grid->SetEditable(true);
  // The typed character starts the edit with it as the text. A 0 makes "50", and Return commits
  // it, emitting CellEdited once.
  Key(*grid, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
  ASSERT_TRUE(grid->IsEditing());
  QLineEdit* editor = grid->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  Key(*editor, Qt::Key_0, Qt::NoModifier, QStringLiteral("0"));
  Key(*editor, Qt::Key_Return);
  EXPECT_FALSE(grid->IsEditing());
  EXPECT_EQ(grid->Cell(2, 2), QStringLiteral("50"));
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0], QStringLiteral("50"));

  Key(*grid, Qt::Key_F2);
  settle();
  editor = nullptr;
  // F2 may show a different QLineEdit child than before, so the visible one is looked up.
  for (QLineEdit* candidate : grid->findChildren<QLineEdit*>())
    if (candidate->isVisible()) editor = candidate;
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), QStringLiteral("50"));
  Key(*editor, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
  // Escape discards "501": the cell keeps "50" and no CellEdited is emitted.
  Key(*editor, Qt::Key_Escape);
  EXPECT_FALSE(grid->IsEditing());
  EXPECT_EQ(grid->Cell(2, 2), QStringLiteral("50"));
  EXPECT_EQ(edits.size(), 1u);
}
