// The correction map editor on a real session behind a faked main window: cell steps and their
// fractions, the live cell and its colours, the limit rows and transition corrections with their
// firmware gates, Cancel, and the keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <functional>
#include <map>
#include <string>

#include "components/SelectionColours.h"
#include "components/spSkinGEdit.h"
#include "editors/InjectionTimeAxis.h"
#include "editors/MapEditing.h"
#include "editors/MapLimitPanel.h"
#include "editors/TFMapeo.h"
#include "link/LiveWords.h"
#include "platform/qt/QtNumberText.h"
#include "session/ConfigItems.h"
#include "session/MapAxes.h"
#include "support/DarkShadowPalette.h"
#include "support/FakeMainWindow.h"
#include "support/SessionLinkStaging.h"

namespace {

class MapEditorTest : public ::testing::Test {
 protected:
  // Link state 2, live firmware 0x400 in both the session and the live word, and map type 2 make
  // the usual on-line starting point. The editor is built last, once all of this is set.
  MapEditorTest() {
    main.SetLinkState(2);
    session.IdentifyEcu(0x16, session.FirmwareVersion());
    session.Unit1.LiveFirmwareVersion = 0x400;
    session.WriteWord(ConfigBlock::Cnf, kCnfMapType, 2);
    // With the main timer reported off, each call of its handler adds one to marks, which the
    // tests count as scheduled writes.
    session.MainTimerEnabled = [] { return false; };
    session.MainTimerHandler = [this] { ++marks; };
    vid[kVidFirmwareVersion] = 0x400;
    editor = std::make_unique<TFMapeo>();
  }
  // The editor is destroyed in the destructor body, before any member.
  ~MapEditorTest() override { editor.reset(); }

  void Open() {
    editor->show();
    editor->FormActivate();
  }
  std::uint8_t Byte(int column, int row) const {
    // Map page 0 is row-major, 16 bytes per row.
    return session.WorkingMapPage(0)[static_cast<std::size_t>(row * 16 + column)];
  }
  void SetByte(int column, int row, int value) {
    session.WriteMapByte(0, row * 16 + column, static_cast<std::uint8_t>(value));
  }
  // The grid cell of map cell (column, row).
  QString Shown(int column, int row) const { return editor->SGMapeo->Cell(column + 1, row + 1); }
  void SelectMapCells(int left, int top, int right, int bottom) {
    // Grid coordinates are one past map coordinates because row 0 and column 0 hold the headers.
    editor->SGMapeo->SetSelection({left + 1, top + 1, right + 1, bottom + 1});
  }
  void PressOnGrid(plat::TSortGrid* grid, int col, int row) {
    const QPoint at = grid->CellRect(col, row).center();
    // The mouse presses and then releases at the cell's centre. The release holds no buttons, as a
    // real click ends.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, QPointF(at), grid->mapToGlobal(QPointF(at)), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(grid, &event);
    }
  }
  void Key(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // Keys go to the focused widget when there is one, otherwise to the editor.
    QWidget* target = editor->focusWidget() ? editor->focusWidget() : editor.get();
    QApplication::sendEvent(target, &press);
  }
  // True while map page 0 owes a send to the ECU.
  bool MapMarked() const { return session.SendDue(OwedBlock::MapPage0); }
  // The working configuration's map replaced, as a read from the ECU or an opened file tells it.
  void ReplaceMap(const MapPage& page) {
    // The write happens inside a configuration operation and is noted as a replacement, which is
    // how the editor learns that the map it holds was replaced.
    EcuSession::ConfigOperation operation(session);
    session.WriteMapPage(0, page);
    session.NoteReplaced({ConfigBlock::MapPage0});
  }

  FakeProgramWindow main;
  EcuSession& session = main.Session;
  std::map<int, std::int16_t>& vid = main.link.vid;
  std::map<int, std::int16_t>& vid2 = main.link.vid2;
  int marks = 0;
  std::unique_ptr<TFMapeo> editor;
};

}  // namespace

TEST_F(MapEditorTest, StepsRaiseTheSelectedCellsAndGradualStepsKeepTheirFractionsUntilTheNextPress) {
  SetByte(5, 5, 10);
  Open();
  SelectMapCells(5, 5, 5, 5);
  editor->RBGradual->setChecked(true);
  // A gradual +5 adds 5 to the selected cell and a share to its neighbours. The cell beside it
  // gets 3.5, and the cell two rows up and the diagonal get 1.75 each. A cell five rows away gets
  // nothing, and bytes keep the truncated values.
  editor->SBMapeoMas5->click();
  EXPECT_EQ(Byte(5, 5), 15);
  EXPECT_EQ(Byte(6, 5), 3);  // 3.5 truncated
  EXPECT_EQ(Byte(5, 3), 1);  // 1.75 truncated
  EXPECT_EQ(Byte(6, 6), 1);  // diagonal: 1.75
  EXPECT_EQ(Byte(5, 10), 0);
  EXPECT_EQ(Shown(5, 5), "15");
  EXPECT_TRUE(MapMarked());

  editor->SBMapeoMas5->click();  // the fractions add up in the working map
  // 3.5 + 3.5 = 7, and 1.75 + 1.75 = 3.5, which truncates to 3.
  EXPECT_EQ(Byte(6, 5), 7);
  EXPECT_EQ(Byte(5, 3), 3);

  PressOnGrid(editor->SGMapeo, 6, 6);  // a press reads the working map from the page again
  SelectMapCells(5, 5, 5, 5);
  editor->SBMapeoMas5->click();
  EXPECT_EQ(Byte(6, 5), 10);  // 7 + 3.5, not 7.0 + 3.5 on top of the old fraction
  // 3 + 1.75 = 4.75, stored as 4.
  EXPECT_EQ(Byte(5, 3), 4);

  editor->SBMapeoMenos5->click();  // below zero the byte holds the negative value truncated
  SelectMapCells(0, 0, 0, 0);
  editor->SBMapeoMenos5->click();
  EXPECT_EQ(Byte(0, 0), 256 - 5);
  EXPECT_EQ(Byte(1, 0), 253);  // -3.5 truncated to -3
}

