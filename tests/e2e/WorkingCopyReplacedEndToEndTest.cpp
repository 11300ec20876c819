// Open windows while the working configuration is replaced under them, against the simulator through
// the real main window: an edit made while the connect sequence reads is still given back by Esc, a
// file or the factory defaults opened during another page's re-read show on every open page at once
// (and a control touched afterwards writes only its own word), a map step made just after the connect
// is given back by Esc, and the advanced page never offers what the platform lacks.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <string>
#include <utility>

#include "e2e/PageRig.h"
#include "editors/ConfigWord.h"
#include "editors/TFAjustesEnFrio.h"
#include "editors/TFConfiguracion.h"
#include "editors/TFConfiguracionAvanzada.h"
#include "editors/TFMapeo.h"
#include "session/ConfigItems.h"
#include "session/ConfigurationFile.h"
#include "support/FakeMainWindow.h"

namespace {

constexpr std::int16_t Word(int high, int low) {
  return static_cast<std::int16_t>(((high & 0xFF) << 8) | (low & 0xFF));
}

class WorkingCopyReplaced : public PageRig {
 protected:
  WorkingCopyReplaced() {
    ecu.cnf[kCnfCorrectionDelay] = 4;
    ecu.cnf[kCnfTempredCorrection] = Word(60, 50);  // +5.0 % below 60 °C
    ecu.cnf[kCnfTempredCorrectionLimits] = Word(60, 10);
    ecu.cnf[kCnfTempredCorrectionAcDes] = Word(30, 20);
  }

  // Runs `act` once, on the first 1 ms poll on which `when` holds.
  void Once(std::function<bool()> when, std::function<void()> act) {
    when_ = std::move(when);
    act_ = std::move(act);
    auto* poll = new QTimer(window.get());
    QObject::connect(poll, &QTimer::timeout, poll, [this, poll] {
      if (!act_ || !when_()) return;
      poll->stop();
      std::exchange(act_, nullptr)();
    });
    poll->start(1);
  }
  bool Acted() const { return !act_; }

  // Takes the ECU off line and brings it back, the same or as `change` leaves it; true once the
  // program is on line.
  bool LeavesAndComesBack(const std::function<void(sim::SimEcu&)>& change = {}) {
    sim::SimEcu back = ecu;
    device.withEcu(0, [&](sim::SimEcu& e) { back = e; });
    if (change) change(back);
    device.detachEcu(0);
    if (!WaitUntil([&] { return !Session().IsConnected(); })) return false;
    device.attachEcu(0, back);
    return OnLine();
  }
  // Opens the advanced page and lets its first re-read end; null when it did not come up.
  TFConfiguracionAvanzada* OpenAdvancedPage() {
    window->ShowWindow("FConfiguracionAvanzada");
    auto* advanced = PageNamed<TFConfiguracionAvanzada>("FConfiguracionAvanzada");
    if (!Activated(advanced)) return nullptr;
    Settle();
    return advanced;
  }
  // The connect sequence has read the first block and reads the second.
  std::function<bool()> ConnectReadsTheSecondBlock() {
    const int before = device.count(usb::kRequestReadCnf2);
    return
        [this, before] { return Session().IsConnecting() && device.count(usb::kRequestReadCnf2) > before; };
  }

  // Answers the program's dialogs: an open dialog with `openPath`, a question with Yes.
  void AnswerDialogs() {
    auto* poll = new QTimer(window.get());
    QObject::connect(poll, &QTimer::timeout, poll, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        files->selectFile(QString::fromStdString(openPath));
        static_cast<QDialog*>(files)->accept();
      } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        box->done(QMessageBox::Yes);
      }
    });
    poll->start(5);
  }

  MapPage EcuMap() {
    MapPage page{};
    device.withEcu(0, [&](sim::SimEcu& e) { page = e.maps[0]; });
    return page;
  }

  std::string openPath;

 private:
  std::function<bool()> when_;
  std::function<void()> act_;
};

