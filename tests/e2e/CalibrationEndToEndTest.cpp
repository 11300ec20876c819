// The auto-calibration wizard and monitor and the error list in the whole program, against the
// simulated ECU's own calibration and error words.
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <set>

#include "components/FittedCaption.h"
#include "components/ImageControl.h"
#include "components/LinearGauge.h"
#include "components/spSkinGEdit.h"
#include "diagnosis/TFAutocalibracion.h"
#include "diagnosis/TFDiagnosisAutoCalib.h"
#include "diagnosis/TFErrores.h"
#include "e2e/PageRig.h"
#include "platform/MessageText.h"
#include "platform/qt/TSortGrid.h"
#include "platform/qt/Translation.h"

namespace {

// The window pauses 100 ms between posting the clear-logs frame and the start frame. The link's
// worker takes each posted frame at its next turn, which on a loaded machine may come a few
// milliseconds later for the first than for the second: the device sees the pause less that
// difference. A window without the pause gives a gap of a few milliseconds at most.
constexpr plat::Ms kPauseSeenByTheDevice{90};

QString Message(int id) {
  return QString::fromStdString(LoadMessageText(plat::MessageId::runtime(id)));
}

class CalibrationEndToEnd : public PageRig {
 protected:
  // The wizard's pictures come from the program folder.
  CalibrationEndToEnd() : savedAppDir_(AppDir) {
    ecu.autoCalibration.phaseTime = plat::Ms(700);
    AppDir = QStringLiteral(MERVANE_PROGRAM_FOLDER) + "/";
  }
  ~CalibrationEndToEnd() override { AppDir = savedAppDir_; }

  TFAutocalibracion* Wizard() { return PageNamed<TFAutocalibracion>("FAutocalibracion"); }
  TFDiagnosisAutoCalib* Monitor() { return PageNamed<TFDiagnosisAutoCalib>("FDiagnosisAutoCalib"); }

  // The command frames that reached channel 0, with the time of their request.
  std::vector<std::pair<plat::Ms, Frame>> TimedFrames() {
    std::vector<std::pair<plat::Ms, Frame>> frames;
    for (const auto& entry : device.log())
      if (entry.code == usb::kRequestEcuFrame && entry.data.size() >= usb::kEcuFrameSize) {
        Frame frame{};
        std::copy_n(entry.data.begin(), usb::kEcuFrameSize, frame.begin());
        if (frame[0] != sim::kFrameSelectMapPage && frame[0] != sim::kFrameSendMap)
          frames.emplace_back(entry.time, frame);
      }
    return frames;
  }
  bool Running() { return Wizard()->SBEndWizard->isEnabled(); }
  bool Idle() { return Wizard()->SBStartWizard->isEnabled(); }
  bool CloseAccepted() {
    QCloseEvent close;
    QCoreApplication::sendEvent(Wizard(), &close);
    return close.isAccepted();
  }
  QString savedAppDir_;

