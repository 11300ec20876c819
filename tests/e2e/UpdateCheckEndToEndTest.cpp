// The program update check in the whole program: started by the main window, followed and restarted
// by the update dialog, against an HTTPS server on this machine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/StartupValues.h"
#include "e2e/ProgramRig.h"
#include "platform/MessageText.h"
#include "platform/qt/IniSettingsStore.h"
#include "sim/BootImage.h"
#include "sim/PackageMaker.h"
#include "support/HttpsTestServer.h"
#include "support/UpdateTestSupport.h"
#include "support/UpgradeFiles.h"
#include "upgrade/DownloadFolder.h"
#include "upgrade/InstallerStart.h"
#include "upgrade/TFInternetUpgrade.h"
#include "upgrade/TFUpgrade.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRetryMs = 500;

QString Message(plat::MessageId id) {
  return QString::fromStdString(LoadMessageText(id));
}

unsigned Mode(const fs::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

class UpdateCheckEndToEndTest : public ProgramRig {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Running());
    fs::remove_all(DefaultDownloadFolder());  // nothing cached from an earlier test in this process
    server.Put(installerPath, installer);
  }
  // The information file offers `version` of the installer at `path` on the server.
  void Offer(const std::string& version, const std::string& path = installerPath) {
    server.Put("/files/info.txt", InfoFile(version, server.Url(path), installer));
  }
  // The configured address is the options' own; the test only adds its server's authority, a short
  // retry delay and a built-in address on its server.
  void Start() override {
    auto options = plat::MakeUserSettingsStore(kOptionsOrganisation, kOptionsApplication, kOptionsGroup);
    options->Open();
    options->WriteValues({{"InsUrl", server.Url("/files/info.txt")}});
    window = std::make_unique<TFMain>(nullptr, std::make_unique<sim::SimBackend>(device), ProgramTable(),
                                      [this](UpdateCheckSettings& settings) {
                                        settings.builtInUrl = server.Url("/files/none.txt");
                                        settings.authorityFile = server.AuthorityFile();
                                        settings.retryDelayMs = kRetryMs;
                                      });
  }
  TInternetDownload& Check() { return *window->Upgrades().InternetDownload; }
  bool Reaches(int state, int result) {
    return WaitUntil(
        [&] {
          const UpdateStatus status = Check().GetStatus();
          return status.state == state && status.result == result;
        },
        60s);
  }
  struct Box {
    QString title;
    QString text;
  };
  // Answers the message boxes that open from now on with `answers`, in order, and records them.
  void AnswerBoxes(std::vector<Box>& boxes, std::vector<QMessageBox::StandardButton> answers) {
    auto* poll = new QTimer(window.get());
    QObject::connect(poll, &QTimer::timeout, poll, [&boxes, answers] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || boxes.size() >= answers.size()) return;
      boxes.push_back({box->windowTitle(), box->text()});
      box->button(answers[boxes.size() - 1])->click();
    });
    poll->start(20);
  }
  TFInternetUpgrade* Dialog() const {
    return qobject_cast<TFInternetUpgrade*>(window->Window("FInternetUpgrade"));
  }
  // Shows the update dialog and waits until its activation has run and its poll has the check's answer.
  bool ShowUntilAnswered(TFInternetUpgrade* dialog) {
    dialog->show();
    WaitUntil([&] { return !dialog->SBAceptar->isEnabled(); }, 30s);
    return WaitUntil([&] { return dialog->SBAceptar->isEnabled(); }, 60s);
  }
  fs::path Installed() const { return DefaultDownloadFolder() / "setup-1.6.59.bin"; }

  HttpsTestServer server;
  static inline const std::string installerPath = "/files/setup-1.6.59.bin";
  const std::string installer = std::string(64 * 1024, 'i') + "end";
};

TEST(UpdateCheckAddresses, AMainWindowMadeInATestAsksOnlyThisMachine) {
  plat::QtEventLoop loop;
  sim::SimInterface device;
  TFMain window(nullptr, std::make_unique<sim::SimBackend>(device));
  ASSERT_TRUE(window.Upgrades().InternetDownload);
  const UpdateCheckSettings& settings = window.Upgrades().InternetDownload->Settings();
  EXPECT_EQ(settings.configuredUrl.rfind("https://127.0.0.1:", 0), 0u) << settings.configuredUrl;
  EXPECT_EQ(settings.builtInUrl.rfind("https://127.0.0.1:", 0), 0u) << settings.builtInUrl;
  EXPECT_TRUE(settings.authorityFile.empty());
  EXPECT_EQ(settings.downloadFolder, fs::path(std::getenv("XDG_CACHE_HOME")) / "mervane" / "updates");
  EXPECT_EQ(settings.ownVersion, AppVersion.toStdString());
}

