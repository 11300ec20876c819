/*
 * Exercises the register window, TFRegistros, next to a fake program window that answers its open
 * dialogs from a queue and records its messages. Load queues the user's answer and clicks the load
 * button, Choose picks a statistic through the three radio groups, and Cell and ShownCells read
 * the map grid as text. RegisterGrid and the selected map axes are globals, so the fixture resets
 * both before and after each case, and the cases can run in any order. The cases cover the example
 * drive shown statistic by statistic, unreadable or cancelled files, axis labels per configured
 * map type, and the grid's colours.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QPalette>
#include <QPoint>
#include <QPushButton>

#include "components/SelectionColours.h"
#include "components/SkinColours.h"
#include "diagnosis/RegisterAnalyzer.h"
#include "diagnosis/RegisterFiles.h"
#include "diagnosis/TFRegistros.h"
#include "platform/qt/QtNumberText.h"
#include "session/ConfigItems.h"
#include "session/MapAxes.h"
#include "support/FakeMainWindow.h"

namespace {

// Button ids for the radio groups, counted from 0 in declaration order, as Choose hands them to
// QButtonGroup::button.
enum { kPetrol, kGas };
enum { kTin, kLam, kStf, kLtf };
enum { kMin, kMed, kMax, kQty };

class RegisterWindow : public testing::Test {
 protected:
  RegisterWindow() {
    plat::FormatSettings() = plat::TFormatSettings{};  // '.' as the decimal separator
    // Map type 0's axes, which the label checks made before any load expect.
    SelectMapAxes(0);
    ResetRegisterAnalysis();
    // The open dialog must start in this folder, as the first case checks.
    main.Options.SetPathEntrada("/srv/registers/");
  }
  ~RegisterWindow() override {
    // Resetting again leaves no samples or axes behind for whatever runs next in the same process.
    ResetRegisterAnalysis();
    SelectMapAxes(0);
  }

  // "Load" with the user choosing `path` in the dialog (nothing: the dialog cancelled).
  void Load(const std::optional<std::string>& path) {
    // Queued before the click, because the click opens the dialog that takes this answer.
    main.scriptedOpenPaths.push_back(path);
    window.SBLoadRegisters->click();
  }
  // Shows a statistic as the user chooses it, by the radio buttons.
  void Choose(int petrolGas, int item, int what) {
    // All three groups are clicked every time, so a choice never depends on the one made before
    // it.
    window.PetrolGasButtons->button(petrolGas)->click();
    window.ItemButtons->button(item)->click();
    window.WhatButtons->button(what)->click();
  }
  // Column 0 and row 0 hold the axis labels; data cells run from 1 to kMapAxisPoints on both axes.
  QString Cell(int col, int row) const { return window.SGMapeo->Cell(col, row); }
  // How many data cells show something.
  int ShownCells() const {
    int shown = 0;
    for (int col = 1; col <= kMapAxisPoints; ++col)
      for (int row = 1; row <= kMapAxisPoints; ++row) shown += Cell(col, row).isEmpty() ? 0 : 1;
    return shown;
  }

  FakeProgramWindow main;
  TFRegistros window;
  TempFolder folder;
};

TEST_F(RegisterWindow, ShowsTheChosenStatisticOfTheExampleDrive) {
  Load(ExampleRegisterPath());
  ASSERT_EQ(main.openDialogs.size(), 1u);
  EXPECT_EQ(main.openDialogs[0].title, "Load Register File");
  EXPECT_EQ(main.openDialogs[0].initialFolder, "/srv/registers/");
  EXPECT_EQ(main.openDialogs[0].filter, "Dolvex Register Data Files (*.csv) |*.csv");
  EXPECT_TRUE(main.messages.empty());
  EXPECT_TRUE(window.SBLoadRegisters->isEnabled());

  // Petrol, TIN, Med is chosen at creation.
  EXPECT_EQ(Cell(3, 5), "4.00");
  EXPECT_EQ(Cell(16, 5), "3.00");
  // The four cells around (9, 10) each show 6.00; with (3, 5) and (16, 5) they make the six
  // counted below.
  for (const auto& [col, row] : {std::pair{9, 10}, {9, 11}, {10, 10}, {10, 11}})
    EXPECT_EQ(Cell(col, row), "6.00") << col << "," << row;
  EXPECT_EQ(ShownCells(), 6) << "the RPM 0 line and the short line show nowhere";

  struct Case {
    int petrolGas, item, what, col, row;
    const char* expected;
  };
  // Each row sets fuel, item and statistic afresh; an empty expectation means the cell holds no
  // sample for that choice, as STF at (16, 5) or any gas statistic at (3, 5).
  const Case cases[] = {
      {kPetrol, kTin, kMin, 3, 5, "3.50"},    {kPetrol, kTin, kMax, 3, 5, "4.50"},
      {kPetrol, kTin, kQty, 3, 5, "3.00"},    {kPetrol, kLam, kMin, 3, 5, "850.00"},
      {kPetrol, kLam, kMed, 3, 5, "900.00"},  {kPetrol, kLam, kMax, 3, 5, "950.00"},
      {kPetrol, kStf, kMin, 3, 5, "-5.00"},   {kPetrol, kStf, kMed, 3, 5, "-4.00"},
      {kPetrol, kStf, kMax, 3, 5, "-3.00"},   {kPetrol, kLtf, kMin, 3, 5, "2.00"},
      {kPetrol, kLtf, kMed, 3, 5, "3.00"},    {kPetrol, kLtf, kMax, 3, 5, "4.00"},
      {kPetrol, kLtf, kQty, 3, 5, "2.00"},    {kGas, kTin, kMed, 5, 8, "4.00"},
      {kGas, kLam, kMed, 5, 8, "1E03"},       {kGas, kStf, kMed, 5, 8, "1.00"},
      {kGas, kLtf, kMed, 5, 8, "3.00"},       {kGas, kLtf, kQty, 5, 8, "1.00"},
      {kPetrol, kLam, kMed, 16, 5, "870.00"}, {kPetrol, kStf, kMed, 16, 5, ""},
      {kPetrol, kTin, kQty, 9, 10, "1.00"},   {kGas, kTin, kMed, 3, 5, ""},
  };
  for (const Case& c : cases) {
    Choose(c.petrolGas, c.item, c.what);
    EXPECT_EQ(Cell(c.col, c.row), c.expected) << "P/G " << c.petrolGas << " item " << c.item << " what "
                                              << c.what << " at " << c.col << "," << c.row;
  }
}

TEST_F(RegisterWindow, AFileThatCannotBeReadShowsTheMessageAndAnEmptyGrid) {
  // Three paths that cannot be read as a file: one that does not exist, the folder itself, and a
  // named pipe.
  const std::string fifo = folder.File("pipe.csv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {folder.File("missing.csv"), folder.File("."), fifo}) {
    // Loading the example first gives the grid something the failed load must then wipe.
    Load(ExampleRegisterPath());
    ASSERT_GT(ShownCells(), 0);
    main.messages.clear();
    Load(path);
    ASSERT_EQ(main.messages.size(), 1u) << path;
    EXPECT_EQ(main.messages[0].text, "Can not open selected file!!");
    EXPECT_EQ(main.messages[0].title, main.windowTitle);
    EXPECT_EQ(ShownCells(), 0) << path;
    // FilledStatistics looks at RegisterGrid itself, so the failure must empty the analysis and
    // not only the display.
    EXPECT_EQ(FilledStatistics(), 0) << path;
    EXPECT_TRUE(window.SBLoadRegisters->isEnabled());
  }

  // A cancelled dialog clears the statistics without a message.
  Load(ExampleRegisterPath());
  main.messages.clear();
  Load(std::nullopt);
  EXPECT_TRUE(main.messages.empty());
  EXPECT_EQ(ShownCells(), 0);
}

TEST_F(RegisterWindow, LoadLabelsTheAxesOfTheConfiguredMapType) {
  // Before any load the labels along row 0 and down column 0 come from map type 0, selected in the
  // constructor.
  EXPECT_EQ(Cell(1, 0), "1000");
  EXPECT_EQ(Cell(16, 0), "8500");
  EXPECT_EQ(Cell(0, 1), "0.2");
  EXPECT_EQ(Cell(0, 2), "0.25");
  EXPECT_EQ(Cell(0, 16), "2.5");

  // Only the configured map type changes; the labels and the one cell expected below follow type 3
  // after the load.
  main.Session.WriteWord(ConfigBlock::Cnf, kCnfMapType, 3);
  const std::string record = TemplateRecord();
  // A single line built from the template with fields 5 and 6 rewritten, so exactly one data cell
  // shows.
  Load(folder.Write("type3.csv", WithField(WithField(record, 5, "2000"), 6, "1400") + "\n"));
  EXPECT_EQ(Cell(1, 0), "600");
  EXPECT_EQ(Cell(16, 0), "6400");
  EXPECT_EQ(Cell(0, 1), "1");
  EXPECT_EQ(Cell(0, 16), "3.4");
  EXPECT_EQ(Cell(5, 5), "3.50");
  EXPECT_EQ(ShownCells(), 1);
}

TEST_F(RegisterWindow, LabelsAndCellsTakeTheAxesOfTheMapTypeTheDialogLeaves) {
  const std::string path =
      folder.Write("type5.csv", WithField(WithField(TemplateRecord(), 5, "2000"), 6, "1400") + "\n");
  // Finds the first non-empty data cell, column by column, or (-1, -1) when the grid shows
  // nothing.
  const auto shownCell = [this] {
    for (int col = 1; col <= kMapAxisPoints; ++col)
      for (int row = 1; row <= kMapAxisPoints; ++row)
        if (!Cell(col, row).isEmpty()) return QPoint(col, row);
    return QPoint(-1, -1);
  };
  // The first load, under type 5 throughout, records which cell the record lands in.
  main.Session.WriteWord(ConfigBlock::Cnf, kCnfMapType, 5);
  Load(path);
  ASSERT_EQ(ShownCells(), 1);
  const QPoint cellOfType5 = shownCell();

  // While the dialog is open the program runs on: the map type changes to 5 and another window
  // chooses the axes of its own map type.
  main.Session.WriteWord(ConfigBlock::Cnf, kCnfMapType, 0);
  SelectMapAxes(0);
  // The hook runs while the dialog is open, so the window sees type 0 before it and, after it,
  // type 5 with another window's axes 3 selected; the labels and the cell must still be type 5's.
  main.whileFileDialogOpen = [this] {
    main.Session.WriteWord(ConfigBlock::Cnf, kCnfMapType, 5);
    SelectMapAxes(3);
  };
  Load(path);
  EXPECT_EQ(Cell(3, 0), "1000");
  EXPECT_EQ(Cell(16, 0), "7000");
  EXPECT_EQ(Cell(0, 1), "0.25");
  EXPECT_EQ(Cell(0, 16), "3.2");
  EXPECT_EQ(ShownCells(), 1);
  EXPECT_EQ(shownCell(), cellOfType5);
}

TEST_F(RegisterWindow, ClearMapsStaysDisabledAndCellsTakeTheSkinColours) {
  EXPECT_FALSE(window.SBClearMaps->isEnabled());
  EXPECT_EQ(window.SGMapeo->FixedCols(), 1);
  EXPECT_EQ(window.SGMapeo->FixedRows(), 1);

  // The rectangle runs from (2, 3) to (4, 5), so (2, 3) is a selected cell other than the focused
  // one.
  window.SGMapeo->SetSelection({2, 3, 4, 5});  // focuses (4, 5)
  const plat::TCellFormat header = window.SGMapeo->CellFormat(0, 3);
  const plat::TCellFormat focused = window.SGMapeo->CellFormat(4, 5);
  const plat::TCellFormat selected = window.SGMapeo->CellFormat(2, 3);
  const plat::TCellFormat plain = window.SGMapeo->CellFormat(8, 8);
  const QPalette palette = QApplication::palette();
  EXPECT_EQ(header.background, CurrentSkinColours().btnFace);
  EXPECT_EQ(header.text, CurrentSkinColours().btnText);
  // The selection as the map grids show it: readable, the focused corner set apart from plain cells.
  EXPECT_EQ(focused.background, palette.color(QPalette::Highlight));
  // A contrast ratio of at least 4.5 to 1 keeps the text readable on both selection colours.
  EXPECT_GE(ContrastRatio(focused.background, focused.text), 4.5);
  EXPECT_EQ(selected.background, CurrentSkinColours().btnShadow);
  EXPECT_GE(ContrastRatio(selected.background, selected.text), 4.5);
  EXPECT_EQ(plain.background, palette.color(QPalette::Base));
  EXPECT_EQ(plain.text, palette.color(QPalette::Text));
}

}  // namespace