TEST_F(MapEditorTest, StepsStayWithinTheCellRangeAndOutOfRangeBytesAreStoredClamped) {
  SetByte(2, 2, 198);
  SetByte(3, 3, 256 - 18);
  SetByte(9, 9, 220);
  Open();
  // The byte 220 shows as 200 and the byte 238 as -18.
  EXPECT_EQ(Shown(9, 9), "200");
  EXPECT_EQ(Shown(3, 3), "-18");
  SelectMapCells(2, 2, 2, 2);
  editor->SBMapeoMas5->click();
  // 198 + 5 stops at 200.
  EXPECT_EQ(Byte(2, 2), 200);
  EXPECT_EQ(Byte(9, 9), 200);  // every byte is written from the working map
  SelectMapCells(3, 3, 3, 3);
  editor->SBMapeoMenos5->click();
  // -18 - 5 stops at -20, stored as the byte 236.
  EXPECT_EQ(Byte(3, 3), 256 - 20);
}

TEST_F(MapEditorTest, WithTheMapStrategyOffTheCellsAreEmptyYetAStepChangesTheMap) {
  session.WriteWord(ConfigBlock::Cnf, kCnfMapType, 0);
  Open();
  EXPECT_EQ(Shown(4, 4), "");
  EXPECT_EQ(editor->SGMapeo->Cell(0, 1), "1.5");  // injection-time rows in ms
  EXPECT_EQ(editor->SGMapeo->Cell(0, 16), "30");
  SelectMapCells(4, 4, 4, 4);
  editor->SBMapeoMas1->click();
  EXPECT_EQ(Byte(4, 4), 1);
  EXPECT_EQ(Shown(4, 4), "");
}

TEST_F(MapEditorTest, LiveCellFollowsTheMidpointRulesOfBothAxes) {
  SelectMapAxes(2);
  const RpmAxis rpm = CurrentRpmAxis();
  const LoadAxis load = CurrentLoadAxis();
  // Midpoints are truncated integer means of neighbouring axis points.
  const int rpmMidpoint = (rpm[3] + rpm[4]) / 2;
  const int loadMidpoint = (load[6] + load[7]) / 2;
  struct Case {
    const char* what;
    int speed, pressure, column, row;
  };
  const Case cases[] = {
      {"exactly on both midpoints", rpmMidpoint, loadMidpoint, 4, 6},
      {"just past both midpoints", rpmMidpoint + 1, loadMidpoint + 1, 4, 7},
      {"below the first points", rpm[0] - 1, load[0] - 1, 0, 0},
      {"above the last points", rpm[15] + 500, load[15] + 500, 15, 15},
  };
  Open();
  // Exactly on the engine-speed midpoint already counts as the upper column 4, while exactly on
  // the load midpoint stays on the lower row 6; one more moves the row to 7. Values outside the
  // axes clamp to the first and last cells.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vid[kVidEngineSpeed] = static_cast<std::int16_t>(c.speed);
    vid[kVidManifoldPressure] = static_cast<std::int16_t>(c.pressure);
    // Each tick of Timer1 reads the live words and places the live cell.
    editor->Timer1Timer();
    EXPECT_EQ(editor->LiveColumn(), c.column);
    EXPECT_EQ(editor->LiveRow(), c.row);
  }
}

TEST_F(MapEditorTest, PetrolTimeRowComesFromTheLiveWordTheFirmwareHas) {
  session.WriteWord(ConfigBlock::Cnf, kCnfMapType, 1);
  vid[kVidPetrolTimeCylinder1] = 5000;     // row 4
  vid2[kVid2ReferencePetrolTime] = 12000;  // row 9
  Open();
  // Below firmware 0x300 the row comes from cylinder 1's petrol time in the first live words. From
  // 0x300 on it comes from the reference petrol time in the second set. So 5000 lands on row 4 and
  // 12000 on row 9.
  session.Unit1.LiveFirmwareVersion = 0x2FF;
  editor->Timer1Timer();
  EXPECT_EQ(editor->LiveRow(), 4);
  session.Unit1.LiveFirmwareVersion = 0x300;
  editor->Timer1Timer();
  EXPECT_EQ(editor->LiveRow(), 9);
  EXPECT_EQ(InjectionTimeAxis[9], 12000);

  // Both words are unsigned: times above 32.767 ms lie past the last row, not below the first.
  vid[kVidPetrolTimeCylinder1] = static_cast<std::int16_t>(40000);
  vid2[kVid2ReferencePetrolTime] = static_cast<std::int16_t>(40000);
  for (const std::uint16_t firmware : {0x2FF, 0x300}) {
    session.Unit1.LiveFirmwareVersion = firmware;
    editor->Timer1Timer();
    EXPECT_EQ(editor->LiveRow(), 15) << firmware;
  }
}