  void OpenWizard() {
    auto* button = window->ToolBar()->findChild<QToolButton*>("MBAutocalibracion");
    ASSERT_TRUE(button && button->isEnabled());
    button->click();
    Wizard()->FormActivate();
    ASSERT_TRUE(WaitUntil([this] { return Idle(); }));
  }
};

TEST_F(CalibrationEndToEnd, WizardAndMonitorFollowASimulatedRunToItsEnd) {
  // Long enough for every step to be seen between the configuration re-reads, which hold the loop.
  ecu.autoCalibration.phaseTime = plat::Ms(3000);
  // The first step is shown only after the wizard's first re-read, which on a loaded machine may
  // take longer than a phase: the ECU stays in it for two phases (its configuration change keeps
  // to the same step).
  auto& phases = ecu.autoCalibration.generalPhases;
  phases.insert(phases.begin(), phases.front());
  ++ecu.autoCalibration.configurationChangePhase;
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  ASSERT_TRUE(Press(window.get(), Qt::Key_F6));
  EXPECT_TRUE(Wizard()->isVisible());
  ASSERT_TRUE(Press(window.get(), Qt::Key_F7, Qt::ControlModifier | Qt::ShiftModifier));
  EXPECT_TRUE(Monitor()->isVisible());
  Monitor()->close();  // shown again later in the run: its first re-read would hide a step
  Wizard()->close();
  ASSERT_NO_FATAL_FAILURE(OpenWizard());
  EXPECT_EQ(Wizard()->LTextStatus->text(), QString());  // an ECU that never ran one: code 13
  EXPECT_EQ(Wizard()->ShownBanner(), CalibrationBanner::Dark);

  const std::size_t before = TimedFrames().size();
  Wizard()->SBStartWizard->click();
  ASSERT_TRUE(WaitUntil([&] { return TimedFrames().size() >= before + 2; }));
  const auto frames = TimedFrames();
  EXPECT_EQ(frames[before].second, Bytes({0x0F, 0x00, 0xFF, 0xFF, 0x14}));
  EXPECT_EQ(frames[before + 1].second, Bytes({0x10, 0x96, 0x03, 0x32, 0x00, 0x02}));
  EXPECT_GE(frames[before + 1].first - frames[before].first, kPauseSeenByTheDevice);

  // Sampled by a timer of its own, which also ticks inside the windows' re-reads (the outer wait
  // does not run until a read ends).
  std::vector<QString> shown;  // each text once, in the order shown
  std::set<CalibrationBanner> banners;
  bool monitorOpened = false;
  bool sawLights = false, sawMonitor = false, sawClearLogsDisabled = false, sawStartEnabled = false,
       tookPictures = false;
  QTimer sampler;
  sampler.setInterval(5);
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    if (!Running()) return;
    if (shown.empty() || shown.back() != Wizard()->LTextStatus->text())
      shown.push_back(Wizard()->LTextStatus->text());
    banners.insert(Wizard()->ShownBanner());
    sawStartEnabled =
        sawStartEnabled || Wizard()->SBStartWizard->isEnabled() || Wizard()->SBStartMAP->isEnabled();
    // Phase 1 reports range bits 8, 9 and 12: MAP green, petrol time yellow, RPM red.
    sawLights = sawLights || (Wizard()->MapLight() == RangeLight::Green &&
                              Wizard()->PetrolTimeLight() == RangeLight::Yellow &&
                              Wizard()->RpmLight() == RangeLight::Red);
    if (!tookPictures && Wizard()->ShownBanner() == CalibrationBanner::Amber &&
        Wizard()->PetrolTimeLight() == RangeLight::Yellow) {
      tookPictures = true;
      QTimer::singleShot(0, [this] { Picture(Wizard(), "calibration-wizard-running.png"); });
    }
    if (!monitorOpened && Wizard()->LTextStatus->text() == Message(*CalibrationStepTextId(13))) {
      monitorOpened = true;
      QTimer::singleShot(0, [this] {
        Monitor()->show();
        Monitor()->FormActivate();
      });
    }
    if (!Monitor()->isVisible()) return;
    sawClearLogsDisabled = sawClearLogsDisabled || !Monitor()->SBClearLogs->isEnabled();
    if (!sawMonitor && Monitor()->readOuts[0]->text() == QStringLiteral("800") &&
        Monitor()->SGAssist->Cell(0, 9) == QStringLiteral("MAP E")) {
      sawMonitor = true;
      EXPECT_DOUBLE_EQ(Monitor()->gauges[0]->Position(), 0.8);
      EXPECT_EQ(Monitor()->readOuts[1]->text(), QStringLiteral("0.400"));
      EXPECT_EQ(Monitor()->readOuts[4]->text(), QStringLiteral("-12"));
      EXPECT_EQ(Monitor()->SGAssist->Cell(1, 9), QStringLiteral("RPM E"));
      EXPECT_EQ(Monitor()->SGAssist->Cell(2, 9), QStringLiteral("X"));
      QTimer::singleShot(0, [this] {
        Picture(Monitor(), "calibration-monitor-running.png");
        Monitor()->close();  // its own re-reads would hold the loop up as long again
      });
    }
  });
  sampler.start();
  ASSERT_TRUE(WaitUntil([&] { return Running(); }));
  ASSERT_TRUE(WaitUntil([&] { return Idle(); }, 120s));
  sampler.stop();
  // The steps in their order. The configuration re-reads hold the loop up for a while, so a short
  // step may pass unseen; every text is the window's own table's (tested step by step elsewhere).
  std::vector<int> steps;
  // The end of the calibration is never shown as none in progress.
  EXPECT_EQ(std::ranges::find(shown, Message(4608)), shown.end());
  for (const QString& text : shown)
    for (int step = 10; step <= 19; ++step)
      if (text == Message(*CalibrationStepTextId(step))) steps.push_back(step);
  EXPECT_EQ(steps.size(), shown.size());
  EXPECT_TRUE(std::ranges::is_sorted(steps));
  EXPECT_GE(steps.size(), 6u);
  EXPECT_EQ(steps.front(), 10);
  EXPECT_TRUE(banners.contains(CalibrationBanner::Amber));
  EXPECT_TRUE(banners.contains(CalibrationBanner::Green));
  EXPECT_TRUE(sawLights);
  EXPECT_TRUE(sawMonitor);
  EXPECT_TRUE(sawClearLogsDisabled);
  EXPECT_FALSE(sawStartEnabled);
  EXPECT_TRUE(tookPictures);

  EXPECT_EQ(Wizard()->LTextStatus->text(), QStringLiteral("Auto Calibration Successfully Completed"));
  EXPECT_EQ(Wizard()->ShownBanner(), CalibrationBanner::Green);
  EXPECT_EQ(Wizard()->SGAutoProgress->value(), 100);
  Picture(Wizard(), "calibration-wizard-done.png");

  // The re-reads after the end bring what the ECU changed into the session, owed to nobody.
  ASSERT_TRUE(WaitUntil([&] { return Wizard()->ConfigRereadCountdown() == 0; }, 120s));
  Settle();
  EXPECT_EQ(Session().WorkingCnf()[20], 112);
  EXPECT_EQ(Session().WorkingCnf()[21], 95);
  EXPECT_FALSE(Session().OwesConfiguration());
  EXPECT_TRUE(CloseAccepted());
}

