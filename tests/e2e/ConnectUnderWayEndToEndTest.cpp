// Acting while the connect sequence reads the ECU's configuration: a step in the map editor, or
// File > Open. The connect takes the ECU's configuration over either without starting again, and
// the opened file is not claimed afterwards, so Save asks for a name instead of writing over it.

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <string>
#include <utility>

#include "components/spSkinGEdit.h"
#include "e2e/UserStepsRig.h"
#include "editors/TFAjusteMotorEnV.h"
#include "editors/TFMapeo.h"
#include "session/ConfigItems.h"

namespace {

const char* const kReading = "Obteniendo Configuración";
const char* const kReadFailed = "Error Leyendo Configuración";

class ConnectUnderWay : public UserStepsRig {
 protected:
  // From now on: runs `act` the first time the status bar shows the configuration being read (and
  // `also` holds), and notes whether the read error is ever shown.
  void WhenReading(
      std::function<void()> act, std::function<bool()> also = [] { return true; }) {
    act_ = std::move(act);
    auto* poll = new QTimer(window.get());
    QObject::connect(poll, &QTimer::timeout, poll, [this, also] {
      const std::string status = window->StatusPanelText(StatusPanel::StatusComm);
      if (status == kReadFailed) readErrorShown = true;
      if (act_ && status == kReading && also()) std::exchange(act_, nullptr)();
    });
    poll->start(1);
  }
  // Takes the ECU off line and brings it back holding `back`; true once the program is on line.
  bool ReconnectWith(const sim::SimEcu& back) {
    device.detachEcu(0);
    if (!WaitUntil([&] { return !Session().IsConnected(); })) return false;
    readsBefore = CnfReads();
    device.attachEcu(0, back);
    return OnLine();
  }
  MapPage EcuMap() {
    MapPage page{};
    device.withEcu(0, [&](sim::SimEcu& e) { page = e.maps[0]; });
    return page;
  }
  int MapWrites() { return device.count(usb::kRequestWriteMap); }

  bool readErrorShown = false;
  int readsBefore = 0;

 private:
  std::function<void()> act_;
};

}  // namespace

TEST_F(ConnectUnderWay, AMapStepBeforeTheMapIsReadIsDroppedAndTheConfigurationIsReadOnce) {
  for (int i = 0; i < 256; ++i) ecu.maps[0][std::size_t(i)] = static_cast<std::uint8_t>(i % 30);
  StartOnLine();
  auto* editor = PageNamed<TFMapeo>("FMapeo");
  editor->ShowPage();
  ASSERT_TRUE(Activated(editor));
  sim::SimEcu back = ecu;
  back.maps[0][17] = 55;
  bool stepped = false;
  WhenReading([&] {
    editor->SBResetMapa->click();  // "Map at Zero", on the previous connection's map
    stepped = true;
  });

  const int mapWritesBefore = MapWrites();
  ASSERT_TRUE(ReconnectWith(back));
  ASSERT_TRUE(stepped);
  EXPECT_FALSE(readErrorShown);
  // One stable read is 4 reads; a read that a loaded machine lets time out may add a second.
  EXPECT_LE(CnfReads() - readsBefore, 8) << "not 25 attempts and a new connect";
  EXPECT_EQ(Session().WorkingMapPage(0), back.maps[0]);
  PumpFor(1s);  // long past a send's 400 ms
  EXPECT_EQ(EcuMap(), back.maps[0]);
  EXPECT_EQ(MapWrites(), mapWritesBefore) << "the step is not sent";
}

TEST_F(ConnectUnderWay, AFileOpenedWhileTheConfigurationIsReadIsNotClaimed) {
  StartOnLine();
  QTemporaryDir folder;
  openPath = folder.filePath("car.qzp").toStdString();
  ASSERT_NO_FATAL_FAILURE(SaveFileOtherThanTheWorkingCopy(openPath));
  QFile written(QString::fromStdString(openPath));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray before = written.readAll();
  written.close();
  AnswerDialogs();
  bool opened = false;
  WhenReading([&] {
    window->Entry("Abrir1")->trigger();
    opened = true;
  });

  ASSERT_TRUE(ReconnectWith(ecu));
  ASSERT_TRUE(opened);
  EXPECT_FALSE(readErrorShown);
  EXPECT_EQ(Session().WorkingCnf2(), ecu.cnf2) << "the ECU's configuration replaced the working copy";
  EXPECT_EQ(Session().WorkingMapPage(0), ecu.maps[0]);
  EXPECT_EQ(window->StatusPanelText(StatusPanel::SPNombreArchivo), "");
  Settle();
  EXPECT_EQ(EcuCnf2(), ecu.cnf2) << "what the window shows is what the ECU holds";

  window->Entry("Guardar2")->trigger();
  EXPECT_EQ(saveDialogs, 1) << "Save asks for a name";
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_TRUE(written.readAll() == before) << "the file was written over";
}

// The V-engine page open on one car; the cable moved to the next, whose injector words differ. A step
// clicked while the program reads the next car's configuration, once its first block is taken, writes
// nothing: the next car keeps its words, the page shows them, and the next step starts from them.
TEST_F(ConnectUnderWay, AVEngineStepDuringTheNextCarsConnectWritesNothingOfThePreviousCar) {
  const auto injectors = [](const std::array<std::int16_t, kCnfWords>& cnf) {
    std::array<int, 8> words{};
    for (int k = 0; k < 8; ++k) words[std::size_t(k)] = cnf[std::size_t(kCnfVEngineInjector1 + k)];
    return words;
  };
  ecu.cnf[kCnfEngineType] = 1;  // a V engine
  for (int k = 0; k < 8; ++k) ecu.cnf[std::size_t(kCnfVEngineInjector1 + k)] = k < 4 ? 500 : 0;
  StartOnLine();
  window->ShowWindow("FAjusteMotorEnV");
  auto* page = PageNamed<TFAjusteMotorEnV>("FAjusteMotorEnV");
  ASSERT_TRUE(Activated(page));
  ASSERT_TRUE(page->InjectorBoxes[0]->isChecked());

  sim::SimEcu next = ecu;
  for (int k = 0; k < 8; ++k) next.cnf[std::size_t(kCnfVEngineInjector1 + k)] = k < 4 ? 0 : 700;
  const std::array<int, 8> nextWords = injectors(next.cnf);
  bool clicked = false;
  WhenReading(
      [&] {
        page->spSkinButton8->click();  // "+ 0.1 mS"
        clicked = true;
      },
      [&] { return injectors(Session().WorkingCnf()) == nextWords; });  // the next car's first block is taken
  ASSERT_TRUE(ReconnectWith(next));
  ASSERT_TRUE(clicked);
  Settle();
  EXPECT_EQ(injectors(EcuCnf()), nextWords) << "the next car keeps its words";
  EXPECT_EQ(injectors(Session().WorkingCnf()), nextWords);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(page->InjectorBoxes[std::size_t(k)]->isChecked(), k >= 4) << k;
  EXPECT_EQ(page->GEADICIONAL->text(), "0.70");

  page->spSkinButton8->click();
  ASSERT_TRUE(
      WaitUntil([&] { return injectors(EcuCnf()) == std::array<int, 8>{0, 0, 0, 0, 800, 800, 800, 800}; }));
  EXPECT_EQ(page->GEADICIONAL->text(), "0.80");
}
