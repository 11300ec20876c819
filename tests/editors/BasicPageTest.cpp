// The basic page's own rules: the presets, the refused sensor, the closed-loop gate and the engine
// type that shows or closes the V-engine page.
#include <QCheckBox>
#include <QPushButton>
#include <string>

#include "editors/PageFixture.h"
#include "session/ConfigItems.h"

namespace {

using BasicPageTest = PageFixture;

// Index of the water temperature sensor item that the next test refuses below firmware 0x379.
constexpr int kNtc3k = 3;

// All rows run on one open page in order, so each choice starts from the words the previous row
// left. Each choice is one mark, and the rows show which custom button each item makes visible.
TEST_F(BasicPageTest, ChoicesFillTheirPresetsAndShowTheCustomButtons) {
  struct Row {
    QComboBox* TFConfiguracion::*list;
    int item;
    std::vector<std::pair<int, int>> words;  // CNF index, value
    bool injectorButton;
    bool mapButton;
  };
  const Row rows[] = {
      {&TFConfiguracion::SGTipoInyectorGas,
       7,
       {{20, 7}, {5, 200}, {6, 200}, {7, 2600}, {8, 30000}, {9, 34}, {10, 66}},
       false,
       true},
      // Custom: the type only; the timing stays for the sub-page.
      {&TFConfiguracion::SGTipoInyectorGas, 0, {{20, 0}, {5, 200}, {7, 2600}, {10, 66}}, true, true},
      {&TFConfiguracion::SGSensorMAP, 3, {{64, 3}, {66, 2500}, {65, 350}}, true, false},
      {&TFConfiguracion::SGSensorMAP, 0, {{64, 0}, {66, 2500}, {65, 350}}, true, true},
      {&TFConfiguracion::SGSensorPresionYTemperaturaGas, 12, {{36, 12}, {0, 13430}, {1, 2}}, true, true},
      {&TFConfiguracion::SGSensorPresionYTemperaturaGas, 3, {{36, 3}, {0, 3500}, {1, 1}}, true, true},
  };
  Open(*basic);
  for (const Row& row : rows) {
    SCOPED_TRACE(((*basic).*row.list)->objectName().toStdString() + " " + std::to_string(row.item));
    marks = 0;
    Choose((*basic).*row.list, row.item);
    for (const auto& [index, value] : row.words) {
      EXPECT_EQ(session.WorkingCnf()[index], value) << "CNF " << index;
    }
    EXPECT_EQ(basic->SBConfiguracionInyector->isVisibleTo(basic.get()), row.injectorButton);
    EXPECT_EQ(basic->SBConfiguracionMAP->isVisibleTo(basic.get()), row.mapButton);
    EXPECT_EQ(marks, 1);
  }
}

TEST_F(BasicPageTest, TheNtc3kSensorIsRefusedBelowFirmware379) {
  struct Row {
    std::uint32_t firmware;  // 0: off line
    bool accepted;
  };
  // Firmware 0x378 and off line (0) both refuse the sensor with one OK message, leaving the word
  // and the list at 1 with no mark; 0x379 accepts it.
  for (const Row row : {Row{0x378, false}, Row{0, false}, Row{0x379, true}}) {
    SCOPED_TRACE(row.firmware);
    session.WriteWord(ConfigBlock::Cnf, kCnfWaterTemperatureSensor, 1);
    session.IdentifyEcu(session.PlatformNumber(), row.firmware);
    main.messages.clear();
    marks = 0;
    Open(*basic);
    Choose(basic->SGSensorTemperaturaAgua, kNtc3k);
    if (row.accepted) {
      EXPECT_EQ(session.WorkingCnf()[kCnfWaterTemperatureSensor], kNtc3k);
      EXPECT_TRUE(main.messages.empty());
      EXPECT_EQ(marks, 1);
    } else {
      ASSERT_EQ(main.messages.size(), 1u);
      EXPECT_EQ(main.messages[0].title, "Sensor no admitido");
      EXPECT_EQ(main.messages[0].buttons, MbOk);
      EXPECT_EQ(session.WorkingCnf()[kCnfWaterTemperatureSensor], 1);
      EXPECT_EQ(basic->SGSensorTemperaturaAgua->currentIndex(), 1);
      EXPECT_EQ(marks, 0);
    }
  }
}

// The box is enabled only on the OBD platform from firmware 0x300, but it always shows bit 0x0080
// of the OBD options word.
TEST_F(BasicPageTest, TheClosedLoopBoxNeedsFirmware300OnAnObdPlatform) {
  struct Row {
    std::uint32_t firmware;
    std::int32_t platform;
    bool enabled;
  };
  const Row rows[] = {{0x2FF, kObdPlatform, false},
                      {0x300, kObdPlatform, true},
                      {0x2FF, kPlatformWithoutObd, false},
                      {0x300, kPlatformWithoutObd, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.firmware) + " on " + std::to_string(row.platform));
    session.IdentifyEcu(row.platform, row.firmware);
    for (const bool bit : {true, false}) {  // a disabled box still shows the word's bit
      session.WriteWord(ConfigBlock::Cnf2, kCnf2ObdOptions, bit ? 0x0081 : 0x0001);
      Open(*basic);
      EXPECT_EQ(basic->CB_ConmutarEnLazoCerrado->isEnabled(), row.enabled);
      EXPECT_EQ(basic->CB_ConmutarEnLazoCerrado->isChecked(), bit);
    }
  }
  session.IdentifyEcu(kObdPlatform, 0x300);
  session.WriteWord(ConfigBlock::Cnf2, kCnf2ObdOptions, 0x0001);
  Open(*basic);
  basic->CB_ConmutarEnLazoCerrado->click();
  // Clicking the box sets bit 0x0080 and keeps the other bit, turning 0x0001 into 0x0081.
  EXPECT_EQ(session.WorkingCnf2()[kCnf2ObdOptions], 0x0081);
}

// Choosing V-engine shows the V-engine page, where an edit raises injector 3 to 101. Going back to
// in-line hides that page and zeroes every injector word in one mark, and the basic page's Cancel
// then restores the whole block, including the V-engine page's writes.
TEST_F(BasicPageTest, TheEngineTypeShowsOrClosesTheVEnginePage) {
  constexpr int kInLine = 0;
  constexpr int kVEngine = 1;
  const CnfBlock atOpening = session.WorkingCnf();
  Open(*basic);
  Choose(basic->SGTipoMotor, kVEngine);
  EXPECT_EQ(session.WorkingCnf()[kCnfEngineType], kVEngine);
  ASSERT_TRUE(vEngine->isVisible());
  vEngine->FormActivate();
  vEngine->InjectorBoxes[2]->click();
  vEngine->RaiseCorrection();
  ASSERT_EQ(session.WorkingCnf()[kCnfVEngineInjector1 + 2], 101);

  marks = 0;
  basic->FormReturn();
  Choose(basic->SGTipoMotor, kInLine);
  EXPECT_FALSE(vEngine->isVisible());
  for (int k = 0; k < kCnfVEngineInjectors; ++k) {
    EXPECT_EQ(session.WorkingCnf()[kCnfVEngineInjector1 + k], 0) << "injector " << k + 1;  // not its Cancel
  }
  EXPECT_EQ(marks, 1);
  // The V-engine page opened from this page: what it kept is this page's to give back too.
  basic->SBCancelar->click();
  EXPECT_EQ(session.WorkingCnf(), atOpening);
}

}  // namespace