TEST_F(CalibrationEndToEnd, MapCalibrationEndedByTheUserAndALostLink) {
  ecu.autoCalibration.phaseTime = plat::Ms(5000);
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  ASSERT_NO_FATAL_FAILURE(OpenWizard());
  const std::size_t before = TimedFrames().size();
  Wizard()->SBStartMAP->click();
  ASSERT_TRUE(WaitUntil([&] { return Running(); }));
  auto frames = TimedFrames();
  ASSERT_GE(frames.size(), before + 2);
  EXPECT_EQ(frames[before].second, Bytes({0x0F, 0x00, 0xFF, 0xFF, 0x14}));
  EXPECT_EQ(frames[before + 1].second, Bytes({0x12, 0x96, 0x0A}));
  EXPECT_GE(frames[before + 1].first - frames[before].first, kPauseSeenByTheDevice);
  EXPECT_EQ(Wizard()->LTextStatus->text(), Message(4628));  // step 20
  EXPECT_FALSE(CloseAccepted());

  Wizard()->SBEndWizard->click();
  ASSERT_TRUE(WaitUntil([&] { return Idle(); }));
  EXPECT_EQ(TimedFrames().back().second, Bytes({0x11}));
  EXPECT_EQ(Wizard()->LTextStatus->text(), QStringLiteral("Auto Calibration Canceled by the User"));
  EXPECT_EQ(Wizard()->ShownBanner(), CalibrationBanner::Red);
  EXPECT_EQ(Wizard()->SGAutoProgress->value(), 0);

  // A second run, and the link lost during it.
  Wizard()->SBStartMAP->click();
  ASSERT_TRUE(WaitUntil([&] { return Running(); }));
  device.detachEcu(0);
  ASSERT_TRUE(WaitUntil([&] { return !Running() && !Idle(); }));
  EXPECT_EQ(Wizard()->LTextStatus->text(), QString());
  EXPECT_TRUE(CloseAccepted());
  const std::size_t sent = TimedFrames().size();
  PumpFor(500ms);
  EXPECT_EQ(TimedFrames().size(), sent);
}