TEST_F(MapEditorTest, LiveCellTakesTheLambdaColourAndLeavesItsClassBehind) {
  session.WriteWord(ConfigBlock::Cnf, kCnfLambda1Type, 1);
  vid[kVidLambda1] = 300;
  vid[kVidEngineSpeed] = 0;
  vid[kVidManifoldPressure] = 0;
  Open();
  // With lambda probe type 1 and a lambda of 300, the live cell at map (0, 0) takes the live
  // colour.
  editor->Timer1Timer();
  ASSERT_EQ(editor->LiveColumn(), 0);
  EXPECT_EQ(editor->SGMapeo->CellFormat(1, 1).background, QColor(25, 200, 25));

  vid[kVidEngineSpeed] = 20000;  // the engine moves to the last column
  editor->Timer1Timer();
  // Once the live cell moves on, the cell it left keeps the colour of the lambda class it
  // recorded.
  EXPECT_EQ(editor->SGMapeo->CellFormat(1, 1).background, QColor(155, 255, 155));
  EXPECT_EQ(editor->SGMapeo->CellFormat(16, 1).background, QColor(25, 200, 25));
  // Both limit rows colour the live engine-speed column when they have it.
  EXPECT_EQ(editor->Limits->SGLimRPM->CellFormat(11, 1).background, QColor(255, 255, 255));
  editor->Limits->SGLimRPM->show();
  vid[kVidEngineSpeed] = 0;
  editor->Timer1Timer();
  EXPECT_EQ(editor->Limits->SGLimRPM->CellFormat(0, 1).background, QColor(25, 200, 25));
  EXPECT_EQ(editor->Limits->SGLimDes->CellFormat(0, 1).background, QColor(25, 200, 25));

  // Neither probe: the OBD-II lambda, 500 without data, is class 2.
  session.WriteWord(ConfigBlock::Cnf, kCnfLambda1Type, 0);
  main.lambdaFromObdTrim = 500;
  editor->Timer1Timer();
  EXPECT_EQ(editor->SGMapeo->CellFormat(1, 1).background, QColor(255, 255, 0));
  EXPECT_EQ(editor->LambdaInfo(0, 0), 2);

  // Clearing the lambda information sets every cell's class back to 0, shown at (0, 15).
  editor->SBBorrarInfoLambda->click();
  EXPECT_EQ(editor->LambdaInfo(0, 15), 0);
}

TEST(MapEditing, LimitStepsKeepEveryWordWithinItsColumnOrOff) {
  struct Case {
    int word, step, column, expected;
  };
  const Case cases[] = {
      {5000, -500, 0, -1},     {-1, 500, 0, 5000},     {29800, 500, 0, 30000}, {29800, 500, 9, 30000},
      {29800, 500, 10, 28000}, {-32768, 500, 0, 5000}, {-32768, -500, 0, -1},  {0, 500, 3, 5000},
      {12500, -500, 2, 12000}, {12500, 500, 2, 13000}, {5400, -500, 1, -1},    {40000 - 65536, 500, 0, 5000},
  };
  // A negative word counts as off. Stepping up from off gives 5000, and stepping below 5000 turns
  // the limit off as -1. The top is 30000 in columns 0 and 9 but 28000 in column 10, and 12500
  // moves by a plain 500 either way.
  for (const Case& c : cases)
    EXPECT_EQ(SteppedLimit(c.word, c.step, c.column), c.expected)
        << c.word << " " << c.step << " in column " << c.column;
}

TEST_F(MapEditorTest, LimitButtonsStepTheDraggedColumnsAndShowDisabledLimits) {
  for (int i = 0; i < 12; ++i) session.WriteWord(ConfigBlock::Cnf, kCnfInjectionLimitRpm + i, 10000);
  session.WriteWord(ConfigBlock::Cnf, kCnfInjectionLimitRpm + 4, 5000);
  Open();
  EXPECT_EQ(editor->Limits->SGLimRPM->Cell(3, 1), "10");

  marks = 0;
  editor->Limits->spSkinButton4->click();  // no column selected: nothing written, nothing scheduled
  EXPECT_EQ(marks, 0);
  EXPECT_EQ(session.WorkingCnf()[kCnfInjectionLimitRpm + 3], 10000);

  plat::TSortGrid* row = editor->Limits->SGLimRPM;
  const auto send = [&](QEvent::Type type, int col, Qt::MouseButtons held) {
    const QPoint at = row->CellRect(col, 1).center();
    QMouseEvent event(type, QPointF(at), row->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(row, &event);
  };
  // The drag presses on column 3 and is released on column 6, so the selection covers columns 3 to
  // 6. Three 10000 words step down to 9500, and the 5000 in column 4 goes off.
  send(QEvent::MouseButtonPress, 3, Qt::LeftButton);
  send(QEvent::MouseMove, 5, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, 6, Qt::NoButton);
  editor->Limits->spSkinButton3->click();
  std::vector<int> words;
  for (int i = 0; i < 12; ++i) words.push_back(session.WorkingCnf()[kCnfInjectionLimitRpm + i]);
  EXPECT_EQ(words,
            (std::vector<int>{10000, 10000, 10000, 9500, -1, 9500, 9500, 10000, 10000, 10000, 10000, 10000}));
  // An off limit shows DIS, and other limits show in thousands, 9500 as 9.5.
  EXPECT_EQ(row->Cell(4, 1), "DIS");
  EXPECT_EQ(row->Cell(3, 1), "9.5");
  // The whole step schedules one write.
  EXPECT_EQ(marks, 1);

  // This button turns all four deceleration limits off.
  editor->Limits->spSkinButton2->click();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(session.WorkingCnf()[kCnfDecelerationLimit + i], -1);
    EXPECT_EQ(editor->Limits->SGLimDes->Cell(i, 1), "DIS");
  }
}