// A page is open, the ECU leaves and comes back unchanged, and the user edits while the connect reads
// the second block: the edit is sent, and Esc gives back what the page showed before it. The injector
// sub-page's OK stays enabled meanwhile.
TEST_F(WorkingCopyReplaced, EscGivesBackAnEditMadeWhileTheConnectReads) {
  StartOnLine();

  // The advanced page: "Correction Delay" from 4 to 6.
  auto* advanced = OpenAdvancedPage();
  ASSERT_TRUE(advanced);
  ASSERT_EQ(advanced->SGIntegracionCorreccion->currentIndex(), 4);
  Once(ConnectReadsTheSecondBlock(), [&] {
    advanced->SGIntegracionCorreccion->setCurrentIndex(6);
    emit advanced->SGIntegracionCorreccion->activated(6);
  });
  ASSERT_TRUE(LeavesAndComesBack());
  ASSERT_TRUE(Acted());
  Settle();
  ASSERT_EQ(Session().WorkingCnf()[kCnfCorrectionDelay], 6);
  ASSERT_TRUE(EcuHolds({{kCnfCorrectionDelay, 6}})) << "the edit was sent";
  ASSERT_EQ(advanced->SGIntegracionCorreccion->currentIndex(), 6);
  ASSERT_TRUE(Press(advanced, Qt::Key_Escape));
  EXPECT_FALSE(advanced->isVisible());
  EXPECT_EQ(Session().WorkingCnf()[kCnfCorrectionDelay], 4);
  Settle();
  EXPECT_TRUE(EcuHolds({{kCnfCorrectionDelay, 4}})) << "at the ECU: " << EcuCnf()[kCnfCorrectionDelay];

  // The injector sub-page: "Minimum On Time" from 0.5 to 1.1 ms.
  window->ShowWindow("FConfiguracion");
  auto* basic = PageNamed<TFConfiguracion>("FConfiguracion");
  ASSERT_TRUE(Activated(basic));
  Settle();
  basic->SBConfiguracionInyectorClick();
  auto* injector = PageNamed<ConfigPage>("FConfiguracionInyector");
  ASSERT_TRUE(Activated(injector));
  auto* minimumOn = injector->findChild<QComboBox*>("SGTiempoMinimo");
  ASSERT_TRUE(minimumOn);
  Once(ConnectReadsTheSecondBlock(), [&] {
    minimumOn->setCurrentIndex(3);
    emit minimumOn->activated(3);
  });
  ASSERT_TRUE(LeavesAndComesBack());
  ASSERT_TRUE(Acted());
  Settle();
  ASSERT_EQ(Session().WorkingCnf()[kCnfInjectorMinimumOn], 1100);
  ASSERT_TRUE(EcuHolds({{kCnfInjectorMinimumOn, 1100}})) << "the edit was sent";
  EXPECT_EQ(minimumOn->currentIndex(), 3);
  EXPECT_TRUE(injector->SBAceptar->isEnabled()) << "the page shows a change";
  ASSERT_TRUE(Press(injector, Qt::Key_Escape));
  EXPECT_FALSE(injector->isVisible());
  EXPECT_EQ(Session().WorkingCnf()[kCnfInjectorMinimumOn], 500);
  Settle();
  EXPECT_TRUE(EcuHolds({{kCnfInjectorMinimumOn, 500}})) << "at the ECU: " << EcuCnf()[kCnfInjectorMinimumOn];
}

// The ECU comes back holding another value of a word the open page edited, and the user presses Esc
// while the connect reads the second block: the page's older value does not go over the one the
// connect read, in the program or at the ECU.
TEST_F(WorkingCopyReplaced, EscWhileTheConnectReadsLeavesAWordTheEcuBroughtBack) {
  StartOnLine();
  auto* advanced = OpenAdvancedPage();
  ASSERT_TRUE(advanced);
  advanced->SGIntegracionCorreccion->setCurrentIndex(6);
  emit advanced->SGIntegracionCorreccion->activated(6);
  Settle();
  ASSERT_TRUE(EcuHolds({{kCnfCorrectionDelay, 6}})) << "the edit was sent";

  Once(ConnectReadsTheSecondBlock(), [&] { EXPECT_TRUE(Press(advanced, Qt::Key_Escape)); });
  ASSERT_TRUE(LeavesAndComesBack([](sim::SimEcu& back) { back.cnf[kCnfCorrectionDelay] = 9; }));
  ASSERT_TRUE(Acted());
  EXPECT_FALSE(advanced->isVisible());
  Settle();
  EXPECT_EQ(Session().WorkingCnf()[kCnfCorrectionDelay], 9);
  EXPECT_TRUE(EcuHolds({{kCnfCorrectionDelay, 9}})) << "at the ECU: " << EcuCnf()[kCnfCorrectionDelay];
}