// The installer looks at the dashboard, then clicks a button of the wizard once: the click that
// brings the wizard forward is the command, whether it starts a calibration or ends one.
TEST_F(CalibrationEndToEnd, TheClickThatBringsTheWizardForwardGivesTheCommand) {
  ecu.autoCalibration.phaseTime = plat::Ms(60000);
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  ASSERT_NO_FATAL_FAILURE(OpenWizard());
  const struct {
    const char* what;
    QPushButton* TFAutocalibracion::*button;
    std::uint8_t command;
    bool runningAfter;
  } clicks[] = {{"Start Wizard", &TFAutocalibracion::SBStartWizard, 0x10, true},
                {"End Wizard", &TFAutocalibracion::SBEndWizard, 0x11, false},
                {"Start MAP Calibration", &TFAutocalibracion::SBStartMAP, 0x12, true},
                {"End Wizard", &TFAutocalibracion::SBEndWizard, 0x11, false}};
  for (const auto& click : clicks) {
    SCOPED_TRACE(click.what);
    window->show();  // the dashboard, looked at in between
    ASSERT_TRUE(ClickOn(window.get()));
    ASSERT_TRUE((Wizard()->*click.button)->isEnabled());
    const std::size_t before = TimedFrames().size();
    ASSERT_TRUE(ClickBringingForward(Wizard()->*click.button));
    const bool sent = WaitUntil(
        [&] {
          const auto frames = TimedFrames();
          return std::any_of(frames.begin() + std::ptrdiff_t(before), frames.end(),
                             [&](const auto& frame) { return frame.second[0] == click.command; });
        },
        10s);
    EXPECT_TRUE(sent);
    if (!sent) (Wizard()->*click.button)->click();  // the next case starts where this one meant to end
    ASSERT_TRUE(WaitUntil([&] { return click.runningAfter ? Running() : Idle(); }));
  }
}

TEST_F(CalibrationEndToEnd, WizardSpeaksSpanishAfterTheSwitch) {
  UseCataloguesInEnglish();
  ecu.autoCalibration.phaseTime = plat::Ms(60000);
  // The longest instruction in Spanish.
  ecu.autoCalibration.generalPhases = {{17, (1 << 8) | (1 << 12), true, 120}};
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  ASSERT_TRUE(ChooseLanguage("es"));
  ASSERT_NO_FATAL_FAILURE(OpenWizard());
  Wizard()->SBStartWizard->click();
  ASSERT_TRUE(WaitUntil([&] { return Running(); }));
  const QString step17 = QString::fromUtf8(
      "Deje el Motor en Ralentí, sin ninguna carga; apague las luces, el aire acondicionado y el "
      "desempañador trasero; el Sistema está auto-ajustando los parámetros del gas");
  EXPECT_EQ(Wizard()->LTextStatus->text(), step17);
  EXPECT_EQ(Wizard()->SBEndWizard->text(), QStringLiteral("Terminar Asistente"));
  Picture(Wizard(), "calibration-wizard-spanish.png");
  ASSERT_TRUE(Press(window.get(), Qt::Key_F7, Qt::ControlModifier | Qt::ShiftModifier));
  ASSERT_TRUE(WaitUntil([&] { return Monitor()->GEAssistStatus->text() == step17; }));
  Picture(Monitor(), "calibration-monitor-spanish.png");
  Monitor()->close();
  Wizard()->SBEndWizard->click();
  ASSERT_TRUE(WaitUntil([&] { return Idle(); }));
  Wizard()->close();
  plat::ResetTranslations();
}