TEST_F(UpdateCheckEndToEndTest, ANewerVersionIsDownloadedAtStartAndStartedAfterExitOnlyWhileItVerifies) {
  Offer("1.6.59.0");
  Start();
  window->Session.MarkSaved();
  std::vector<Box> boxes;
  AnswerBoxes(boxes, {QMessageBox::Yes});
  ASSERT_TRUE(Reaches(kUpdateDone, kUpdateNoFailure));
  EXPECT_TRUE(Check().UpdateReady());
  EXPECT_EQ(Check().InstallerFile(), Installed().string());
  EXPECT_EQ(Check().NewVersionText(), "1.6.59.0");
  EXPECT_EQ(Mode(DefaultDownloadFolder()), 0700u);
  EXPECT_FALSE(fs::exists(PartFileOf(Installed())));
  EXPECT_EQ(server.CountRequests("/files/info.txt"), 1);

  // The next notices tick asks; Yes leaves the installer for after the end and closes the window,
  // which ends the program's loop though a read-out window is still open.
  const QString path = QString::fromStdString(Check().InstallerFile());
  window->show();
  window->ShowWindow("FDiagnosis");
  ASSERT_TRUE(LoopEnds());
  EXPECT_FALSE(window->SessionTimer()->isActive());
  EXPECT_FALSE(window->Window("FDiagnosis")->isVisible());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, window->Languages().WindowTexts[0] + " 1.6.59.0");
  EXPECT_EQ(boxes[0].text, Message(4704));
  EXPECT_EQ(RunAfterExit, path);
  EXPECT_FALSE(window->NoticesTimer()->isActive());
  window.reset();
  std::vector<QString> started;
  const InstallerStarter recorder = [&](const QString& program) {
    started.push_back(program);
    return true;
  };
  EXPECT_TRUE(StartInstallerAfterExit(RunAfterExit, VerifiedInstallerStarter(recorder)));
  EXPECT_EQ(started, std::vector<QString>{path});

  // One byte changed before the start: nothing is started.
  std::fstream file(Installed(), std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(100);
  file.put('X');
  file.close();
  started.clear();
  StartInstallerAfterExit(path, VerifiedInstallerStarter(recorder));
  EXPECT_TRUE(started.empty());
}