// The cold page is open, then the basic page, whose first re-read runs; meanwhile the configuration is
// replaced. The cold page shows the replacement at once, and one notch on its slider changes only its
// own word of it, in the program and at the ECU.
TEST_F(WorkingCopyReplaced, AReplacementDuringAnotherPagesRereadShowsOnEveryOpenPage) {
  enum class By { File, FactoryDefaults };
  for (const By by : {By::File, By::FactoryDefaults}) {
    SCOPED_TRACE(by == By::File ? "File > Open" : "factory defaults");
    if (window) {
      window->Session.MarkSaved();
      window->close();
      window.reset();
    }
    ASSERT_NO_FATAL_FAILURE(StartOnLine());
    QTemporaryDir folder;
    openPath = folder.filePath("car.qzp").toStdString();
    std::array<std::int16_t, 3> replacing{};
    if (by == By::File) {
      FakeMainWindow other;
      EcuSession file(other);
      file.WriteCnf(Session().WorkingCnf());
      file.WriteCnf2(Session().WorkingCnf2());
      file.WriteWord(ConfigBlock::Cnf, kCnfTempredCorrection, Word(70, 80));  // +8.0 % below 70 °C
      file.WriteWord(ConfigBlock::Cnf, kCnfTempredCorrectionLimits, Word(70, -10));
      file.WriteWord(ConfigBlock::Cnf, kCnfTempredCorrectionAcDes, Word(40, -20));
      ASSERT_EQ(SaveConfigurationFile(file, openPath), kFileOk);
      replacing = {file.WorkingCnf()[kCnfTempredCorrection], file.WorkingCnf()[kCnfTempredCorrectionLimits],
                   file.WorkingCnf()[kCnfTempredCorrectionAcDes]};
    }
    AnswerDialogs();

    ASSERT_TRUE(Press(window.get(), Qt::Key_F8));
    auto* cold = PageNamed<TFAjustesEnFrio>("FAjustesEnFrio");
    ASSERT_TRUE(Activated(cold));
    Once([&] { return Session().RereadInProgress(); },
         [&] { window->Entry(by == By::File ? "Abrir1" : "RestablecerConfiguracindeFbrica1")->trigger(); });
    ASSERT_TRUE(Press(window.get(), Qt::Key_F4));
    auto* basic = PageNamed<TFConfiguracion>("FConfiguracion");
    ASSERT_TRUE(Activated(basic));
    ASSERT_TRUE(WaitUntil([&] { return Acted(); }, 30s)) << "the basic page's re-read never ran";
    if (by == By::FactoryDefaults) {
      replacing = {Session().WorkingCnf()[kCnfTempredCorrection],
                   Session().WorkingCnf()[kCnfTempredCorrectionLimits],
                   Session().WorkingCnf()[kCnfTempredCorrectionAcDes]};
      ASSERT_NE(replacing[0], ecu.cnf[kCnfTempredCorrection]) << "the defaults must differ from the ECU's";
    }
    ASSERT_EQ(Session().WorkingCnf()[kCnfTempredCorrection], replacing[0]);
    Settle();
    ASSERT_EQ(Session().WorkingCnf()[kCnfTempredCorrection], replacing[0]);

    // The cold page shows what replaced the configuration.
    const int staticPercent = static_cast<std::int8_t>(replacing[0] & 0xFF);
    const int staticLimit = static_cast<std::int8_t>(replacing[0] >> 8);
    EXPECT_EQ(cold->SS_CNF_TEMPRED_CORRECTION_LO->value(), staticPercent);
    EXPECT_EQ(cold->SS_CNF_TEMPRED_CORRECTION_HI->value(), staticLimit);

    // One step up of the limit: only that byte of that word changes.
    cold->SS_CNF_TEMPRED_CORRECTION_HI->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    const std::int16_t stepped = Word(staticLimit + 1, staticPercent);
    EXPECT_EQ(Session().WorkingCnf()[kCnfTempredCorrection], stepped);
    EXPECT_EQ(Session().WorkingCnf()[kCnfTempredCorrectionLimits], replacing[1]);
    EXPECT_EQ(Session().WorkingCnf()[kCnfTempredCorrectionAcDes], replacing[2]);
    Settle();
    EXPECT_TRUE(EcuHolds({{kCnfTempredCorrection, stepped},
                          {kCnfTempredCorrectionLimits, replacing[1]},
                          {kCnfTempredCorrectionAcDes, replacing[2]}}));
    cold->HideByProgram();
    basic->HideByProgram();
  }
}