TEST_F(MapEditorTest, TransitionSlidersWriteBothUnitsAndTheirSum) {
  Open();
  editor->Limits->SS_CNF_CORR_DESACELERACION->setValue(-100);
  editor->Limits->SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO->setValue(50);
  // Deceleration -100 is kept in Cnf as it is and in Cnf2 ten times larger. The positive
  // correction of 500 in Cnf2 appears as 50 in Cnf.
  EXPECT_EQ(session.WorkingCnf()[kCnfCorrDesaceleracion], -100);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2DecelerationCorrection], -1000);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2CorreccionTransitorioPositivo], 500);
  EXPECT_EQ(session.WorkingCnf()[kCnfAccelerationCorrection], 50);
  // The sum 1500 matches 1000 + 500, the sizes of the two Cnf2 words, and the half is 750. The
  // read-outs show the Cnf2 values in hundredths.
  EXPECT_EQ(session.WorkingCnf2()[kCnf2TransitionCorrectionSum], 1500);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2TransitionCorrectionHalf], 750);
  EXPECT_EQ(editor->Limits->GE_CNF_CORR_DESACELERACION->text(), "-10.00");
  EXPECT_EQ(editor->Limits->GE_CNF2_CORRECCION_TRANSITORIO_POSITIVO->text(), "5.00");

  // After the two buttons, deceleration is back at 0 and the sum is 500.
  editor->Limits->SB_CNF_CORR_DESACELERACION->click();
  editor->Limits->SB_CNF2_CORRECCION_TRANSITORIO_POSITIVO->click();
  EXPECT_EQ(session.WorkingCnf2()[kCnf2TransitionCorrectionSum], 500);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2TransitionCorrectionHalf], 250);
  EXPECT_EQ(editor->Limits->SS_CNF_CORR_DESACELERACION->value(), 0);

  // A drag between steps lands on the step below it, counted from the minimum.
  editor->Limits->SS_CNF2_CORRECCION_EN_CUTOFF->setValue(-60);
  // Word, slider and read-out all hold the landed -75.
  EXPECT_EQ(session.WorkingCnf2()[kCnf2CorreccionEnCutoff], -75);
  EXPECT_EQ(editor->Limits->SS_CNF2_CORRECCION_EN_CUTOFF->value(), -75);
  EXPECT_EQ(editor->Limits->GE_CNF2_CORRECCION_EN_CUTOFF->text(), "-7.50");
}

// How wide the ink of a box's text is: from its leftmost to its rightmost dark pixel inside the frame.
int InkWidth(QWidget& box) {
  const QImage picture = box.grab().toImage();
  // A 3-pixel margin keeps the frame out. Any pixel darker than mid grey counts as ink, and a box
  // with no ink gives 0.
  int left = picture.width(), right = -1;
  for (int y = 3; y < picture.height() - 3; ++y)
    for (int x = 3; x < picture.width() - 3; ++x)
      if (qGray(picture.pixel(x, y)) < 128) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  return right < left ? 0 : right - left + 1;
}

TEST_F(MapEditorTest, EveryTransitionReadoutShowsItsWholeTextAtItsExtremes) {
  Open();
  MapLimitPanel& limits = *editor->Limits;
  const struct {
    TspSkinGEdit* readOut;
    QSlider* slider;
    ConfigBlock block;
    int word;
  } columns[] = {
      {limits.GE_CNF_CORR_DESACELERACION, limits.SS_CNF_CORR_DESACELERACION, ConfigBlock::Cnf,
       kCnfCorrDesaceleracion},
      {limits.GE_CNF2_CORRECCION_TRANSITORIO_POSITIVO, limits.SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO,
       ConfigBlock::Cnf2, kCnf2CorreccionTransitorioPositivo},
      {limits.GE_CNF2_CORRECCION_EN_CUTOFF, limits.SS_CNF2_CORRECCION_EN_CUTOFF, ConfigBlock::Cnf2,
       kCnf2CorreccionEnCutoff},
  };
  // The whole text as a box with room to spare shows it.
  const auto expectWhole = [](TspSkinGEdit* readOut) {
    SCOPED_TRACE(readOut->objectName().toStdString() + " " + readOut->Text().toStdString());
    // The comparison box copies font, alignment, height and text but is 400 pixels wide; equal ink
    // widths mean the read-out clipped nothing.
    TspSkinGEdit roomy;
    roomy.setFont(readOut->font());
    roomy.setAlignment(readOut->alignment());
    roomy.resize(400, readOut->height());
    roomy.SetText(readOut->Text());
    EXPECT_EQ(InkWidth(*readOut), InkWidth(roomy));
  };
  for (const auto& column : columns) {
    for (const int end : {column.slider->minimum(), column.slider->maximum()}) {
      column.slider->setValue(end);
      expectWhole(column.readOut);
    }
  }
  // Loaded words beyond the sliders' ends show as they are.
  for (const std::int16_t word : {std::int16_t(-32768), std::int16_t(32767), std::int16_t(-9999)}) {
    for (const auto& column : columns) session.WriteWord(column.block, column.word, word);
    // Reopening loads the written words into the three read-outs.
    Open();
    for (const auto& column : columns) expectWhole(column.readOut);
  }
}

