// The correction map editor in the whole program against the simulated ECU: a step on dragged cells
// reaches the ECU's map debounced, Cancel gives the map back to the ECU (also after a look at the
// dashboard), a new connection's map is
// never overwritten by the editor's old one, F10 toggles the fuel, and a picture of the editor on
// line in the program's colours. Without an ECU, a file or the factory defaults replacing the working
// copy show in every control of the open editor at once.
#include <QApplication>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "components/SelectionColours.h"
#include "e2e/PageRig.h"
#include "e2e/UserStepsRig.h"
#include "editors/MapLimitPanel.h"
#include "editors/TFMapeo.h"
#include "platform/qt/QtMessageText.h"
#include "platform/qt/QtNumberText.h"
#include "session/ConfigItems.h"
#include "session/MapAxes.h"
#include "session/MapPageRecords.h"
#include "support/ProgramLook.h"
#include "windowing/SessionSignals.h"

namespace {

class MapEditorEndToEnd : public PageRig {
 protected:
  MapEditorEndToEnd() {
    ecu.cnf[kCnfMapType] = 2;
    for (int i = 0; i < 256; ++i) ecu.maps[0][std::size_t(i)] = static_cast<std::uint8_t>(i % 30);
  }

  TFMapeo* Editor() { return qobject_cast<TFMapeo*>(window->Window("FMapeo")); }
  void OpenEditor() {
    ASSERT_TRUE(Press(window.get(), Qt::Key_F7, Qt::ControlModifier));
    ASSERT_TRUE(Activated(Editor()));
    PumpFor(200ms);  // its first ticks on line, as before any user's click
  }
  plat::Ms SimulatorTime() const { return plat::SystemClock::instance().now() - simulatorStart_; }
  std::optional<plat::Ms> FirstMapWriteFrom(plat::Ms from) {
    for (const auto& entry : device.log())
      if (entry.code == usb::kRequestWriteMap && entry.time >= from) return entry.time;
    return std::nullopt;
  }
  MapPage EcuMap() {
    MapPage page{};
    device.withEcu(0, [&](sim::SimEcu& e) { page = e.maps[0]; });
    return page;
  }
  static void Drag(plat::TSortGrid* grid, QPoint fromCell, QPoint toCell) {
    const auto send = [grid](QEvent::Type type, QPoint cell, Qt::MouseButtons held) {
      const QPoint at = grid->CellRect(cell.x(), cell.y()).center();
      QMouseEvent event(type, QPointF(at), grid->mapToGlobal(QPointF(at)),
                        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
      QApplication::sendEvent(grid, &event);
    };
    send(QEvent::MouseButtonPress, fromCell, Qt::LeftButton);
    send(QEvent::MouseMove, toCell, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, toCell, Qt::NoButton);
  }

  const plat::Ms simulatorStart_ = plat::SystemClock::instance().now();
};

TEST_F(MapEditorEndToEnd, ADraggedStepReachesTheEcuDebouncedAndCancelGivesTheMapBack) {
  StartOnLine();
  OpenEditor();
  TFMapeo* editor = Editor();
  const MapPage before = Session().WorkingMapPage(0);
  ASSERT_EQ(EcuMap(), before);
  // Map cells (3,4) to (4,5): grid cells one further right and down, past the labels.
  Drag(editor->SGMapeo, {4, 5}, {5, 6});
  const plat::Ms pressed = SimulatorTime();
  editor->SBMapeoMas5->click();
  MapPage expected = before;
  for (int row = 4; row <= 5; ++row)
    for (int column = 3; column <= 4; ++column) expected[std::size_t(row * 16 + column)] += 5;
  EXPECT_EQ(Session().WorkingMapPage(0), expected);

  ASSERT_TRUE(WaitUntil([&] { return EcuMap() == expected; }));
  const std::optional<plat::Ms> firstWrite = FirstMapWriteFrom(pressed);
  ASSERT_TRUE(firstWrite);
  EXPECT_GE(*firstWrite - pressed, plat::Ms(350));

  // Cancel after "Map at Zero": the session and the ECU hold the activation's map again.
  editor->SBResetMapa->click();
  ASSERT_TRUE(Press(editor, Qt::Key_Escape));
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(Session().WorkingMapPage(0), before);
  ASSERT_TRUE(WaitUntil([&] { return EcuMap() == before; }));

  // Cancel with nothing changed sends nothing.
  Settle();
  OpenEditor();
  const plat::Ms reopened = SimulatorTime();
  ASSERT_TRUE(Press(Editor(), Qt::Key_Escape));
  PumpFor(800ms);
  EXPECT_FALSE(FirstMapWriteFrom(reopened));
  for (const auto& entry : device.log()) {
    if (entry.time >= reopened) {
      EXPECT_NE(entry.code, usb::kRequestWriteCnf);
    }
  }
}

// A step, a look at the dashboard, and Esc back in the editor: the ECU gets its map back.
TEST_F(MapEditorEndToEnd, EscGivesTheMapBackAfterALookAtTheDashboard) {
  StartOnLine();
  window->show();
  OpenEditor();
  TFMapeo* editor = Editor();
  const MapPage before = Session().WorkingMapPage(0);
  editor->SGMapeo->SetSelection({3, 4, 3, 4});
  editor->SBMapeoMas5->click();
  ASSERT_NE(Session().WorkingMapPage(0), before);
  const MapPage stepped = Session().WorkingMapPage(0);
  ASSERT_TRUE(WaitUntil([&] { return EcuMap() == stepped; }));

  ASSERT_TRUE(ClickOn(window.get()));
  ASSERT_TRUE(ClickOn(editor));
  ASSERT_TRUE(Press(editor, Qt::Key_Escape));

  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(Session().WorkingMapPage(0), before);
  EXPECT_TRUE(WaitUntil([&] { return EcuMap() == before; }));
}

TEST_F(MapEditorEndToEnd, ANewConnectionsMapIsNeverOverwrittenByTheEditorsOldOne) {
  StartOnLine();
  OpenEditor();
  TFMapeo* editor = Editor();
  const MapPage first = Session().WorkingMapPage(0);
  // The user's click lands in the connect sequence just after the map was read: the test clicks
  // when the read is told.
  std::function<void()> clickWhenRead;
  struct Disconnect {
    QMetaObject::Connection connection;
    ~Disconnect() { QObject::disconnect(connection); }
  } hook{QObject::connect(&window->SessionChanges(), &SessionSignals::configurationReplaced, editor, [&] {
    if (auto click = std::exchange(clickWhenRead, nullptr)) click();
  })};
  const auto reconnectWith = [&](const MapPage& map, std::function<void()> click) {
    device.detachEcu(0);
    ASSERT_TRUE(WaitUntil([&] { return !Session().IsConnected(); }));
    sim::SimEcu back = ecu;
    back.maps[0] = map;
    clickWhenRead = std::move(click);
    device.attachEcu(0, back);
    ASSERT_TRUE(OnLine());
    ASSERT_FALSE(clickWhenRead) << "the map was never read";
  };
  const std::size_t cell = 4 * 16 + 3;  // map cell (3, 4): grid cell (4, 5)

  // Cancel: nothing of the old map comes back, nothing is sent.
  Drag(editor->SGMapeo, {4, 5}, {4, 5});
  MapPage second = first;
  second[cell] = 90;
  second[200] = 60;
  const plat::Ms reconnected = SimulatorTime();
  ASSERT_NO_FATAL_FAILURE(reconnectWith(second, [&] { editor->SBCancelar->click(); }));
  PumpFor(1s);  // long past a send's 400 ms
  EXPECT_EQ(int(EcuMap()[cell]), 90);
  EXPECT_EQ(Session().WorkingMapPage(0), second);
  EXPECT_EQ(EcuMap(), second);
  EXPECT_FALSE(FirstMapWriteFrom(reconnected));

  // A step starts from the map just read, and that map with the step reaches the ECU.
  OpenEditor();
  Drag(editor->SGMapeo, {4, 5}, {4, 5});
  MapPage third = first;
  third[cell] = 20;
  third[17] = 33;
  ASSERT_NO_FATAL_FAILURE(reconnectWith(third, [&] { editor->SBMapeoMas5->click(); }));
  MapPage stepped = third;
  stepped[cell] = 25;
  EXPECT_TRUE(WaitUntil([&] { return EcuMap() == stepped; }));
  EXPECT_EQ(int(EcuMap()[cell]), 25);
  EXPECT_EQ(Session().WorkingMapPage(0), stepped);

  // Cancel gives back the map the connect read: the step made on it as well as a later one.
  PumpFor(200ms);  // the editor's ticks on line
  editor->SBMapeoMas5->click();
  ASSERT_TRUE(Press(editor, Qt::Key_Escape));
  EXPECT_EQ(Session().WorkingMapPage(0), third);
  EXPECT_TRUE(
      WaitUntil([&] { return EcuMap() == third && Session().Debt(OwedBlock::MapPage0).dueInTicks == 0; }));
}

TEST_F(MapEditorEndToEnd, F10TogglesTheFuelAndTheEditorStaysOpen) {
  StartOnLine();
  OpenEditor();
  const std::size_t before = Frames(0).size();
  ASSERT_TRUE(Press(Editor(), Qt::Key_F10));
  ASSERT_TRUE(FramesArrive(0, before + 1));
  EXPECT_EQ(Frames(0).back(), Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(Editor()->isVisible());
}

TEST_F(MapEditorEndToEnd, PictureOnLineWithLiveCellLambdaClassesSelectionAndDisabledLimits) {
  ecu.cnf[kCnfLambda1Type] = 1;
  for (int i = 0; i < 12; ++i) ecu.cnf[kCnfInjectionLimitRpm + i] = i < 3 ? -1 : 18000 - 500 * i;
  ecu.setEngineSpeed(1500);
  ecu.vid[kVidManifoldPressure] = 450;
  ecu.vid[kVidLambda1] = 700;
  StartOnLine();
  OpenEditor();
  TFMapeo* editor = Editor();
  // The engine passes through a few cells with different mixtures.
  const struct {
    std::int16_t rpm, pressure, lambda;
  } passes[] = {{1500, 450, 700}, {2100, 600, 300}, {2600, 700, 450}, {3000, 800, 300}};
  for (const auto& pass : passes) {
    Ecu(0, [&](sim::SimEcu& e) {
      e.setEngineSpeed(pass.rpm);
      e.vid[kVidManifoldPressure] = pass.pressure;
      e.vid[kVidLambda1] = pass.lambda;
    });
    const int column = editor->LiveColumn();
    const int row = editor->LiveRow();
    WaitUntil([&] { return editor->LiveColumn() != column || editor->LiveRow() != row; }, 2s);
  }
  Drag(editor->SGMapeo, {9, 9}, {11, 10});
  // The picture and the colours as the program shows them; the next tests get the test's own back.
  plat::TCellFormat selected, focused;
  {
    const ProgramLook look;
    Picture(editor, "map-editor.png");
    selected = editor->SGMapeo->CellFormat(9, 9);
    focused = editor->SGMapeo->CellFormat(11, 10);
  }
  EXPECT_GE(ContrastRatio(selected.background, selected.text), 4.5);
  EXPECT_GE(ContrastRatio(focused.background, focused.text), 4.5);
  EXPECT_EQ(editor->Limits->SGLimRPM->Cell(0, 1), "DIS");
}

TEST_F(MapEditorEndToEnd, FirmwareWithoutTransitionCorrectionsZeroesThemOnTheEcu) {
  ecu.cnf[kCnfAccelerationCorrection] = 20;
  ecu.cnf[kCnfCorrDesaceleracion] = -30;
  StartOnLine();
  ASSERT_NO_FATAL_FAILURE(SetLiveFirmware(0x131));
  OpenEditor();
  EXPECT_TRUE(Editor()->Limits->SGAdditionalCorrection->title().endsWith(" - Feature not available"));
  EXPECT_FALSE(Editor()->Limits->SGAdditionalCorrection->isEnabled());
  EXPECT_EQ(Session().WorkingCnf()[kCnfAccelerationCorrection], 0);
  EXPECT_EQ(Session().WorkingCnf()[kCnfCorrDesaceleracion], 0);
  EXPECT_TRUE(WaitUntil([&] {
    return EcuHolds({{kCnfAccelerationCorrection, 0}, {kCnfCorrDesaceleracion, 0}});
  }));
}

TEST_F(MapEditorEndToEnd, TheLiveCellFollowsTheEngineByTheMidpointRules) {
  StartOnLine();
  OpenEditor();
  TFMapeo* editor = Editor();
  const RpmAxis& rpm = RpmAxisOf(2);
  const LoadAxis& load = LoadAxisOf(2);
  // Midpoints between points 4 and 5: the higher column, the lower row.
  const auto midpoint = [](auto& axis, int i) { return std::int16_t((axis[i] + axis[i + 1]) / 2); };
  ASSERT_EQ((rpm[4] + rpm[5]) % 2, 0);
  ASSERT_EQ((load[4] + load[5]) % 2, 0);
  const struct {
    std::int16_t rpm, pressure;
    int column, row;
  } cases[] = {
      {midpoint(rpm, 4), midpoint(load, 4), 5, 4},
      {std::int16_t(rpm[0] - 1), std::int16_t(load[0] - 1), 0, 0},
      {std::int16_t(rpm[15] + 500), std::int16_t(load[15] + 100), 15, 15},
      {std::int16_t(rpm[7]), std::int16_t(load[9]), 7, 9},
  };
  for (const auto& c : cases) {
    Ecu(0, [&](sim::SimEcu& e) {
      e.setEngineSpeed(c.rpm);
      e.vid[kVidManifoldPressure] = c.pressure;
    });
    EXPECT_TRUE(WaitUntil([&] { return editor->LiveColumn() == c.column && editor->LiveRow() == c.row; }))
        << c.rpm << " rpm, " << c.pressure << " mbar: column " << editor->LiveColumn() << ", row "
        << editor->LiveRow();
  }
}

}  // namespace

namespace {

// The interface on line without an ECU: the editor open while another configuration replaces the
// working copy, from a file or the factory defaults.
enum class Replacement { SecondFile, FactoryDefaults };

class MapEditorWithoutEcu : public UserStepsRig, public testing::WithParamInterface<Replacement> {
 protected:
  // A file holding the working copy with the map editor's words and a map cell set.
  void WriteFile(const std::string& path, int deceleration, int acceleration, int speedLimit, int cell) {
    FakeMainWindow other;
    EcuSession file(other);
    file.WriteCnf(Session().WorkingCnf());
    file.WriteCnf2(Session().WorkingCnf2());
    file.WriteWord(ConfigBlock::Cnf, kCnfMapType, 2);
    file.WriteWord(ConfigBlock::Cnf, kCnfCorrDesaceleracion, static_cast<std::int16_t>(deceleration));
    file.WriteWord(ConfigBlock::Cnf2, kCnf2CorreccionTransitorioPositivo,
                   static_cast<std::int16_t>(acceleration));
    file.WriteWord(ConfigBlock::Cnf, kCnfInjectionLimitRpm, static_cast<std::int16_t>(speedLimit));
    file.WriteMapByte(0, 0, static_cast<std::uint8_t>(cell));
    ASSERT_EQ(SaveConfigurationFile(file, path), kFileOk);
  }
};

}  // namespace

TEST_P(MapEditorWithoutEcu, ShowsEveryReplacementAndAStepChangesOnlyItsOwnWord) {
  Start();
  ASSERT_TRUE(WaitUntil([&] { return Session().LinkStateHandled() == SessionLinkState::InterfaceOnly; }));
  QTemporaryDir folder;
  const std::string first = folder.filePath("first.qzp").toStdString();
  const std::string second = folder.filePath("second.qzp").toStdString();
  ASSERT_NO_FATAL_FAILURE(WriteFile(first, 30, 200, 9000, 20));
  ASSERT_NO_FATAL_FAILURE(WriteFile(second, -50, 70, 7000, 5));
  AnswerDialogs();
  openPath = first;
  window->Entry("Abrir1")->trigger();
  ASSERT_TRUE(Press(window.get(), Qt::Key_F7, Qt::ControlModifier));
  auto* editor = PageNamed<TFMapeo>("FMapeo");
  ASSERT_TRUE(Activated(editor));
  PumpFor(200ms);
  MapLimitPanel& limits = *editor->Limits;
  ASSERT_EQ(limits.SS_CNF_CORR_DESACELERACION->value(), 30);
  ASSERT_EQ(limits.SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO->value(), 20);

  if (GetParam() == Replacement::SecondFile) {
    openPath = second;
    window->Entry("Abrir1")->trigger();
  } else {
    window->Entry("RestablecerConfiguracindeFbrica1")->trigger();  // answered Yes
  }
  PumpFor(200ms);

  const EcuSession& session = Session();
  EXPECT_EQ(limits.SS_CNF_CORR_DESACELERACION->value(), session.WorkingCnf()[kCnfCorrDesaceleracion]);
  EXPECT_EQ(limits.SS_CNF2_CORRECCION_TRANSITORIO_POSITIVO->value(),
            session.WorkingCnf2()[kCnf2CorreccionTransitorioPositivo] / 10);
  const int limit = session.WorkingCnf()[kCnfInjectionLimitRpm];
  EXPECT_EQ(limits.SGLimRPM->Cell(0, 1), limit < 1 ? plat::Text(4336) : plat::FloatToStr(limit * 0.001));
  EXPECT_EQ(editor->SGMapeo->Cell(1, 1).toInt(), GetCorrectionCell(session, 0, 0));
  if (GetParam() == Replacement::SecondFile) {
    EXPECT_EQ(limits.SS_CNF_CORR_DESACELERACION->value(), -50);
  }

  // One step up on the deceleration slider: its own correction moves from the new configuration's.
  const CnfBlock cnf = session.WorkingCnf();
  const Cnf2Block cnf2 = session.WorkingCnf2();
  limits.SS_CNF_CORR_DESACELERACION->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  const int stepped = limits.SS_CNF_CORR_DESACELERACION->value();
  EXPECT_GT(stepped, cnf[kCnfCorrDesaceleracion]);
  EXPECT_LE(stepped, cnf[kCnfCorrDesaceleracion] + 25);
  CnfBlock expected = cnf;
  expected[kCnfCorrDesaceleracion] = static_cast<std::int16_t>(stepped);
  EXPECT_EQ(session.WorkingCnf(), expected);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2CorreccionTransitorioPositivo],
            cnf2[kCnf2CorreccionTransitorioPositivo]);
  EXPECT_EQ(session.WorkingCnf2()[kCnf2DecelerationCorrection], expected[kCnfCorrDesaceleracion] * 10);
}

INSTANTIATE_TEST_SUITE_P(FileOrDefaults, MapEditorWithoutEcu,
                         testing::Values(Replacement::SecondFile, Replacement::FactoryDefaults),
                         [](const testing::TestParamInfo<Replacement>& info) {
                           return std::string(info.param == Replacement::SecondFile ? "SecondFile"
                                                                                    : "FactoryDefaults");
                         });