// A window's edits belong to the configuration they were made on. The basic page chose "Rail" (or the
// map editor set the map at zero), the ECU took it, and with the window open the user takes another
// configuration that holds the same: a file, a reference, the factory defaults. Esc then gives back
// nothing of what came before it, in the program or at the ECU.
TEST_F(WorkingCopyReplaced, AFileAReferenceOrTheFactoryDefaultsEndTheWindowsRecord) {
  enum class By { File, Reference, FactoryDefaults };
  struct Row {
    const char* what;
    By by;
    const char* entry;
  };
  const Row rows[] = {
      {"File > Open", By::File, "Abrir1"},
      {"Open Reference", By::Reference, "OpenReferenceConfiguration1"},
      {"factory defaults, map editor", By::FactoryDefaults, "RestablecerConfiguracindeFbrica1"}};
  constexpr int kRail = 1;
  ecu.cnf[kCnfGasInjectorType] = 0;  // "Custom Definition"
  for (int i = 0; i < 256; ++i) ecu.maps[0][std::size_t(i)] = std::uint8_t(10 + i % 20);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (window) {
      window->Session.MarkSaved();
      window->close();
      window.reset();
    }
    device.attachEcu(0, ecu);
    ASSERT_NO_FATAL_FAILURE(StartOnLine());
    ConfigPage* page = nullptr;
    if (row.by == By::FactoryDefaults) {
      ASSERT_TRUE(Press(window.get(), Qt::Key_F7, Qt::ControlModifier));
      auto* editor = PageNamed<TFMapeo>("FMapeo");
      page = editor;
      ASSERT_TRUE(Activated(editor));
      PumpFor(200ms);
      editor->SBResetMapa->click();
      ASSERT_TRUE(WaitUntil(
          [&] { return EcuMap() == MapPage{} && Session().Debt(OwedBlock::MapPage0).dueInTicks == 0; }));
    } else {
      ASSERT_TRUE(Press(window.get(), Qt::Key_F4));
      auto* basic = PageNamed<TFConfiguracion>("FConfiguracion");
      page = basic;
      ASSERT_TRUE(Activated(basic));
      Settle();
      basic->SGTipoInyectorGas->setCurrentIndex(kRail);
      emit basic->SGTipoInyectorGas->activated(kRail);
      ASSERT_EQ(Session().WorkingCnf()[kCnfGasInjectorType], kRail);
      Settle();
      ASSERT_TRUE(EcuHolds({{kCnfGasInjectorType, kRail}}));
      QTemporaryDir folder;
      openPath = folder.filePath("customer.qzp").toStdString();
      FakeMainWindow other;
      EcuSession file(other);
      file.WriteCnf(Session().WorkingCnf());
      file.WriteCnf2(Session().WorkingCnf2());
      for (int page = 0; page < kMapPages; ++page) file.WriteMapPage(page, Session().WorkingMapPage(page));
      file.WriteWord(ConfigBlock::Cnf, 30, 4321);  // differs elsewhere
      ASSERT_EQ(SaveConfigurationFile(file, openPath), kFileOk);
      AnswerDialogs();
      window->Entry(row.entry)->trigger();
      ASSERT_TRUE(WaitUntil([&] { return Session().WorkingCnf()[30] == 4321; }));
    }
    if (row.by == By::FactoryDefaults) {
      const CnfBlock before = Session().WorkingCnf();
      AnswerDialogs();
      window->Entry(row.entry)->trigger();
      ASSERT_TRUE(WaitUntil([&] { return Session().WorkingCnf() != before; }))
          << "the defaults were not taken";
    }
    Settle();
    const CnfBlock taken = Session().WorkingCnf();
    const MapPage takenMap = Session().WorkingMapPage(0);
    ASSERT_TRUE(page->isVisible());

    ASSERT_TRUE(ClickOn(page));
    ASSERT_TRUE(Press(page, Qt::Key_Escape));
    EXPECT_FALSE(page->isVisible());
    Settle();
    EXPECT_EQ(Session().WorkingCnf(), taken)
        << "injector type " << Session().WorkingCnf()[kCnfGasInjectorType] << ", word 5 "
        << Session().WorkingCnf()[5];
    EXPECT_EQ(Session().WorkingMapPage(0), takenMap) << "cell 0: " << int(Session().WorkingMapPage(0)[0]);
    EXPECT_EQ(EcuCnf(), taken);
    EXPECT_EQ(EcuMap(), takenMap);
  }
}