TEST_F(MapEditorTest, FirmwareGatesTheCorrectionControls) {
  struct Case {
    std::uint16_t firmware;
    bool group, cutOff, addOn;
  };
  // Each listed firmware turns on more controls: the correction group from 0x132, the cut-off
  // slider from 0x267 and the petrol add-on from 0x294. The add-on is checked there because its
  // option bit is set. The cut-off read-out is empty wherever the cut-off is gated off.
  const Case cases[] = {
      {0x131, false, false, false}, {0x132, true, false, false}, {0x266, true, false, false},
      {0x267, true, true, false},   {0x293, true, true, false},  {0x294, true, true, true},
  };
  session.WriteWord(ConfigBlock::Cnf, kCnfOptions, kCnfOptionPetrolAddOnAtGasLimit);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firmware);
    vid[kVidFirmwareVersion] = static_cast<std::int16_t>(c.firmware);
    Open();
    EXPECT_EQ(editor->Limits->SGAdditionalCorrection->isEnabled(), c.group);
    EXPECT_EQ(editor->Limits->SS_CNF2_CORRECCION_EN_CUTOFF->isEnabled(), c.group && c.cutOff);
    EXPECT_EQ(editor->Limits->RB_AportarNaftaCuandoSuperaTiempoMaximoInyeccionDeGas->isEnabled(), c.addOn);
    EXPECT_EQ(editor->Limits->RB_AportarNaftaCuandoSuperaTiempoMaximoInyeccionDeGas->isChecked(), c.addOn);
    EXPECT_EQ(editor->Limits->GE_CNF2_CORRECCION_EN_CUTOFF->text().isEmpty(), !c.cutOff);
  }
  // Once disabled, the group's caption comes from the string table.
  EXPECT_EQ(editor->Limits->SGAdditionalCorrection->title(), "Additional Correction Adjustments");

  // Nonzero corrections opened on firmware without the group are zeroed, with one scheduled write.
  session.WriteWord(ConfigBlock::Cnf, kCnfAccelerationCorrection, 20);
  session.WriteWord(ConfigBlock::Cnf, kCnfCorrDesaceleracion, -30);
  vid[kVidFirmwareVersion] = 0x131;
  marks = 0;
  Open();
  EXPECT_EQ(editor->Limits->SGAdditionalCorrection->title(),
            "Additional Correction Adjustments - Feature not available");
  EXPECT_EQ(session.WorkingCnf()[kCnfAccelerationCorrection], 0);
  EXPECT_EQ(session.WorkingCnf()[kCnfCorrDesaceleracion], 0);
  EXPECT_EQ(marks, 1);

  // Off line: the cut-off read-out is empty, the add-on box off, the other two editable.
  main.SetLinkState(0);
  vid[kVidFirmwareVersion] = 0x400;
  Open();
  EXPECT_TRUE(editor->Limits->GE_CNF2_CORRECCION_EN_CUTOFF->text().isEmpty());
  EXPECT_FALSE(editor->Limits->RB_AportarNaftaCuandoSuperaTiempoMaximoInyeccionDeGas->isEnabled());
  EXPECT_TRUE(editor->Limits->SS_CNF_CORR_DESACELERACION->isEnabled());
  EXPECT_TRUE(editor->Limits->SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO->isEnabled());
}

TEST_F(MapEditorTest, PlatformWithoutCorrectionWordsKeepsThemAtZero) {
  session.IdentifyEcu(0x35, session.FirmwareVersion());
  struct Case {
    std::uint16_t firmware;
    bool decelerationShown;
    int decelerationWord, accelerationWord;
  };
  // On platform 0x35 the deceleration slider is off for firmware 0x436 and 0x437. Of the versions
  // listed, the acceleration word is written only at 0x445. The Cnf2 positive word is written at
  // every one.
  const Case cases[] = {{0x435, true, -50, 0},
                        {0x436, false, 0, 0},
                        {0x437, false, 0, 0},
                        {0x444, true, -50, 0},
                        {0x445, true, -50, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firmware);
    vid[kVidFirmwareVersion] = static_cast<std::int16_t>(c.firmware);
    session.Unit1.LiveFirmwareVersion = c.firmware;
    Open();
    EXPECT_EQ(editor->Limits->SS_CNF_CORR_DESACELERACION->isEnabled(), c.decelerationShown);
    editor->Limits->SS_CNF_CORR_DESACELERACION->setValue(-50);
    editor->Limits->SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO->setValue(50);
    EXPECT_EQ(session.WorkingCnf()[kCnfCorrDesaceleracion], c.decelerationWord);
    EXPECT_EQ(session.WorkingCnf()[kCnfAccelerationCorrection], c.accelerationWord);
    EXPECT_EQ(session.WorkingCnf2()[kCnf2CorreccionTransitorioPositivo], 500);
    // The reset buttons return both sliders to 0 before the next firmware.
    editor->Limits->SB_CNF_CORR_DESACELERACION->click();
    editor->Limits->SB_CNF2_CORRECCION_TRANSITORIO_POSITIVO->click();
  }
}