class ErrorListEndToEnd : public PageRig {
 protected:
  TFErrores* Errors() { return PageNamed<TFErrores>("FErrores"); }

  // Clicks the error lamp and, once the list shows, runs `inside` on it.
  void ClickLamp(const std::function<void(TFErrores&)>& inside) {
    QTimer::singleShot(0, [this, inside] {
      if (WaitUntil([this] { return Errors()->isVisible(); }, 10s)) inside(*Errors());
      if (Errors()->isVisible()) Errors()->reject();
    });
    window->iLedErrorClick();
  }
  std::uint32_t StoredErrors(int channel) {
    std::uint32_t stored = 0;
    Ecu(channel,
        [&](sim::SimEcu& e) { stored = ErrorSet(e.vid[kVidStoredErrorsLow], e.vid[kVidStoredErrorsHigh]); });
    return stored;
  }
};

TEST_F(ErrorListEndToEnd, ListsBothUnitsErrorsAndClearSendsTheCommand) {
  ecu.cnf[19] = 0x0001;  // a second unit is followed
  ecu.vid[kVidActiveErrorsLow] = 0x1;
  ecu.vid[kVidStoredErrorsHigh] = 0x0080;  // bit 23
  sim::SimEcu second;
  second.vid[kVidActiveErrorsLow] = 0x2;
  device.attachEcu(1, second);
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  ASSERT_TRUE(
      WaitUntil([&] { return Session().Unit2.ActiveErrors == 0x2 && Session().Unit1.StoredErrors != 0; }));

  ClickLamp([&](TFErrores& errors) {
    EXPECT_EQ(errors.PCErrores->currentWidget(), errors.TSErrores);
    EXPECT_EQ(errors.MErrores->toPlainText(),
              QStringLiteral("Gas 1 injector is not connected (CRITICAL)\n"
                             "Failure in the activation circuit of gas injector 5 "
                             "(CRITICAL)"));
    Picture(&errors, "error-list-current.png");
    errors.PCErrores->setCurrentWidget(errors.TSErroresAcumulados);
    Picture(&errors, "error-list-accumulated.png");
    Press(&errors, Qt::Key_F10);
    Press(&errors, Qt::Key_Escape);
  });
  ASSERT_TRUE(FramesArrive(0, 1));
  ClickLamp([&](TFErrores& errors) { errors.SBCancelar->click(); });
  PumpFor(300ms);
  ASSERT_EQ(Frames(0).size(), 1u);  // F10's fuel toggle only
  EXPECT_EQ(Frames(0)[0], Bytes({0x00}));

  ClickLamp([&](TFErrores& errors) { errors.SBAceptar->click(); });
  ASSERT_TRUE(FramesArrive(0, 2));
  EXPECT_EQ(Frames(0)[1], Bytes({0x02}));
  ASSERT_TRUE(WaitUntil([&] { return StoredErrors(0) == 0; }));

  ClickLamp([&](TFErrores& errors) { Press(&errors, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); });
  ASSERT_TRUE(FramesArrive(0, 3));
  EXPECT_EQ(Frames(0)[2], Bytes({0x02}));
}

TEST_F(ErrorListEndToEnd, ClearingStoredErrorsDarkensTheAmberLamp) {
  ecu.vid[kVidStoredErrorsLow] = 0x0004;
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  ASSERT_TRUE(WaitUntil([&] { return !window->Picture(PanelImage::imLedErrorAmarillo)->isHidden(); }));
  ClickLamp([&](TFErrores& errors) {
    EXPECT_EQ(errors.PCErrores->currentWidget(), errors.TSErroresAcumulados);
    errors.SBAceptar->click();
  });
  ASSERT_TRUE(WaitUntil([&] { return window->Picture(PanelImage::imLedErrorAmarillo)->isHidden(); }));
  EXPECT_TRUE(window->Picture(PanelImage::imLedErrorRojo)->isHidden());
}

}  // namespace