// With the map editor open the ECU leaves and comes back; a step clicked as soon as the connect has
// ended, before the editor's next tick, is given back by Esc: the snapshot is the map the connect read.
TEST_F(WorkingCopyReplaced, EscGivesBackAMapStepMadeAsTheConnectEnds) {
  ecu.cnf[kCnfMapType] = 2;
  for (int i = 0; i < 256; ++i) ecu.maps[0][std::size_t(i)] = static_cast<std::uint8_t>(i % 30);
  StartOnLine();
  ASSERT_TRUE(Press(window.get(), Qt::Key_F7, Qt::ControlModifier));
  auto* editor = PageNamed<TFMapeo>("FMapeo");
  ASSERT_TRUE(Activated(editor));
  PumpFor(200ms);
  // Map cell (3, 4), 7 %: grid cell (4, 5).
  const std::size_t cell = 4 * 16 + 3;
  editor->SGMapeo->SetSelection({.Left = 4, .Top = 5, .Right = 4, .Bottom = 5});
  ASSERT_TRUE(editor->SGMapeo->IsCellSelected(4, 5));
  const MapPage read = ecu.maps[0];
  ASSERT_EQ(int(read[cell]), 7);

  bool wentOff = false;
  Once(
      [&] {
        wentOff = wentOff || !Session().IsConnected();
        return wentOff && Session().IsConnected();
      },
      [&] { editor->SBMapeoMas5->click(); });
  ASSERT_TRUE(LeavesAndComesBack());
  ASSERT_TRUE(WaitUntil([&] { return Acted(); }));
  EXPECT_EQ(int(Session().WorkingMapPage(0)[cell]), 12);
  ASSERT_TRUE(WaitUntil([&] { return int(EcuMap()[cell]) == 12; })) << "the step was sent";
  PumpFor(200ms);  // the editor's ticks after the connect

  ASSERT_TRUE(Press(editor, Qt::Key_Escape));
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(int(Session().WorkingMapPage(0)[cell]), 7);
  EXPECT_EQ(Session().WorkingMapPage(0), read);
  EXPECT_TRUE(WaitUntil([&] {
    return EcuMap() == read && Session().Debt(OwedBlock::MapPage0).dueInTicks == 0;
  })) << "at the ECU: "
      << int(EcuMap()[cell]);
}

// Ctrl+F5 as soon as the ECU is on line (platform 0x16, which has no grey wire): the two grey-wire
// boxes are disabled from the moment the page is shown, through its first re-read and after it.
TEST_F(WorkingCopyReplaced, TheAdvancedPageNeverOffersWhatThePlatformLacks) {
  device.attachEcu(0, ecu);
  Start();
  ASSERT_TRUE(OnLine());
  ASSERT_EQ(Session().PlatformNumber(), 0x16);
  ASSERT_TRUE(Press(window.get(), Qt::Key_F5, Qt::ControlModifier));
  auto* advanced = PageNamed<TFConfiguracionAvanzada>("FConfiguracionAvanzada");
  ASSERT_TRUE(advanced->isVisible());
  int offered = 0;
  int looks = 0;
  const auto look = [&] {
    ++looks;
    if (advanced->RB_QZ48_EMULA_MAP->isEnabled() || advanced->RB_QZ48_EMULA_SONDA->isEnabled()) ++offered;
  };
  look();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, look);
  poll.start(5);
  const int readsBefore = CnfReads();
  ASSERT_TRUE(WaitUntil([&] { return CnfReads() > readsBefore && !Session().RereadInProgress(); }, 30s))
      << "the page's re-read";
  PumpFor(300ms);
  poll.stop();
  look();
  EXPECT_EQ(offered, 0) << "of " << looks << " looks";
}

}  // namespace