TEST_F(MapEditorTest, CancelGivesBackTheMapAndTheWordsAndOkKeepsThem) {
  SetByte(1, 1, 40);
  session.WriteWord(ConfigBlock::Cnf, kCnfInjectionLimitRpm, 10000);
  const CnfBlock cnf = session.WorkingCnf();
  const Cnf2Block cnf2 = session.WorkingCnf2();
  const MapPage map = session.WorkingMapPage(0);

  Open();
  marks = 0;
  editor->SBCancelar->click();  // nothing changed: nothing written or scheduled
  EXPECT_EQ(marks, 0);
  EXPECT_FALSE(MapMarked());

  Open();
  editor->SBResetMapa->click();
  editor->Limits->SGLimRPM->SetSelection({0, 1, 0, 1});
  editor->Limits->spSkinButton4->click();
  editor->Limits->SS_CNF_CORR_DESACELERACION->setValue(-100);
  ASSERT_EQ(Byte(1, 1), 0);
  // Taking the send that the changes already owed lets the check after Escape see that Cancel owes
  // it again.
  session.TakeDueSend(OwedBlock::MapPage0);
  marks = 0;
  // Esc cancels: map, Cnf and Cnf2 go back to the snapshot, and one write is scheduled.
  Key(Qt::Key_Escape);
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(session.WorkingMapPage(0), map);
  EXPECT_EQ(session.WorkingCnf(), cnf);
  EXPECT_EQ(session.WorkingCnf2(), cnf2);
  EXPECT_TRUE(MapMarked());
  EXPECT_EQ(marks, 1);

  Open();
  editor->SBResetMapa->click();
  editor->Limits->SS_CNF_CORR_DESACELERACION->setValue(-100);
  // Return accepts and keeps the reset map and the new correction.
  Key(Qt::Key_Return);
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(Byte(1, 1), 0);
  EXPECT_EQ(session.WorkingCnf()[kCnfCorrDesaceleracion], -100);
}

TEST_F(MapEditorTest, NewMapTypeOnLineRebuildsClearsTheLambdaClassesAndTakesANewSnapshot) {
  session.WriteWord(ConfigBlock::Cnf, kCnfLambda1Type, 1);
  vid[kVidLambda1] = 700;
  Open();
  editor->Timer1Timer();
  // A lambda of 700 gave map cell (0, 0) class 3.
  ASSERT_EQ(editor->LambdaInfo(0, 0), 3);

  SetByte(2, 2, 77);  // the map of the moment the new map type arrives
  session.WriteWord(ConfigBlock::Cnf, kCnfMapType, 3);
  vid[kVidLambda1] = 0;
  vid[kVidEngineSpeed] = 20000;
  vid[kVidManifoldPressure] = 20000;
  // The tick sees map type 3. It rebuilds the headers, clears every lambda class, records class 1
  // at the live cell (15, 15) and takes a snapshot holding the 77.
  editor->Timer1Timer();
  // Selecting type 3's axes lets CurrentRpmAxis give the values the new headers must show.
  SelectMapAxes(3);
  EXPECT_EQ(editor->SGMapeo->Cell(1, 0), QString::number(CurrentRpmAxis()[0]));
  EXPECT_EQ(editor->LambdaInfo(0, 0), 0);
  EXPECT_EQ(editor->LambdaInfo(15, 15), 1);
  EXPECT_EQ(Shown(2, 2), "77");

  editor->SBResetMapa->click();
  // Cancel returns to the new snapshot, so the 77 written before the type arrived survives the
  // reset.
  editor->SBCancelar->click();
  EXPECT_EQ(Byte(2, 2), 77);
}

