/*
 * Tests for the curve editor, which edits the MAP curve and the engine-speed curve held in one
 * substitution record in the session. The fixture stores a record and marks it saved, then opens
 * and activates the editor, so every later write and the unsaved flag come from the editor alone.
 * Chart clicks and drags are built from the chart's own pixel-to-point conversion, and keys are
 * sent straight to the target widget. The tests cover selection and dragging, the value box,
 * interpolation, restore, reset and cancel, the live balls and total while on line, and the reload
 * when the link comes on line.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>

#include "components/TGGraficoXYBMP.h"
#include "components/ThermometerBar.h"
#include "components/spSkinGEdit.h"
#include "editors/CurveSpinEdit.h"
#include "editors/CurveUpDown.h"
#include "editors/TFMapeoCurva.h"
#include "link/LiveWords.h"
#include "session/ConfigItems.h"
#include "support/FakeMainWindow.h"
#include "support/SessionLinkStaging.h"

namespace {

class CurveEditorTest : public ::testing::Test {
 protected:
  // Every test starts on map type 2; the interpolation test switches to type 0 before opening, for
  // its evenly spaced axis.
  CurveEditorTest() { session.WriteWord(ConfigBlock::Cnf, kCnfMapType, 2); }

  void StoreRecord(const SubstitutionCurves& record) {
    WriteSubstitutionCurves(session, record);
    // Marking saved here lets a test check ConfigUnsaved as the editor's own doing.
    session.MarkSaved();
  }
  void Open() {
    editor.show();
    editor.FormActivate();
    // The repaint runs before any test converts pixels through ObtenerPuntoClick.
    for (TGGraficoXYBMP* chart : {editor.Rpm.chart, editor.Map.chart}) chart->repaint();
  }

  // The pixel of a chart nearest to a data point, found through the chart's own hit conversion.
  static QPoint PixelOf(TGGraficoXYBMP& chart, TPunto point) {
    // Stays (-1, -1) on an axis where no pixel converts to a point.
    QPoint best(-1, -1);
    double bestX = 1e9;
    const int midY = chart.height() / 2;
    // Searches in two passes: first the column along the middle row whose x is nearest, then the
    // row in that column whose y is nearest.
    for (int x = 0; x < chart.width(); ++x) {
      TPunto at;
      if (chart.ObtenerPuntoClick(x, midY, &at) && std::abs(at.x - point.x) < bestX) {
        bestX = std::abs(at.x - point.x);
        best.setX(x);
      }
    }
    double bestY = 1e9;
    for (int y = 0; y < chart.height(); ++y) {
      TPunto at;
      if (chart.ObtenerPuntoClick(best.x(), y, &at) && std::abs(at.y - point.y) < bestY) {
        bestY = std::abs(at.y - point.y);
        best.setY(y);
      }
    }
    return best;
  }
  static TPunto PointAt(TGGraficoXYBMP& chart, QPoint pixel) {
    TPunto at;
    EXPECT_TRUE(chart.ObtenerPuntoClick(pixel.x(), pixel.y(), &at));
    return at;
  }
  static void Mouse(QWidget* chart, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    // A move reports no button of its own, and a press or release reports the left one; `held`
    // carries the buttons down at that moment, which is what tells a drag from a hover.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), chart->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &event);
  }
  static void Click(QWidget* chart, QPoint at) {
    // The move comes first so the chart sees the pointer over the spot before the press.
    Mouse(chart, QEvent::MouseMove, at, Qt::NoButton);
    Mouse(chart, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(chart, QEvent::MouseButtonRelease, at, Qt::NoButton);
  }
  static void Key(QWidget* target, int key, const QString& text = {}) {
    // Only a press is sent, with no release, which is enough for the box's handling in these
    // tests.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
  }
  void Type(QWidget* target, const QString& text) {
    // Each character goes as its own key press whose code is the character's code point.
    for (QChar c : text) Key(target, c.unicode(), QString(c));
  }

  FakeProgramWindow main;
  EcuSession& session = main.Session;
  TFMapeoCurva editor;
  // Tests set engine speed and manifold pressure here; the editor reads them on its next
  // Timer1Timer.
  std::map<int, std::int16_t>& live = main.link.vid;
};

}  // namespace

TEST_F(CurveEditorTest, DraggingASelectedPointMovesTheWholeRangeAndStoresIt) {
  StoreRecord({});
  Open();
  TGGraficoXYBMP& chart = *editor.Rpm.chart;
  Click(&chart, PixelOf(chart, editor.RpmCurve()[3]));
  const QPoint seven = PixelOf(chart, editor.RpmCurve()[7]);
  Click(&chart, seven);
  EXPECT_TRUE(editor.Rpm.curve.selected[3]);
  EXPECT_TRUE(editor.Rpm.curve.selected[7]);
  // After the two clicks the up-down is still on point 3, the first point clicked.
  EXPECT_EQ(editor.Rpm.upDown->Position(), 3);

  const QPoint up = PixelOf(chart, {editor.RpmCurve()[7].x, 10});
  const double moved = PointAt(chart, up).y - PointAt(chart, seven).y;
  // Pixels are whole steps, so the value the drag will make is measured first and only checked to
  // be within 1 of 10.
  ASSERT_NEAR(moved, 10, 1);
  Mouse(&chart, QEvent::MouseMove, seven, Qt::NoButton);
  Mouse(&chart, QEvent::MouseButtonPress, seven, Qt::LeftButton);
  Mouse(&chart, QEvent::MouseMove, up, Qt::LeftButton);
  Mouse(&chart, QEvent::MouseButtonRelease, up, Qt::NoButton);

  const SubstitutionCurves stored = ReadSubstitutionCurves(session);
  for (int i = 0; i < kCurvePoints; ++i) {
    // Only points 3 through 7, the range between the two selected points, move; every other point
    // stays 0.
    const double expected = i >= 3 && i <= 7 ? moved : 0;
    EXPECT_DOUBLE_EQ(editor.RpmCurve()[i].y, expected) << i;
    EXPECT_EQ(stored[std::size_t(kCurvePoints + i)], ByteOfCurveValue(expected)) << i;
  }
  EXPECT_TRUE(session.ConfigUnsaved());
  EXPECT_TRUE(editor.Rpm.chart->Resaltado());
  EXPECT_NEAR(editor.Rpm.spinEdit->value(), moved, 0.01);  // the engine-speed chart shows the mean
}

TEST_F(CurveEditorTest, ClickingEmptySpaceClearsTheSelectionAndDisablesTheValueBox) {
  StoreRecord({});
  Open();
  TGGraficoXYBMP& chart = *editor.Map.chart;
  Click(&chart, PixelOf(chart, editor.MapCurve()[5]));
  ASSERT_TRUE(editor.Map.curve.selected[5]);
  EXPECT_TRUE(editor.Map.spinEdit->isEnabled());
  Click(&chart, PixelOf(chart, {editor.MapCurve()[5].x, 80}));
  EXPECT_FALSE(editor.Map.curve.AnySelected());
  EXPECT_FALSE(editor.Map.spinEdit->isEnabled());
  EXPECT_FALSE(editor.Map.chart->Resaltado());
}

TEST_F(CurveEditorTest, TheValueBoxStepsSetsAndWalksTheSelection) {
  SubstitutionCurves record{};
  record[16 + 2] = 150;  // shown as 100, written back as 100 with the next edit
  record[16 + 5] = 40;
  StoreRecord(record);
  Open();
  EXPECT_DOUBLE_EQ(editor.RpmCurve()[2].y, 100);
  EXPECT_EQ(ReadSubstitutionCurves(session)[16 + 2], 150);

  CurveSpinEdit& box = *editor.Rpm.spinEdit;
  editor.Rpm.upDown->SetPosition(5);
  ASSERT_TRUE(editor.Rpm.curve.selected[5]);
  EXPECT_DOUBLE_EQ(box.value(), 40);
  box.stepBy(1);  // the box's up button steps the point, not the box
  EXPECT_DOUBLE_EQ(editor.RpmCurve()[5].y, 41);
  EXPECT_DOUBLE_EQ(box.value(), 41);
  EXPECT_EQ(ReadSubstitutionCurves(session)[16 + 5], 41);
  // An edit to point 5 also writes point 2's shown 100 in place of the stored 150.
  EXPECT_EQ(ReadSubstitutionCurves(session)[16 + 2], 100);

  Key(&box, Qt::Key_Right);
  EXPECT_EQ(editor.Rpm.upDown->Position(), 6);
  EXPECT_FALSE(editor.Rpm.curve.selected[5]);
  EXPECT_TRUE(editor.Rpm.curve.selected[6]);

  box.selectAll();
  Type(&box, "120");
  Key(&box, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(editor.RpmCurve()[6].y, 100);
  EXPECT_EQ(ReadSubstitutionCurves(session)[16 + 6], 100);

  for (int i = 0; i < 10; ++i) Key(&box, Qt::Key_Right);
  // Ten steps from point 6 reach 16, one past the last point, where nothing is selected.
  EXPECT_EQ(editor.Rpm.upDown->Position(), 16);
  EXPECT_FALSE(editor.Rpm.curve.AnySelected());
  Key(&box, Qt::Key_Right);  // beyond the end: ignored
  EXPECT_EQ(editor.Rpm.upDown->Position(), 16);
}

TEST_F(CurveEditorTest, TheValueBoxRefusesTextThatIsNoFiniteNumber) {
  SubstitutionCurves record{};
  record[16 + 5] = 40;
  StoreRecord(record);
  Open();
  CurveSpinEdit& box = *editor.Rpm.spinEdit;
  auto* text = box.findChild<QLineEdit*>();
  ASSERT_TRUE(text);
  editor.Rpm.upDown->SetPosition(5);
  for (const char* pasted : {"nan", "inf", "-inf", "NaN", "infinity"}) {
    text->selectAll();
    // Each pasted string leaves point 5 at 40, both on screen and in the record.
    text->insert(QString::fromLatin1(pasted));  // as a paste, through the box's validation
    Key(&box, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(editor.RpmCurve()[5].y, 40) << pasted;
    EXPECT_EQ(ReadSubstitutionCurves(session)[16 + 5], 40) << pasted;
  }
}

TEST_F(CurveEditorTest, InterpolationStoresTruncatedValues) {
  SubstitutionCurves record{};
  const std::uint8_t values[] = {10, 40, 0, 0, 60};
  // Points 2 to 6 hold 10, 40, 0, 0, 60; only the endpoints 2 and 6 get selected below.
  for (int i = 0; i < 5; ++i) record[std::size_t(16 + 2 + i)] = values[i];
  StoreRecord(record);
  // Map type 0's engine-speed axis is evenly spaced from point 2 to point 6.
  session.WriteWord(ConfigBlock::Cnf, kCnfMapType, 0);
  Open();
  const auto& x = editor.RpmCurve();
  ASSERT_DOUBLE_EQ(x[3].x - x[2].x, x[6].x - x[5].x);
  editor.Rpm.curve.selected[2] = editor.Rpm.curve.selected[6] = true;
  editor.BT_INTERPOLATE_RPMClick();
  const SubstitutionCurves stored = ReadSubstitutionCurves(session);
  // The step is (60 - 10) / 4 = 12.5, giving 22.5, 35 and 47.5, which are stored truncated as 22,
  // 35 and 47.
  EXPECT_EQ(stored[16 + 3], 22);
  EXPECT_EQ(stored[16 + 4], 35);
  EXPECT_EQ(stored[16 + 5], 47);
  EXPECT_EQ(stored[16 + 6], 60);
}

TEST_F(CurveEditorTest, DiscardGoesBackToTheActivationAndDefaultsZeroBothCurves) {
  SubstitutionCurves record{};
  record[1] = 30;
  record[16] = 70;
  StoreRecord(record);
  Open();
  editor.Map.upDown->SetPosition(1);
  // Two steps of 5 take point 1 from 30 to 40.
  editor.StepMapSelection(5);
  editor.StepMapSelection(5);
  ASSERT_EQ(ReadSubstitutionCurves(session)[1], 40);

  // Restore brings back the record as it was when the editor opened.
  editor.SBRestaurar->click();
  EXPECT_EQ(ReadSubstitutionCurves(session), record);
  EXPECT_DOUBLE_EQ(editor.MapCurve()[1].y, 30);

  editor.SBResetMapa->click();
  EXPECT_EQ(ReadSubstitutionCurves(session), SubstitutionCurves{});
  EXPECT_DOUBLE_EQ(editor.RpmCurve()[0].y, 0);
  EXPECT_DOUBLE_EQ(editor.MapCurve()[1].y, 0);

  // Cancel restores nothing.
  editor.Map.upDown->SetPosition(2);
  // From 0 after the reset, point 2 becomes 7; Cancel only hides the editor and keeps it.
  editor.StepMapSelection(7);
  editor.SBCancelar->click();
  EXPECT_FALSE(editor.isVisible());
  EXPECT_EQ(ReadSubstitutionCurves(session)[2], 7);
}

TEST_F(CurveEditorTest, LiveBallsAndTotalFollowTheEngineWhileOnLine) {
  SubstitutionCurves record{};
  for (int i = 0; i < 16; ++i) {
    record[std::size_t(i)] = 50;           // MAP curve
    record[std::size_t(16 + i)] = 10 + i;  // engine-speed curve
  }
  // Point 0 of the engine-speed curve is 33, and points 1 to 15 hold 11 to 25.
  record[16] = 33;
  StoreRecord(record);
  Open();
  // Off line the total box stays empty.
  EXPECT_TRUE(editor.GE_TOTAL->text().isEmpty());

  main.SetLinkState(2);
  live[kVidEngineSpeed] = 0;  // below the first axis point: point 0's value
  live[kVidManifoldPressure] = 1000;
  editor.Timer1Timer();
  EXPECT_TRUE(editor.BallsShown);
  EXPECT_TRUE(editor.Rpm.chart->BallEnabled());
  EXPECT_DOUBLE_EQ(editor.SG_TOTAL->Position(), 33);
  EXPECT_EQ(editor.Rpm.chart->BallPosition(), (TPunto{0.0, 33.0}));
  // A manifold pressure of 1000 puts the MAP ball at x = 1.0.
  EXPECT_DOUBLE_EQ(editor.Map.chart->BallPosition().x, 1.0);
  EXPECT_DOUBLE_EQ(editor.Map.chart->BallPosition().y, 50);

  live[kVidEngineSpeed] = 30000;  // above the last point: point 15's value
  editor.Timer1Timer();
  // Above the last axis point the total is point 15's value, 10 + 15 = 25.
  EXPECT_DOUBLE_EQ(editor.SG_TOTAL->Position(), 25);
  EXPECT_DOUBLE_EQ(editor.Rpm.chart->BallPosition().y, 25);

  // Halfway between two engine-speed points the value is interpolated.
  const double rpm4 = editor.RpmCurve()[4].x * 1000;
  const double rpm5 = editor.RpmCurve()[5].x * 1000;
  // The engine-speed axis is in thousands, so it is scaled by 1000 before it goes into the live
  // word.
  live[kVidEngineSpeed] = std::int16_t((rpm4 + rpm5) / 2);
  editor.Timer1Timer();
  // Points 4 and 5 hold 14 and 15, so halfway between them gives 14.5.
  EXPECT_NEAR(editor.SG_TOTAL->Position(), 14.5, 0.05);

  // The MAP curve at 0 makes the total 0 whatever the other curve says.
  editor.SBResetMapa->click();
  record.fill(0);
  for (int i = 0; i < 16; ++i) record[std::size_t(16 + i)] = 80;
  WriteSubstitutionCurves(session, record);
  // The editor is told to re-read the record written straight into the session.
  editor.ReloadCurves();
  editor.Timer1Timer();
  EXPECT_DOUBLE_EQ(editor.SG_TOTAL->Position(), 0);
  EXPECT_FALSE(editor.GE_TOTAL->text().isEmpty());

  main.SetLinkState(0);
  editor.Timer1Timer();
  // Going off line empties the total and hides both balls.
  EXPECT_TRUE(editor.GE_TOTAL->text().isEmpty());
  EXPECT_FALSE(editor.Rpm.chart->BallEnabled());
  EXPECT_FALSE(editor.Map.chart->BallEnabled());
}

TEST_F(CurveEditorTest, TheLinkComingOnLineReloadsAndTakesANewSnapshot) {
  StoreRecord({});
  Open();
  SubstitutionCurves fromConnect{};
  fromConnect[3] = 44;
  // Written after the editor opened, so it is not in the editor's snapshot yet.
  WriteSubstitutionCurves(session, fromConnect);
  main.SetLinkState(2);
  SessionLinkTestAccess::Stage(session, SessionLinkState::Connecting);
  editor.Timer1Timer();
  // While the session is still connecting, the editor keeps showing the curves it opened with.
  EXPECT_DOUBLE_EQ(editor.MapCurve()[3].y, 0);  // not while connecting
  SessionLinkTestAccess::Stage(session, SessionLinkState::OnLine);
  editor.Timer1Timer();
  EXPECT_DOUBLE_EQ(editor.MapCurve()[3].y, 44);
  editor.Map.upDown->SetPosition(3);
  editor.StepMapSelection(1);
  editor.SBRestaurar->click();
  // Point 3 was stepped to 45; Restore returns 44, the value from the reload on line, not the 0
  // from opening.
  EXPECT_EQ(ReadSubstitutionCurves(session)[3], 44);
}
