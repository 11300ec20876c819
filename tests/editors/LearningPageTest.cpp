/*
 * Drives the AFR learning page against a session owned by a fake main window, and checks what the
 * page loads, writes and paints. Each test writes session state first and then calls Open, whose
 * FormActivate loads the page. Later writes show only after SBRestaurar reloads the page or after
 * the timer sees the link come on line.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>

#include "editors/LearningPalette.h"
#include "editors/TFConfiguracionAFRLearning.h"
#include "platform/qt/QtNumberText.h"
#include "platform/qt/TSortGrid.h"
#include "session/ConfigItems.h"
#include "session/MapAxes.h"
#include "support/FakeMainWindow.h"
#include "support/FilledMapPage.h"
#include "support/SessionLinkStaging.h"

namespace {

// Members are built in declaration order, so the fake main window and its session exist before the
// page is constructed and are destroyed after it.
class LearningPageTest : public ::testing::Test {
 protected:
  void Open() {
    page.show();
    page.FormActivate();
  }
  // These are the five spin boxes that are enabled only while learning is on; tests loop over them
  // to check that state.
  std::array<QSpinBox*, 5> Spins() const {
    return {page.SE_afr_correction_allowed_percentage, page.SE_afr_correction_update_time,
            page.SE_afr_learning_percentage_limit, page.SE_afr_learning_iterations_per_cell,
            page.SE_obd2_short_term_margin};
  }
  // The colour a map cell is painted with, sampled in the middle of the cell.
  QColor Painted(int col, int row) {
    // The repaint draws the grid with its current contents before grab. The sample point is two
    // pixels right of and below the cell's top-left corner.
    page.SGMapeo->repaint();
    const QImage picture = page.SGMapeo->grab().toImage();
    const QRect cell = page.SGMapeo->CellRect(col, row);
    return picture.pixelColor(cell.left() + 2, cell.top() + 2);
  }

  FakeProgramWindow main;
  EcuSession& session = main.Session;
  TFConfiguracionAFRLearning page;
};

}  // namespace

// A record that fails its check loads as the defaults 25, 120, 10, 50 and 5 with learning off.
TEST_F(LearningPageTest, ARecordThatFailsItsCheckShowsTheDefaultsDisabled) {
  session.WriteMapByte(1, 48, 0x0C);  // learning bits set, but no valid check byte
  Open();
  EXPECT_FALSE(page.CB_afr_learning_enabled->isChecked());
  EXPECT_EQ(page.SE_afr_learning_iterations_per_cell->value(), 25);
  EXPECT_EQ(page.SE_afr_correction_update_time->value(), 120);
  EXPECT_EQ(page.SE_afr_correction_allowed_percentage->value(), 10);
  EXPECT_EQ(page.SE_afr_learning_percentage_limit->value(), 50);
  EXPECT_EQ(page.SE_obd2_short_term_margin->value(), 5);
  for (QSpinBox* spin : Spins()) EXPECT_FALSE(spin->isEnabled()) << spin->objectName().toStdString();
  EXPECT_FALSE(session.ConfigUnsaved());  // loading writes nothing
}

TEST_F(LearningPageTest, TheBoxSetsTheLearningBitsAndTheSpinBoxesStoreTheirBytes) {
  // Record byte 0 holds the flags, byte 1 the iterations per cell, byte 2 the update time and byte
  // 4 the percentage limit, as the reads below and later tests show.
  WriteAfrLearningSettings(session, {0x10, 25, 12, 3, 50, 5});
  // Marking the session saved first lets the check below tell that the click itself made the
  // configuration unsaved.
  session.MarkSaved();
  Open();
  // Checking the box ORs 0x0D into the flags, so 0x10 becomes 0x1D, and enables every spin box.
  page.CB_afr_learning_enabled->click();
  EXPECT_EQ(ReadAfrLearningSettings(session)[0], 0x10 | 0x0D);
  for (QSpinBox* spin : Spins()) EXPECT_TRUE(spin->isEnabled());
  EXPECT_TRUE(session.ConfigUnsaved());

  page.SE_afr_correction_update_time->setValue(45);
  // The update time is stored in tens of seconds, truncated: 45 becomes 4, so the reload below
  // shows 40 rather than the 45 that was typed.
  EXPECT_EQ(ReadAfrLearningSettings(session)[2], 4);
  page.SE_afr_learning_percentage_limit->setValue(77);
  EXPECT_EQ(ReadAfrLearningSettings(session)[4], 77);
  page.SBRestaurar->click();  // reloads
  EXPECT_EQ(page.SE_afr_correction_update_time->value(), 40);

  // Unchecking clears 0x0C only; 0x10 and bit 0 remain, giving 0x11.
  page.CB_afr_learning_enabled->click();
  EXPECT_EQ(ReadAfrLearningSettings(session)[0], 0x10 | 0x01);  // bit 0 stays
  for (QSpinBox* spin : Spins()) EXPECT_FALSE(spin->isEnabled());
}

TEST_F(LearningPageTest, CellsAreColouredByTheirCountAgainstTheIterations) {
  // A count is graded from 0 to 9 against the iterations: 12 of 25 is 4, reaching or passing 25 is
  // 9, and 0 is 0.
  EXPECT_EQ(LearningColourIndex(12, 25), 4);
  EXPECT_EQ(LearningColourIndex(25, 25), 9);
  EXPECT_EQ(LearningColourIndex(200, 25), 9);
  EXPECT_EQ(LearningColourIndex(0, 25), 0);
  EXPECT_EQ(LearningIterationsForColour(5), 10);
  EXPECT_EQ(LearningIterationsForColour(255), 250);

  WriteAfrLearningSettings(session, {0x04, 25, 12, 3, 50, 5});
  // Map bytes are row-major with 16 per row: grid cell (column c, row r), both counted from 1 past
  // the headers, is byte 16*(r-1)+(c-1).
  session.WriteMapByte(2, 0, 12);            // column 1, row 1
  session.WriteMapByte(2, 16 * 2 + 3, 25);   // column 4, row 3
  session.WriteMapByte(2, 16 * 15 + 15, 5);  // column 16, row 16
  Open();
  page.TC_Main->setCurrentIndex(1);
  EXPECT_TRUE(page.SGMapeo->isVisible());
  EXPECT_FALSE(page.P_AFRLEARNING->isVisible());
  EXPECT_EQ(Painted(1, 1), QColor(104, 255, 149));
  EXPECT_EQ(Painted(4, 3), QColor(6, 197, 31));
  EXPECT_EQ(Painted(2, 2), QColor(255, 255, 255));

  // Five iterations colour as ten, and the record keeps its five.
  WriteAfrLearningSettings(session, {0x04, 5, 12, 3, 50, 5});
  page.SBRestaurar->click();
  EXPECT_EQ(Painted(16, 16), QColor(66, 255, 123));  // 5 of 10; with 5 it would be dark green
  // Against ten, the count of 12 has passed full and paints the same colour that 25 of 25 gave.
  EXPECT_EQ(Painted(1, 1), QColor(6, 197, 31));
  // The reload paints with ten but writes nothing back, so the stored byte stays 5.
  EXPECT_EQ(ReadAfrLearningSettings(session)[1], 5);
}

TEST_F(LearningPageTest, RowLabelsFollowTheMapType) {
  session.WriteMapByte(0, 0, 7);
  session.WriteWord(ConfigBlock::Cnf, kCnfMapType, 3);
  Open();
  // Row headers are the map type's load axis scaled by 0.001, and column headers are its
  // engine-speed axis. Cell values show padded to three characters.
  EXPECT_EQ(page.SGMapeo->Cell(0, 1), plat::FloatToStr(LoadAxisOf(3)[0] * 0.001));
  EXPECT_EQ(page.SGMapeo->Cell(0, 16), plat::FloatToStr(LoadAxisOf(3)[15] * 0.001));
  EXPECT_EQ(page.SGMapeo->Cell(5, 0), QString::number(RpmAxisOf(3)[4]));
  EXPECT_EQ(page.SGMapeo->Cell(1, 1), "  7");

  // With map type 0 the rows run from 1.5 to 30 instead of following a load axis.
  session.WriteWord(ConfigBlock::Cnf, kCnfMapType, 0);
  page.SBRestaurar->click();
  EXPECT_EQ(page.SGMapeo->Cell(0, 1), plat::FloatToStr(1.5));
  EXPECT_EQ(page.SGMapeo->Cell(0, 16), plat::FloatToStr(30.0));
}

TEST_F(LearningPageTest, TheFirstResetZeroesMapAndProgressOnlyWhenAnsweredYes) {
  WriteAfrLearningSettings(session, {0x08, 25, 12, 3, 50, 5});
  session.WriteMapPage(0, FilledMapPage(9));
  session.WriteMapPage(2, FilledMapPage(3));
  session.MarkSaved();
  Open();
  // Each scripted answer is taken by the next question. No leaves both map pages and the saved
  // state untouched.
  main.scriptedAnswers.push_back(MrNo);
  page.SB_RESET_1->click();
  EXPECT_EQ(session.WorkingMapPage(0)[100], 9);
  EXPECT_EQ(session.WorkingMapPage(2)[100], 3);
  EXPECT_FALSE(session.ConfigUnsaved());
  ASSERT_EQ(main.messages.size(), 1u);
  EXPECT_EQ(main.messages[0].title, "Eliminar todo el aprendizaje");
  EXPECT_EQ(main.messages[0].buttons, MbYes | MbNo);

  main.scriptedAnswers.push_back(MrYes);
  page.SB_RESET_1->click();
  EXPECT_EQ(session.WorkingMapPage(0), MapPage{});
  EXPECT_EQ(session.WorkingMapPage(2), MapPage{});
  EXPECT_EQ(ReadAfrLearningSettings(session)[0], 0x09);  // bit 0 takes bit 3
  EXPECT_EQ(page.SGMapeo->Cell(3, 3), "  0");

  session.WriteMapPage(0, FilledMapPage(9));
  session.WriteMapPage(2, FilledMapPage(3));
  main.scriptedAnswers.push_back(MrYes);
  // The second reset, answered Yes, clears only page 2 and keeps page 0.
  page.SB_RESET_2->click();
  EXPECT_EQ(session.WorkingMapPage(0)[100], 9);  // the second keeps the map
  EXPECT_EQ(session.WorkingMapPage(2), MapPage{});
}

TEST_F(LearningPageTest, ReloadsOnceWhenTheLinkComesOnLine) {
  Open();
  WriteAfrLearningSettings(session, {0x04, 30, 12, 3, 50, 5});
  // Both the main window's link state and the session's stage must say on line; while the session
  // is still Connecting, the timer leaves the page as loaded.
  main.SetLinkState(2);
  SessionLinkTestAccess::Stage(session, SessionLinkState::Connecting);
  page.Timer1Timer();
  EXPECT_EQ(page.SE_afr_learning_iterations_per_cell->value(), 25);  // not while connecting
  SessionLinkTestAccess::Stage(session, SessionLinkState::OnLine);
  page.Timer1Timer();
  EXPECT_EQ(page.SE_afr_learning_iterations_per_cell->value(), 30);
  // After the reload, further changes are not picked up while the link stays on line.
  WriteAfrLearningSettings(session, {0x04, 40, 12, 3, 50, 5});
  page.Timer1Timer();
  EXPECT_EQ(page.SE_afr_learning_iterations_per_cell->value(), 30);  // once only
  // Dropping the link to 0 and bringing it back arms the reload again, so the second connection
  // shows 40.
  main.SetLinkState(0);
  page.Timer1Timer();
  main.SetLinkState(2);
  page.Timer1Timer();
  EXPECT_EQ(page.SE_afr_learning_iterations_per_cell->value(), 40);
}