TEST_F(MapEditorTest, AStaleSnapshotIsNeverWrittenOverTheMapTheSessionHoldsNow) {
  MapPage before{};  // the map of the ECU the editor was opened on
  before[3 * 16 + 3] = 10;
  MapPage read{};  // the map the session holds after a new connection (or an opened file)
  read[3 * 16 + 3] = 40;
  read[9 * 16 + 9] = 77;
  // Drops the link for one tick, then brings it back with the session still Connecting for another
  // tick. The read map then arrives in one of two ways: as a noted replacement finished before the
  // next tick, or as a plain write during the sequence.
  const auto dropAndConnect = [&](bool readTold) {
    main.SetLinkState(0);
    editor->Timer1Timer();
    main.SetLinkState(2);  // the link on line, the main window still in its connect sequence
    SessionLinkTestAccess::Stage(session, SessionLinkState::Connecting);
    editor->Timer1Timer();
    if (readTold) {
      ReplaceMap(read);
      SessionLinkTestAccess::Stage(session, SessionLinkState::OnLine);  // done, before the editor's next tick
    } else {
      session.WriteMapPage(0, read);  // read, while the sequence goes on processing messages
    }
  };
  const struct {
    const char* what;
    std::function<void()> bringTheReadMap;
  } cases[] = {
      {"the link dropped, a connect sequence reading the map", [&] { dropAndConnect(false); }},
      {"the link dropped, the connect sequence just done", [&] { dropAndConnect(true); }},
      {"the configuration replaced while on line", [&] { ReplaceMap(read); }},
  };
  // Each way of replacing the map is run once with Cancel and once with a +5 step, each time from
  // an editor opened on the before map.
  for (const auto& c : cases) {
    for (const bool cancel : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (cancel ? ", then Cancel" : ", then + 5 %"));
      main.SetLinkState(2);
      session.WriteMapPage(0, before);
      Open();
      editor->Timer1Timer();
      SelectMapCells(3, 3, 3, 3);
      c.bringTheReadMap();
      // The send owed for the replacement is taken, so MapMarked shows only what the editor's own
      // action owes.
      session.TakeDueSend(OwedBlock::MapPage0);
      if (cancel) {
        editor->SBCancelar->click();
        // Cancel gives back the read map rather than the 10 the editor opened with, and owes no
        // send.
        EXPECT_EQ(Byte(3, 3), 40);
        EXPECT_EQ(session.WorkingMapPage(0), read);
        EXPECT_FALSE(MapMarked());
      } else {
        editor->SBMapeoMas5->click();
        MapPage stepped = read;
        stepped[3 * 16 + 3] = 45;
        // The step lands on the read value: 40 + 5 = 45, with 77 kept at (9, 9).
        EXPECT_EQ(Byte(3, 3), 45);
        EXPECT_EQ(Byte(9, 9), 77);
        EXPECT_EQ(session.WorkingMapPage(0), stepped);
        // Closes the editor before the next round.
        editor->HideByProgram();
      }
    }
  }

  // Once the editor has taken the map on line again, Cancel gives back that map.
  main.SetLinkState(2);
  Open();
  ReplaceMap(read);
  // Here the tick after the replacement takes the read map as the snapshot. Cancel after the step
  // restores that map and owes a send for the undone 45.
  editor->Timer1Timer();
  SelectMapCells(3, 3, 3, 3);
  editor->SBMapeoMas5->click();
  EXPECT_EQ(Byte(3, 3), 45);
  session.TakeDueSend(OwedBlock::MapPage0);
  editor->SBCancelar->click();
  EXPECT_EQ(session.WorkingMapPage(0), read);
  EXPECT_TRUE(MapMarked());
}

TEST_F(MapEditorTest, SelectedCellsReadWellAndTheFocusedCornerStaysSelectedWithoutTheFocus) {
  const QPalette original = QApplication::palette();
  Open();
  // Checked under the application's palette and under the same palette with a dark shadow.
  for (const QPalette& palette : {original, WithDarkShadow(original)}) {
    QApplication::setPalette(palette);
    // A drag from map cell (2, 3) to (5, 6) on the map, and over columns 3 to 6 of the limit row.
    editor->SGMapeo->SetSelection({3, 4, 6, 7});
    editor->Limits->SGLimRPM->SetSelection({3, 1, 6, 1});
    for (plat::TSortGrid* grid : {editor->SGMapeo, editor->Limits->SGLimRPM}) {
      SCOPED_TRACE(grid->objectName().toStdString());
      grid->RefreshFormats();
      const plat::TGridRect selection = grid->Selection();
      const QPoint corner = grid->FocusedCell();
      // The focused corner is the selection's bottom-right cell.
      ASSERT_EQ(corner, QPoint(selection.Right, selection.Bottom));
      for (const QPoint cell : {QPoint(selection.Left, selection.Top), corner}) {
        const plat::TCellFormat format = grid->CellFormat(cell.x(), cell.y());
        // Selected text must reach a contrast ratio of 4.5 against its background, the WCAG AA
        // level for normal text.
        EXPECT_GE(ContrastRatio(format.background, format.text), 4.5) << cell.x() << "," << cell.y();
      }
      // Without the focus (and its frame) the corner still stands out from the unselected cells.
      grid->clearFocus();
      const QImage picture = grid->grab().toImage();
      const auto backgroundAt = [&](int col, int row) {
        return picture.pixelColor(grid->CellRect(col, row).topLeft() + QPoint(1, 1));
      };
      // The unselected cell right of the corner is the reference; both selected corners must
      // differ from it by a ratio of at least 3.
      const QColor plain = backgroundAt(selection.Right + 1, selection.Bottom);
      EXPECT_GE(ContrastRatio(backgroundAt(corner.x(), corner.y()), plain), 3.0);
      EXPECT_GE(ContrastRatio(backgroundAt(selection.Left, selection.Top), plain), 3.0);
    }
  }
  QApplication::setPalette(original);
}

