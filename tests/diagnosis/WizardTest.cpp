/*
 * Tests the auto-calibration wizard, and where they share behaviour the calibration monitor, on
 * top of CalibrationFixture, whose link, session and program-window fakes hold the words the
 * windows read. Each case sets the calibration step, outcome and progress words with SetStep,
 * SetOutcome and link.vid, then calls RefreshWizard or RefreshMonitor by hand in place of the
 * timer, and reads texts, banner, lights, buttons and progress. Hooks on the fake program window
 * run code in the middle of a configuration read, which is how the cases reproduce ticks arriving
 * during the link's waits. Further cases check text fitting in both languages, the command frames
 * with their timing, and picture loading.
 */
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

#include "CalibrationFixture.h"
#include "components/FittedCaption.h"
#include "components/ImageControl.h"
#include "components/LinearGauge.h"
#include "components/spSkinGEdit.h"
#include "diagnosis/TFAutocalibracion.h"
#include "diagnosis/TFDiagnosisAutoCalib.h"
#include "platform/MessageText.h"
#include "platform/qt/Translation.h"
#include "session/EcuCommands.h"

namespace {

class WizardTest : public CalibrationFixture {
 protected:
  // Show and then activation, in the order the window gets them; a fresh show also restarts the
  // correction gauge at 50.
  void Open() {
    wizard.show();
    wizard.FormActivate();
  }
  QString Text() const { return wizard.LTextStatus->text(); }
  // The catalogue text of a runtime message id, to compare with what the windows show in the
  // current language.
  static QString Message(int id) {
    return QString::fromStdString(LoadMessageText(plat::MessageId::runtime(id)));
  }
  // A real close event sent through Qt; the wizard refuses it while a calibration runs.
  bool CloseAccepted() {
    QCloseEvent close;
    QCoreApplication::sendEvent(&wizard, &close);
    return close.isAccepted();
  }