TEST_F(UpdateCheckEndToEndTest, NoAfterARefusedCloseForgetsTheInstallerAndTheNoticesGoOn) {
  Offer("1.6.59.0");
  Start();
  window->Session.MarkUnsaved();
  std::vector<Box> boxes;
  // Yes to the update, Cancel to the save prompt that follows, then No to the update asked again.
  AnswerBoxes(boxes, {QMessageBox::Yes, QMessageBox::Cancel, QMessageBox::No});
  ASSERT_TRUE(Reaches(kUpdateDone, kUpdateNoFailure));
  ASSERT_TRUE(WaitUntil([&] { return boxes.size() == 3 && !QApplication::activeModalWidget(); }));
  EXPECT_EQ(boxes[1].text, Message(1032));
  EXPECT_EQ(boxes[2].text, Message(4704));
  EXPECT_TRUE(window->SessionTimer()->isActive());  // still running
  EXPECT_TRUE(RunAfterExit.isEmpty());
  EXPECT_FALSE(Check().UpdateReady());
  EXPECT_TRUE(window->NoticesTimer()->isActive());
  PumpFor(2500ms);  // more than two notices ticks
  EXPECT_EQ(boxes.size(), 3u);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(UpdateCheckEndToEndTest,
       CheckForUpdatesShowsTheOwnVersionWhenNothingIsNewerAndTheCheckAsksAgainLater) {
  Offer("1.6.58.9");
  Start();
  ASSERT_TRUE(Reaches(kUpdateWaiting, kUpdateNoFailure));
  bool timersStopped = false;
  QString shown;
  bool okEnabled = false;
  bool cancelEnabled = true;
  int asked = 0;
  UpdateStatus afterCancel{};
  QTimer::singleShot(0, [&] {
    TFInternetUpgrade* dialog = Dialog();
    timersStopped = !window->SessionTimer()->isActive() && !window->NoticesTimer()->isActive();
    // The activation disables both buttons; the poll enables Ok once the check has its answer.
    WaitUntil([&] { return dialog->isVisible() && !dialog->SBAceptar->isEnabled(); }, 30s);
    WaitUntil([&] { return dialog->SBAceptar->isEnabled(); }, 30s);
    shown = dialog->LState->text();
    okEnabled = dialog->SBAceptar->isEnabled();
    cancelEnabled = dialog->SBCancelar->isEnabled();
    // The check retries on its own after its delay, whether or not the dialog is open.
    asked = server.CountRequests("/files/info.txt");
    WaitUntil([&] { return server.CountRequests("/files/info.txt") > asked; }, 30s);
    asked = server.CountRequests("/files/info.txt") - asked;
    EXPECT_TRUE(Reaches(kUpdateWaiting, kUpdateNoFailure));
    Check().Cancel();  // ignored while waiting
    Check().WaitIdle(plat::Ms(5000));
    afterCancel = Check().GetStatus();
    dialog->SBAceptar->click();
    if (dialog->isVisible()) dialog->reject();  // never leave the test hanging in the dialog
  });
  window->Upgrades().CheckforUpgrades1Click();
  EXPECT_TRUE(timersStopped);
  EXPECT_EQ(shown, Message(4707) + "1.6.58.0");
  EXPECT_TRUE(shown.endsWith(AppVersion));
  EXPECT_TRUE(okEnabled);
  EXPECT_FALSE(cancelEnabled);
  EXPECT_GE(asked, 1);
  EXPECT_EQ(afterCancel.state, kUpdateWaiting);
  EXPECT_EQ(afterCancel.result, kUpdateNoFailure);
  EXPECT_TRUE(window->SessionTimer()->isActive());
  EXPECT_TRUE(window->NoticesTimer()->isActive());
}

TEST_F(UpdateCheckEndToEndTest, CancelDuringASlowDownloadClosesTheDialogAndEndsTheCheckWithoutRetry) {
  Offer("1.6.58.0");  // nothing newer at start
  Start();
  ASSERT_TRUE(Reaches(kUpdateWaiting, kUpdateNoFailure));
  Offer("1.6.59.0", "/slow" + installerPath);
  TFInternetUpgrade* dialog = Dialog();
  dialog->show();
  // Part-way, so that the picture shows the gauge moving.
  ASSERT_TRUE(WaitUntil([&] {
    return Check().GetStatus().state == kUpdateDownloading && dialog->GProgress->value() >= 20;
  })) << Check().GetStatus().state
      << " " << Check().GetStatus().result << " " << Check().GetStatus().percent << " "
      << dialog->GProgress->value() << " " << dialog->LState->text().toStdString();
  EXPECT_EQ(dialog->LState->text(), Message(4706));
  EXPECT_TRUE(dialog->SBCancelar->isEnabled());
  Picture(dialog, "update-dialog-downloading.png");

  dialog->SBCancelar->click();
  EXPECT_FALSE(dialog->isVisible());
  ASSERT_TRUE(Reaches(kUpdateDone, kUpdateCancelled));
  EXPECT_EQ(Check().CountdownTicks(), 0);
  EXPECT_FALSE(Check().UpdateReady());
  const int asked = server.CountRequests("/files/info.txt");
  PumpFor(std::chrono::milliseconds(3 * kRetryMs));
  EXPECT_EQ(server.CountRequests("/files/info.txt"), asked);
  EXPECT_FALSE(fs::exists(Installed()));
  EXPECT_FALSE(fs::exists(PartFileOf(Installed())));
}

TEST_F(UpdateCheckEndToEndTest, ACachedInstallerIsOnlyOfferedAfterTheUserAsksAndABadOneIsReplaced) {
  Offer("1.6.59.0");
  ASSERT_TRUE(PreparePrivateFolder(DefaultDownloadFolder()));
  std::ofstream(Installed(), std::ios::binary) << installer;
  Start();
  window->NoticesTimer()->stop();  // the dialog alone; the prompt has its own tests
  ASSERT_TRUE(Reaches(kUpdateDone, kUpdateNoFailure));
  EXPECT_FALSE(Check().UpdateReady());
  EXPECT_EQ(server.CountRequests(installerPath), 0);

  TFInternetUpgrade* dialog = Dialog();
  ASSERT_TRUE(ShowUntilAnswered(dialog));
  EXPECT_EQ(dialog->LState->text(), Message(4709));
  EXPECT_EQ(dialog->GProgress->value(), 100);
  Picture(dialog, "update-dialog-complete.png");
  EXPECT_TRUE(Check().UpdateReady());
  EXPECT_EQ(server.CountRequests(installerPath), 1);
  dialog->SBAceptar->click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(Check().UpdateReady());  // Ok leaves a finished download alone

  // A planted copy fails its check at the next start of the check: deleted, then downloaded anew.
  window->Session.MarkSaved();
  window->close();
  window.reset();
  std::ofstream(Installed(), std::ios::binary) << "planted";
  Start();
  window->NoticesTimer()->stop();
  ASSERT_TRUE(Reaches(kUpdateWaiting, kUpdateCachedFailed));
  EXPECT_FALSE(fs::exists(Installed()));
  ASSERT_TRUE(Reaches(kUpdateDone, kUpdateNoFailure));
  EXPECT_TRUE(Check().UpdateReady());
  EXPECT_EQ(server.CountRequests(installerPath), 2);
}

// A file where the private download folder should be: the check fails to write the installer, and
// the dialog says so with that result rather than "no new version".
TEST_F(UpdateCheckEndToEndTest, AnUnusableDownloadFolderIsShownAsAFailureToWrite) {
  fs::create_directories(DefaultDownloadFolder().parent_path());
  std::ofstream(DefaultDownloadFolder()) << "not a folder";
  Offer("1.6.59.0");
  Start();
  ASSERT_TRUE(Reaches(kUpdateWaiting, kUpdateFileFailed));
  TFInternetUpgrade* dialog = Dialog();
  ASSERT_TRUE(ShowUntilAnswered(dialog));
  EXPECT_EQ(dialog->LState->text(), Message(4708) + " ( 4 ) ");
  dialog->SBAceptar->click();
  fs::remove(DefaultDownloadFolder());
}

// While a firmware upgrade job runs, here the interface's with its dialog open and the notices going
// on, a downloaded program version is not offered: Yes would end the program in the middle of the
// upgrade. It is offered once the job has ended.
TEST_F(UpdateCheckEndToEndTest, NoProgramUpdateIsOfferedWhileAFirmwareUpgradeRuns) {
  constexpr int kInterfacePlatform = 0x11;
  TempFolder firmware;
  const sim::PackageSection image = sim::MakeSection(kInterfacePlatform, sim::SampleImageData);
  firmware.Write("trellik.upd", sim::PackageText({image}));
  firmware.Write("VARNEL_CONNECT_PANEL.txt", sim::DescriptorText("2.1", "trellik.upd"));
  {
    auto store = plat::MakeUserSettingsStore(kOptionsOrganisation, kOptionsApplication, kOptionsGroup);
    TOpcionesAvanzadas options(*store, firmware.Path());
    ASSERT_EQ(options.SetPathFirmware(firmware.Path()), 0);
  }
  auto latencies = device.latencies();
  latencies.reenumerate = plat::Ms(500);
  device.setLatencies(latencies);
  Offer("1.6.58.0");  // nothing newer until the upgrade runs
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  ASSERT_TRUE(Reaches(kUpdateWaiting, kUpdateNoFailure));
  QAction* entry = window->Entry("SM_UPDATE_TRELLIK");
  ASSERT_TRUE(WaitUntil([&] { return entry->isEnabled() && entry->text() == "TRELLIK  V-2.01"; }));

  bool readyWhileRunning = false;
  bool offeredWhileRunning = false;
  bool asked = false;
  bool upgradeEnded = false;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<TFUpgrade*>(window->Window("FUpgrade"));
    const bool running = window->Upgrades().InterfaceUpgrader->Running() || (dialog && dialog->Busy());
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      offeredWhileRunning = offeredWhileRunning || running;
      asked = true;
      box->button(QMessageBox::No)->click();
      return;
    }
    if (running && !asked && Check().GetStatus().state == kUpdateWaiting && !readyWhileRunning) {
      Offer("1.6.59.0");
      Check().Proceed();
    }
    readyWhileRunning = readyWhileRunning || (running && Check().UpdateReady());
    if (modal == dialog && dialog && !dialog->Busy() && dialog->SBAceptar->isEnabled()) {
      upgradeEnded = true;
      dialog->SBAceptar->click();
    }
  });
  watch.start();
  entry->trigger();  // modal until the watch clicks Ok
  EXPECT_TRUE(upgradeEnded);
  EXPECT_TRUE(readyWhileRunning) << "the upgrade ended before the download was ready";
  EXPECT_FALSE(offeredWhileRunning);
  EXPECT_TRUE(WaitUntil([&] { return asked; }));
  EXPECT_EQ(Check().GetStatus().state, kUpdateDone);
}

}  // namespace