TEST_F(MapEditorTest, EveryLimitTheRowsCanShowFitsItsCell) {
  // The twelve words include 32767, the largest a word holds, and -1, which shows as DIS.
  const int shownWords[] = {55, 32767, 18888, 10001, -1, 5000, 1, 999, 12345, 20202, 29999, 22222};
  for (int i = 0; i < 12; ++i)
    session.WriteWord(ConfigBlock::Cnf, kCnfInjectionLimitRpm + i, static_cast<std::int16_t>(shownWords[i]));
  for (int i = 0; i < 4; ++i)
    session.WriteWord(ConfigBlock::Cnf, kCnfDecelerationLimit + i, static_cast<std::int16_t>(shownWords[i]));
  Open();
  ASSERT_EQ(editor->Limits->SGLimRPM->Cell(0, 1), plat::FloatToStr(0.055));
  // The widest of every limit a word can hold; both rows write in one font.
  ASSERT_EQ(editor->Limits->SGLimRPM->font(), editor->Limits->SGLimDes->font());
  const QFontMetrics metrics = editor->Limits->SGLimRPM->fontMetrics();
  int widest = 0;
  // This finds the widest text any positive word can show, in thousandths, by measuring all 32767
  // of them.
  for (int word = 1; word <= 32767; ++word)
    widest = std::max(widest, metrics.horizontalAdvance(plat::FloatToStr(word * 0.001)));
  for (plat::TSortGrid* grid : {editor->Limits->SGLimRPM, editor->Limits->SGLimDes}) {
    SCOPED_TRACE(grid->objectName().toStdString());
    // The whole row shows: its group and the window leave it room.
    for (QWidget* around : {grid->parentWidget(), static_cast<QWidget*>(editor.get())})
      EXPECT_TRUE(around->rect().contains(QRect(grid->mapTo(around, QPoint(0, 0)), grid->size())))
          << around->objectName().toStdString();
    const auto fits = [&](const QString& text, int col) {
      // A cell fits when its text plus 2 pixels is no wider than its column.
      return metrics.horizontalAdvance(text) + 2 <= grid->ColWidth(col);
    };
    for (int col = 0; col < grid->ColCount(); ++col) {
      EXPECT_TRUE(fits(grid->Cell(col, 0), col)) << grid->Cell(col, 0).toStdString();
      EXPECT_TRUE(fits(grid->Cell(col, 1), col)) << grid->Cell(col, 1).toStdString();
      EXPECT_LE(widest + 2, grid->ColWidth(col)) << col;
    }
  }
}

// At the larger desktop fonts an installer chooses, every engine speed, pressure and percentage of the
// map reads whole in its cell, with a little room beside it, and the whole grid shows in the editor.
TEST_F(MapEditorTest, EveryLabelAndPercentageOfTheMapReadsWholeAtLargerFonts) {
  constexpr int kPadding = 2;  // beside a cell's text, both sides together
  const QFont original = QApplication::font();
  for (const int mapType : {2, 0}) {
    for (const double points : {10.0, 11.0}) {
      SCOPED_TRACE("map type " + std::to_string(mapType) + ", " + std::to_string(points) + " pt");
      QFont font = original;
      font.setPointSizeF(points);
      QApplication::setFont(font);
      session.WriteWord(ConfigBlock::Cnf, kCnfMapType, static_cast<std::int16_t>(mapType));
      // A new editor is built after the font is set, so it lays itself out for that size.
      editor = std::make_unique<TFMapeo>();
      SetByte(0, 0, 236);  // -20 %, the widest percentages
      SetByte(1, 0, 200);
      SetByte(2, 0, 100);
      Open();
      const plat::TSortGrid* grid = editor->SGMapeo;
      const QFontMetrics metrics = grid->fontMetrics();
      // A row must be at least as tall as a line of the font.
      EXPECT_LE(metrics.height(), grid->RowHeight());
      for (int col = 0; col < grid->ColCount(); ++col)
        for (int row = 0; row < grid->RowCount(); ++row)
          EXPECT_LE(metrics.horizontalAdvance(grid->Cell(col, row)) + kPadding, grid->ColWidth(col))
              << "\"" << grid->Cell(col, row).toStdString() << "\" at " << col << "," << row;
      if (mapType == 2) {
        EXPECT_EQ(grid->Cell(16, 0), "8500");
      }
      EXPECT_TRUE(editor->rect().contains(QRect(grid->mapTo(editor.get(), QPoint(0, 0)), grid->size())));
      // The editor is hidden before the next round replaces it.
      editor->hide();
    }
  }
  QApplication::setFont(original);
}

TEST_F(MapEditorTest, KeysCloseOrToggleTheFuelAndNoneReachesTheMainWindow) {
  Open();
  editor->SGMapeo->setFocus();
  // F10 toggles the fuel through the main window and leaves the editor open. F1 and F4 are
  // consumed here instead of being passed on.
  Key(Qt::Key_F10);
  EXPECT_EQ(main.toggleFuelCalls, 1);
  EXPECT_TRUE(editor->isVisible());
  Key(Qt::Key_F1);
  Key(Qt::Key_F4);
  EXPECT_TRUE(main.passedKeys.empty());
  EXPECT_TRUE(editor->isVisible());
  Key(Qt::Key_Right);  // arrows belong to the grid
  EXPECT_EQ(editor->SGMapeo->FocusedCell(), QPoint(1, 1));
}