  TFAutocalibracion wizard;
};

TEST_F(WizardTest, RunningStepsShowTheirInstructionsProgressBannerAndLights) {
  Open();
  // Step and message id pairs; some steps share a text, as 15 and 22 or 18 and 23.
  const std::pair<int, int> stepTexts[] = {{10, 4618}, {11, 4620}, {12, 4621}, {13, 4622}, {14, 4619},
                                           {15, 4625}, {16, 4768}, {17, 4624}, {18, 4626}, {19, 4627},
                                           {20, 4628}, {21, 4629}, {22, 4625}, {23, 4626}};
  for (const auto& [step, id] : stepTexts) {
    SetStep(step);
    wizard.RefreshWizard();
    EXPECT_EQ(Text(), Message(id)) << "step " << step;
  }
  // The last pair, step 23, is also checked against its literal English text.
  EXPECT_EQ(Text(),
            QStringLiteral("Leave the Engine Idling, no Load; The system is now testing and fine tunning "
                           "the gas calibration parameters"));

  link.vid[kVidCalibrationProgress] = 16;  // step progress 0: amber
  // The second argument sets the bits behind the three range lights; these give a green, a yellow
  // and a red light at once.
  SetOutcome(0, (1 << 8) | (1 << 12) | (1 << 9));
  wizard.RefreshWizard();
  EXPECT_EQ(wizard.SGAutoProgress->value(), 51);
  EXPECT_EQ(wizard.ShownBanner(), CalibrationBanner::Amber);
  EXPECT_TRUE(wizard.banner[1]->isVisible());
  EXPECT_FALSE(wizard.banner[0]->isVisible());
  EXPECT_EQ(wizard.MapLight(), RangeLight::Green);
  EXPECT_EQ(wizard.PetrolTimeLight(), RangeLight::Yellow);
  EXPECT_EQ(wizard.RpmLight(), RangeLight::Red);
  // While running, only the end button is usable and a close is refused.
  EXPECT_FALSE(wizard.SBStartWizard->isEnabled());
  EXPECT_FALSE(wizard.SBStartMAP->isEnabled());
  EXPECT_TRUE(wizard.SBEndWizard->isEnabled());
  EXPECT_FALSE(CloseAccepted());

  link.vid[kVidCalibrationProgress] = 31 | (1 << 5);
  SetOutcome(0, 1 << 13);  // the other bit of the pair: yellow too
  wizard.RefreshWizard();
  // Bit 5 above the progress value still gives a full bar, and with it the green banner.
  EXPECT_EQ(wizard.SGAutoProgress->value(), 100);
  EXPECT_EQ(wizard.ShownBanner(), CalibrationBanner::Green);
  EXPECT_EQ(wizard.PetrolTimeLight(), RangeLight::Yellow);

  // 24 to 31 count as no calibration running.
  SetStep(24);
  wizard.RefreshWizard();
  EXPECT_EQ(Text(), Message(4544));
  EXPECT_TRUE(wizard.SBStartWizard->isEnabled());
  EXPECT_EQ(wizard.MapLight(), RangeLight::Dark);
  EXPECT_TRUE(CloseAccepted());
  // Accepting the close also stops the refresh timer.
  EXPECT_FALSE(wizard.Timer1->isActive());
}

TEST_F(WizardTest, EveryOutcomeCodeShowsItsTextBannerAndProgressInBothWindows) {
  TFDiagnosisAutoCalib monitor;
  Open();
  SetStep(0);
  // All 32 codes: 0 to 14 have stored texts at 4544 + code, and the rest show blank in both
  // windows.
  for (int code = 0; code < 32; ++code) {
    SetOutcome(code);
    wizard.RefreshWizard();
    monitor.RefreshMonitor();
    const QString stored = code <= 14 ? Message(4544 + code) : QString();
    // The wizard blanks codes 2 and 13 and darkens its banner for them, while the monitor still
    // shows their text.
    const bool hiddenByWizard = code == 2 || code == 13;
    EXPECT_EQ(Text(), hiddenByWizard ? QString() : stored) << code;
    EXPECT_EQ(monitor.GEAssistStatus->text(), stored) << code;
    const CalibrationBanner banner = code == 0        ? CalibrationBanner::Green
                                     : hiddenByWizard ? CalibrationBanner::Dark
                                                      : CalibrationBanner::Red;
    EXPECT_EQ(wizard.ShownBanner(), banner) << code;
    // Only code 0 fills the bar; every other code empties it.
    EXPECT_EQ(wizard.SGAutoProgress->value(), code == 0 ? 100 : 0) << code;
  }
  EXPECT_EQ(Message(4544 + 2), QStringLiteral("Wizard not running"));
  EXPECT_EQ(Message(4544 + 11), QStringLiteral("Error: Unable to obtain correct readings: 008"));
}

TEST_F(WizardTest, AnEcuWithoutTheCalibrationOrOffLineLeavesEverythingOff) {
  struct Case {
    const char* what;
    int linkState;
    std::uint32_t firmware;
    std::int32_t platform;
  };
  const Case cases[] = {
      {"firmware 0x174", 2, 0x174, 0x16}, {"platform 8", 2, 0x379, 8}, {"off line", 1, 0x379, 0x16}};
  for (const Case& c : cases) {
    // Each round first reaches a running state with the end button enabled, so the change below is
    // what must turn it off.
    link.linkState[0] = 2;
    session.IdentifyEcu(0x16, 0x379);
    Open();
    SetStep(12);
    link.vid[kVidCalibrationProgress] = 31;
    wizard.RefreshWizard();
    ASSERT_TRUE(wizard.SBEndWizard->isEnabled());
    link.linkState[0] = c.linkState;
    // One of three changes: a firmware or a platform without the calibration, or link state 1.
    session.IdentifyEcu(c.platform, c.firmware);
    wizard.RefreshWizard();
    EXPECT_FALSE(wizard.SBStartWizard->isEnabled()) << c.what;
    EXPECT_FALSE(wizard.SBStartMAP->isEnabled()) << c.what;
    EXPECT_FALSE(wizard.SBEndWizard->isEnabled()) << c.what;
    EXPECT_EQ(Text(), QString()) << c.what;
    EXPECT_EQ(wizard.MapLight(), RangeLight::Dark) << c.what;
    // The banner and the progress keep what they showed; a close is accepted again.
    EXPECT_EQ(wizard.SGAutoProgress->value(), 100) << c.what;
    EXPECT_EQ(wizard.ShownBanner(), CalibrationBanner::Amber) << c.what;
    EXPECT_TRUE(CloseAccepted()) << c.what;
  }
}

TEST_F(WizardTest, CorrectionGaugeTakesTheFirstValueThenSmoothsWhateverTheLink) {
  Open();
  // Link state 0 throughout, to show the gauge follows the correction word even without a link.
  link.linkState[0] = 0;
  EXPECT_EQ(wizard.LGCorreccion->Position(), 50);
  link.vid[kVidCorrection] = 200;
  wizard.RefreshWizard();
  // A word of 200 shows as 20 at once; 400 then moves it only to 21, and a word of 0 leaves it
  // where it is.
  EXPECT_DOUBLE_EQ(wizard.LGCorreccion->Position(), 20.0);
  link.vid[kVidCorrection] = 400;
  wizard.RefreshWizard();
  EXPECT_DOUBLE_EQ(wizard.LGCorreccion->Position(), 21.0);
  link.vid[kVidCorrection] = 0;
  wizard.RefreshWizard();
  EXPECT_DOUBLE_EQ(wizard.LGCorreccion->Position(), 21.0);
  // Becoming active again changes nothing; shown again, the gauge starts afresh.
  wizard.FormActivate();
  EXPECT_DOUBLE_EQ(wizard.LGCorreccion->Position(), 21.0);
  wizard.hide();
  Open();
  EXPECT_EQ(wizard.LGCorreccion->Position(), 50);
}

TEST_F(WizardTest, ConfigurationIsRereadOnTheRunningScheduleAndAfterTheEnd) {
  Open();
  SetStep(10);
  wizard.RefreshWizard();  // the first running tick reads at once
  EXPECT_EQ(main.configurationReads, 1);
  // After the first read the countdown is 20; further reads while running come every 16th tick, as
  // the next lines show.
  EXPECT_EQ(wizard.ConfigRereadCountdown(), 20);
  for (int tick = 0; tick < 15; ++tick) wizard.RefreshWizard();
  EXPECT_EQ(main.configurationReads, 1);
  wizard.RefreshWizard();  // the 16th
  EXPECT_EQ(main.configurationReads, 2);

  for (int tick = 0; tick < 3; ++tick) wizard.RefreshWizard();
  // Three ticks after the second read the countdown stands at 17.
  EXPECT_EQ(wizard.ConfigRereadCountdown(), 17);
  SetStep(0);
  // Once the step reports none running, every tick reads while the countdown lasts: ten ticks, ten
  // reads, 17 down to 7.
  for (int tick = 0; tick < 10; ++tick) wizard.RefreshWizard();
  EXPECT_EQ(main.configurationReads, 12);
  EXPECT_EQ(wizard.ConfigRereadCountdown(), 7);

  // Hidden, the countdown waits; shown again, it goes on.
  ASSERT_TRUE(CloseAccepted());
  wizard.show();
  wizard.FormActivate();
  EXPECT_EQ(wizard.ConfigRereadCountdown(), 7);
  // Seven ticks read and bring the countdown to 0, and the last three read nothing: 12 + 7 = 19.
  for (int tick = 0; tick < 10; ++tick) wizard.RefreshWizard();
  EXPECT_EQ(main.configurationReads, 19);
  EXPECT_EQ(wizard.ConfigRereadCountdown(), 0);
}

TEST_F(WizardTest, ATickInsideItsOwnRereadCountsDownButStartsNoSecondRead) {
  Open();
  SetStep(10);
  // The hook runs inside the one read this outer tick starts.
  main.duringConfigurationRead = [&] {
    // The link's waits let the window's timer tick, long enough for a nested tick to come to its own
    // re-read; the main timer meanwhile reports step 11.
    SetStep(11);
    for (int tick = 0; tick < 16; ++tick) wizard.RefreshWizard();
    EXPECT_EQ(Text(), Message(4620));
  };
  wizard.RefreshWizard();
  // The nested ticks started no read of their own, and the countdown is still the 20 set by the
  // outer read.
  EXPECT_EQ(main.configurationReads, 1);
  EXPECT_EQ(wizard.ConfigRereadCountdown(), 20);
  EXPECT_EQ(Text(), Message(4620));  // the step as read after the re-read
}

// The ECU ends the calibration while a window reads the configuration again: the window keeps the
// last instruction, then shows the outcome, also while the reads after the end go on. Never "not in
// progress", in either window.
TEST_F(WizardTest, TheEndOfACalibrationIsNeverShownAsNoneInProgress) {
  TFDiagnosisAutoCalib monitor;
  monitor.show();
  monitor.FormActivate();
  Open();
  // Both windows go through the same steps by these two lambdas, one for a refresh and one for its
  // shown text.
  const struct {
    const char* window;
    std::function<void()> tick;
    std::function<QString()> text;
  } windows[] = {
      {"wizard", [&] { wizard.RefreshWizard(); }, [&] { return Text(); }},
      {"monitor", [&] { monitor.RefreshMonitor(); }, [&] { return monitor.GEAssistStatus->text(); }}};
  const QString notInProgress = Message(4608);
  for (const auto& window : windows) {
    SCOPED_TRACE(window.window);
    SetStep(19);
    SetOutcome(2);
    link.vid[kVidCalibrationProgress] = 31;
    window.tick();  // the first running tick reads at once
    ASSERT_EQ(window.text(), Message(4627));
    std::vector<QString> seen;
    // Records the text each read starts from, so a blank or none-running moment inside a read is
    // caught too.
    main.duringConfigurationRead = [&] {
      seen.push_back(window.text());
      SetStep(0);  // the main timer, inside the read's waits, renews the status word: done
      SetOutcome(0);
    };
    const int readsBefore = main.configurationReads;
    // Up to 60 ticks, stopping once three more reads have run.
    for (int tick = 0; tick < 60 && main.configurationReads < readsBefore + 3; ++tick) {
      window.tick();
      seen.push_back(window.text());
    }
    main.duringConfigurationRead = nullptr;
    ASSERT_GE(main.configurationReads, readsBefore + 3);
    EXPECT_EQ(std::ranges::count(seen, notInProgress), 0);
    EXPECT_EQ(seen.back(), Message(4544));
    EXPECT_EQ(seen.front(), Message(4627));
  }
  EXPECT_EQ(wizard.SGAutoProgress->value(), 100);
}

// Whether `box` shows its text whole: word-wrapped inside a label, on its one line in an edit box. The
// font is the one the text is drawn in; it is never below `smallestPixels`.
testing::AssertionResult ShowsWhole(const QWidget* box, int smallestPixels) {
  // A box that is not a label is taken to be a line edit.
  const auto* label = qobject_cast<const QLabel*>(box);
  const auto* edit = qobject_cast<const QLineEdit*>(box);
  const QString text = label ? label->text() : edit->text();
  // A FittedCaption may draw in a smaller font than its own, so that font is the one measured.
  const auto* fitted = dynamic_cast<const FittedCaption*>(box);
  const QFont font = fitted ? fitted->FittedFont() : box->font();
  const QRect room = box->contentsRect();
  // Labels are measured word-wrapped inside their contents rect with their own alignment; an edit
  // is one line as wide as its text and as high as the room, so only its width can fail.
  const QRect needed =
      label ? QFontMetrics(font).boundingRect(room, int(label->alignment()) | Qt::TextWordWrap, text)
            : QRect(room.topLeft(), QSize(QFontMetrics(font).horizontalAdvance(text), room.height()));
  const int pixels = QFontInfo(font).pixelSize();
  if (room.contains(needed) && pixels >= smallestPixels) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "\"" << text.toStdString() << "\" needs " << needed.width() << "x"
                                     << needed.height() << " at " << pixels << " px, has " << room.width()
                                     << "x" << room.height();
}

// Every instruction and every outcome, in each shipped language, reads whole in the wizard's banner
// and in the monitor's status, in the windows' own fonts or ones a little smaller.
TEST_F(WizardTest, EveryInstructionAndOutcomeShowsWholeInBothWindows) {
  TFDiagnosisAutoCalib monitor;
  monitor.show();
  monitor.FormActivate();
  Open();
  // Translations start from nothing and load from the locale catalogues under the program folder.
  plat::ResetTranslations();
  plat::SetLocaleFolder(QStringLiteral(MERVANE_PROGRAM_FOLDER) + "/locale");
  plat::InstallMessageTranslator();
  struct Shown {
    int step;
    int outcome;
  };
  std::vector<Shown> shown;
  // Steps 10 to 23 with outcome 0, then outcomes 0 to 14 at step 0: 29 states per language.
  for (int step = 10; step <= 23; ++step) shown.push_back({step, 0});
  for (int code = 0; code <= 14; ++code) shown.push_back({0, code});
  for (const char* language : {"en", "es"}) {
    plat::UseLanguage(language);
    for (const Shown& s : shown) {
      SCOPED_TRACE(testing::Message() << language << ", step " << s.step << ", outcome " << s.outcome);
      SetStep(s.step);
      SetOutcome(s.outcome);
      wizard.RefreshWizard();
      monitor.RefreshMonitor();
      // A non-empty monitor text proves the state produced something to measure.
      ASSERT_FALSE(monitor.GEAssistStatus->text().isEmpty());
      EXPECT_TRUE(ShowsWhole(wizard.LTextStatus, 15)) << "wizard";
      EXPECT_TRUE(ShowsWhole(monitor.GEAssistStatus, 9)) << "monitor";
    }
  }
  // Reset so later cases see the untranslated texts again.
  plat::ResetTranslations();
}

TEST_F(WizardTest, StartButtonsClearTheLogsThenStartAtLeast100MsLater) {
  using std::chrono::milliseconds;
  wizard.SBStartWizardClick();
  wizard.SBStartMAPClick();
  wizard.SBEndWizardClick();
  // Start wizard and start MAP each send two frames and the end button one, five in all.
  ASSERT_EQ(link.sent.size(), 5u);
  const EcuCommandFrame expected[] = {{0x0F, 0x00, 0xFF, 0xFF, 0x14, 0, 0, 0},
                                      {0x10, 0x96, 0x03, 0x32, 0x00, 0x02, 0, 0},
                                      {0x0F, 0x00, 0xFF, 0xFF, 0x14, 0, 0, 0},
                                      {0x12, 0x96, 0x0A, 0, 0, 0, 0, 0},
                                      {0x11, 0, 0, 0, 0, 0, 0, 0}};
  // Frames 0 and 2 are the same log-clearing frame, each followed by its start frame.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(link.sent[i].second, expected[i]) << i;
  // Each start frame must leave at least 100 ms after its clear.
  EXPECT_GE(link.sentAt[1] - link.sentAt[0], milliseconds(100));
  EXPECT_GE(link.sentAt[3] - link.sentAt[2], milliseconds(100));
}

TEST_F(WizardTest, PictureLoadingEndsAtTheFirstFileThatCannotBeLoaded) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("custom")));
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  // Every picture but ATA is saved, in the custom folder under the program folder given below.
  for (const char* name : {"ATV", "ATR", "ATROff", "ACV", "ACA", "ACR", "ACROff"})
    ASSERT_TRUE(picture.save(folder.path() + QStringLiteral("/custom/") + QLatin1String(name) +
                             QStringLiteral(".png")));
  main.appDir = folder.path().toStdString() + "/";
  // Loading stops at the missing file: the red banner, loaded before it, is set, and the other
  // banners and the range lights stay empty.
  wizard.LoadImages();
  EXPECT_FALSE(wizard.banner[2]->pixmap().isNull());  // red, loaded first
  for (const std::size_t later : {0, 1, 3}) EXPECT_TRUE(wizard.banner[later]->pixmap().isNull()) << later;
  for (QObject* light : wizard.findChildren<ImageControl*>(QRegularExpression(QStringLiteral("Range"))))
    EXPECT_TRUE(static_cast<ImageControl*>(light)->pixmap().isNull()) << light->objectName().toStdString();

  ASSERT_TRUE(picture.save(folder.path() + QStringLiteral("/custom/ATA.png")));
  // With ATA present, a wizard built afterwards holds a picture in every image control, so
  // construction loads them from appDir.
  TFAutocalibracion complete;
  for (ImageControl* image : complete.findChildren<ImageControl*>())
    EXPECT_FALSE(image->pixmap().isNull()) << image->objectName().toStdString();
}

}  // namespace
