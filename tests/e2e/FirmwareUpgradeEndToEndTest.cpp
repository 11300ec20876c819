// A firmware upgrade of the ECU from the main window's upgrade entry, against the simulated device in
// real time: the descriptor and package in the firmware folder, the entry's caption, the dialog
// following the upgrader's job, and the ECU back on line with the new firmware; a second ECU; a
// package picked by hand when there is no descriptor.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <utility>

#include "app/Dashboard.h"
#include "components/spSkinGEdit.h"
#include "e2e/PageRig.h"
#include "link/LiveWords.h"
#include "platform/MessageText.h"
#include "platform/qt/IniSettingsStore.h"
#include "session/MainTimer.h"
#include "sim/BootImage.h"
#include "sim/PackageMaker.h"
#include "support/FileDialogAnswer.h"
#include "support/UpgradeFiles.h"
#include "upgrade/TFUpgrade.h"
#include "upgrade/UpgradeTexts.h"

namespace {

class FirmwareUpgradeEndToEnd : public PageRig {
 protected:
  void UseFirmwareFolder() {
    auto store = plat::MakeUserSettingsStore(kOptionsOrganisation, kOptionsApplication, kOptionsGroup);
    TOpcionesAvanzadas options(*store, folder.Path());
    ASSERT_EQ(options.SetPathFirmware(folder.Path()), 0);
  }

  // Answers the windows the entry opens, from the warnings to the firmware dialog's end: a message
  // box is noted and taken, the package dialog picks `pickedPackage` (cancelled when empty), and the
  // firmware dialog is noted at its end (pictured as `pictureAtEnd` when given) and closed.
  void TriggerEntry(QAction* entry) {
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        messages.push_back(box->windowTitle().toStdString());
        box->done(QMessageBox::Ok);
      } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        fileDialogs.push_back(files->windowTitle().toStdString());
        testsupport::AnswerFileDialog(*files, pickedPackage);
      } else if (auto* dialog = qobject_cast<TFUpgrade*>(modal)) {
        if (dialog->Busy() || !dialog->SBAceptar->isEnabled()) return;
        statusAtEnd = dialog->LStatus->text().toStdString();
        if (!pictureAtEnd.empty()) {
          const std::string name = std::exchange(pictureAtEnd, {});
          Picture(dialog, name.c_str());
        }
        dialog->SBAceptar->click();
      }
    });
    watch.start();
    entry->trigger();
  }
  std::vector<std::uint32_t> Flash(int channel) {
    std::vector<std::uint32_t> words;
    device.withEcu(channel, [&](sim::SimEcu& e) {
      for (std::uint32_t a = e.flash().firstWordAddress(); a <= e.flash().lastWordAddress(); a += 4)
        words.push_back(e.flash().word(a).value_or(0xFFFFFFFF));
    });
    return words;
  }
  std::vector<std::uint32_t> PackageData() const {
    std::vector<std::uint32_t> words;
    for (std::size_t i = 1; i < section.words.size(); i += 4) words.push_back(section.words[i]);
    return words;
  }

  TempFolder folder;
  sim::PackageSection section = sim::MakeSection(7, sim::SampleImageData);
  std::string pickedPackage;
  std::vector<std::string> messages;     // the titles of the message boxes shown
  std::vector<std::string> fileDialogs;  // the titles of the package dialogs shown
  std::string statusAtEnd;               // the firmware dialog's status when it ended
  std::string pictureAtEnd;              // a picture of the firmware dialog at its end, once
};

constexpr const char* kTwoEcuWarning = "ATENCIÓN: Actualizar con un solo DOLVEX Conectado";
constexpr const char* kFinished = "Programming flash memory finished succesfully";

TEST_F(FirmwareUpgradeEndToEnd, EcuEntryRunsTheAutomaticUpgrade) {
  folder.Write("dolvex_v4_105.upd", sim::PackageText({section}));
  folder.Write("DOLVEX.txt", sim::DescriptorText("3.7A", "dolvex_v4_105.upd"));
  ASSERT_NO_FATAL_FAILURE(UseFirmwareFolder());
  ecu.bootPlatform = 7;
  ASSERT_NO_FATAL_FAILURE(StartOnLine());

  QAction* entry = window->Entry("SM_UPDATE_DOLVEX");
  ASSERT_TRUE(WaitUntil([&] { return entry->isEnabled() && entry->text() == "DOLVEX           V-3.7a"; }))
      << entry->text().toStdString();

  auto* dialog = qobject_cast<TFUpgrade*>(window->Window("FUpgrade"));
  ASSERT_NE(dialog, nullptr);
  QString platform, statusWhileRunning, statusAtEnd;
  int highestGauge = 0;
  bool pictured = false;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!dialog->isVisible()) return;
    highestGauge = std::max(highestGauge, dialog->GProgress->value());
    if (dialog->Busy() && dialog->GProgress->value() >= 40 && !pictured) {
      pictured = true;
      platform = dialog->LPlatform->text();
      statusWhileRunning = dialog->LStatus->text();
      Picture(dialog, "firmware-upgrade-running.png");
    }
    if (!dialog->Busy() && dialog->SBAceptar->isEnabled()) {
      watch.stop();
      statusAtEnd = dialog->LStatus->text();
      Picture(dialog, "firmware-upgrade-finished.png");
      dialog->SBAceptar->click();
    }
  });
  watch.start();
  entry->trigger();  // modal until the watch clicks Ok
  EXPECT_TRUE(pictured);
  EXPECT_EQ(platform, "DOLVEX-4C (HV 6.5x)");
  EXPECT_EQ(statusWhileRunning, "Programning flash memory");
  EXPECT_EQ(statusAtEnd, "Programming flash memory finished succesfully");
  EXPECT_EQ(highestGauge, 100);

  std::vector<std::uint32_t> flash, expected;
  device.withEcu(0, [&](sim::SimEcu& e) {
    for (std::uint32_t a = e.flash().firstWordAddress(); a <= e.flash().lastWordAddress(); a += 4)
      flash.push_back(e.flash().word(a).value_or(0));
  });
  for (std::size_t i = 1; i < section.words.size(); i += 4) expected.push_back(section.words[i]);
  EXPECT_EQ(flash, expected);
  ASSERT_TRUE(WaitUntil([&] { return window->Comm->GetLinkState(0) == 2; }));
  EXPECT_EQ(static_cast<std::uint16_t>(window->Comm->GetVidWord(kVidFirmwareVersion)),
            sim::SampleImageData(0) & 0xFFFF);
}

// An ECU upgrade that fails past the erase leaves the ECU in its boot loader: once the dialog has
// closed, the main window says so and clears the dashboard instead of showing the ECU on line.
TEST_F(FirmwareUpgradeEndToEnd, AFailedEcuUpgradeShowsTheTargetInBootMode) {
  folder.Write("dolvex_v4_105.upd", sim::PackageText({section}));
  folder.Write("DOLVEX.txt", sim::DescriptorText("3.7A", "dolvex_v4_105.upd"));
  ASSERT_NO_FATAL_FAILURE(UseFirmwareFolder());
  ecu.bootPlatform = 7;
  ecu.vid[32] = 2450;
  ecu.garbledBlocks = {.firstBlock = 2, .count = 30};  // the third block is never taken
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  Dashboard* board = window->Board();
  ASSERT_TRUE(WaitUntil([&] { return board->GERPM2->Text() == "2450"; }));
  QAction* entry = window->Entry("SM_UPDATE_DOLVEX");
  ASSERT_TRUE(WaitUntil([&] { return entry->isEnabled(); }));

  TriggerEntry(entry);
  EXPECT_EQ(statusAtEnd, LoadMessageText(4406));  // the boot loader refused the block
  bool inBootLoader = false;
  device.withEcu(0, [&](sim::SimEcu& e) { inBootLoader = e.inBootLoader(); });
  EXPECT_TRUE(inBootLoader);
  EXPECT_TRUE(WaitUntil([&] {
    return window->StatusPanelText(StatusPanel::StatusComm) == LoadMessageText(4387);
  })) << window->StatusPanelText(StatusPanel::StatusComm);
  EXPECT_EQ(board->GERPM2->Text(), "");
  EXPECT_EQ(window->StatusPanelText(StatusPanel::DolvexVersion), "N.F.");
  Picture("main-window-ecu-in-boot-mode.png");
}

// The upgrader goes on to a second ECU on channel 1 from its firmware 0x185; before the upgrade the
// entry warns that channel 1 is in use.
class SecondEcuEndToEnd : public FirmwareUpgradeEndToEnd {
 protected:
  void UpgradeWithSecondEcuAt(std::uint16_t firmware) {
    folder.Write("dolvex_v4_105.upd", sim::PackageText({section}));
    folder.Write("DOLVEX.txt", sim::DescriptorText("3.7A", "dolvex_v4_105.upd"));
    ASSERT_NO_FATAL_FAILURE(UseFirmwareFolder());
    ecu.bootPlatform = 7;
    sim::SimEcu second = ecu;
    second.setFirmwareVersion(firmware);
    device.attachEcu(1, second);
    ASSERT_NO_FATAL_FAILURE(StartOnLine());
    ASSERT_TRUE(WaitUntil([&] { return window->Comm->GetLinkState(1) == 2; }));
    QAction* entry = window->Entry("SM_UPDATE_DOLVEX");
    ASSERT_TRUE(WaitUntil([&] { return entry->isEnabled() && entry->text() == "DOLVEX           V-3.7a"; }));
    TriggerEntry(entry);
    EXPECT_EQ(messages, std::vector<std::string>{kTwoEcuWarning});
    EXPECT_EQ(statusAtEnd, kFinished);
    EXPECT_EQ(Flash(0), PackageData());
  }
};

TEST_F(SecondEcuEndToEnd, At0x185BothAreProgrammed) {
  ASSERT_NO_FATAL_FAILURE(UpgradeWithSecondEcuAt(0x185));
  EXPECT_EQ(Flash(1), PackageData());
}

TEST_F(SecondEcuEndToEnd, At0x184OnlyTheFirst) {
  ASSERT_NO_FATAL_FAILURE(UpgradeWithSecondEcuAt(0x184));
  EXPECT_EQ(device.count(usb::kRequestBlockWriteChannel1), 0);
  EXPECT_NE(Flash(1), PackageData());
}

// Without a descriptor the entry asks for a package; the picked one is programmed by the dialog's
// own path and its folder becomes the firmware folder. A cancelled pick changes nothing.
TEST_F(FirmwareUpgradeEndToEnd, EcuEntryWithoutDescriptorProgramsAPickedPackage) {
  TempFolder picked;
  ASSERT_NO_FATAL_FAILURE(UseFirmwareFolder());
  ecu.bootPlatform = 7;
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  QAction* entry = window->Entry("SM_UPDATE_DOLVEX");
  ASSERT_TRUE(WaitUntil([&] { return entry->isEnabled(); }));
  ASSERT_EQ(entry->text(), "DOLVEX");

  TriggerEntry(entry);  // cancelled
  EXPECT_EQ(fileDialogs, std::vector<std::string>{"Open Firmware Upgrade File"});
  EXPECT_TRUE(messages.empty()) << "no ECU on channel 1: no warning";
  EXPECT_TRUE(window->SessionTimer()->isActive());
  EXPECT_TRUE(window->NoticesTimer()->isActive());
  EXPECT_EQ(window->Options.PathFirmware(), folder.Path());
  EXPECT_EQ(device.count(usb::kRequestBlockWriteChannel0), 0);

  pickedPackage = picked.Write("by-hand.upd", sim::PackageText({section}));
  TriggerEntry(entry);
  EXPECT_EQ(fileDialogs.size(), 2u);
  EXPECT_EQ(statusAtEnd, kFinished);
  EXPECT_EQ(Flash(0), PackageData());
  EXPECT_EQ(window->Options.PathFirmware(), picked.Path());
  EXPECT_TRUE(window->SessionTimer()->isActive());
  EXPECT_TRUE(window->NoticesTimer()->isActive());
}

// The interface entry upgrades the interface itself: it leaves the bus for its boot loader, takes
// the image and comes back with the image's version, the entry keeping its caption throughout.
TEST_F(FirmwareUpgradeEndToEnd, InterfaceEntryUpgradesTheInterface) {
  constexpr int kInterfacePlatform = 0x11;
  auto latencies = device.latencies();
  latencies.reenumerate = plat::Ms(500);
  device.setLatencies(latencies);
  const sim::PackageSection image = sim::MakeSection(kInterfacePlatform, sim::SampleImageData);
  folder.Write("trellik.upd", sim::PackageText({image}));
  folder.Write("VARNEL_CONNECT_PANEL.txt", sim::DescriptorText("2.1", "trellik.upd"));
  ASSERT_NO_FATAL_FAILURE(UseFirmwareFolder());
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  QAction* entry = window->Entry("SM_UPDATE_TRELLIK");
  ASSERT_TRUE(WaitUntil([&] { return entry->isEnabled() && entry->text() == "TRELLIK  V-2.01"; }))
      << entry->text().toStdString();

  std::vector<std::string> captions;
  QObject::connect(entry, &QAction::changed, [&] {
    if (entry->text() != "TRELLIK  V-2.01") captions.push_back(entry->text().toStdString());
  });
  TriggerEntry(entry);
  EXPECT_EQ(statusAtEnd, kFinished);
  EXPECT_EQ(device.count(usb::kRequestEnterInterfaceBoot), 1);
  EXPECT_EQ(device.count(usb::kRequestLeaveInterfaceBoot), 1);
  std::vector<std::uint32_t> flash, expected;
  const sim::SimFlash programmed = device.interfaceFlash();
  for (std::uint32_t a = programmed.firstWordAddress(); a <= programmed.lastWordAddress(); a += 4)
    flash.push_back(programmed.word(a).value_or(0xFFFFFFFF));
  for (std::size_t i = 1; i < image.words.size(); i += 4) expected.push_back(image.words[i]);
  EXPECT_EQ(flash, expected);
  EXPECT_TRUE(WaitUntil([&] { return window->Comm->GetInterfaceVersion() == sim::SampleImageData(0); }));
  EXPECT_TRUE(WaitUntil([&] { return window->Comm->GetLinkState(0) == 2; }));
  // The status bar shows the version the interface runs now.
  const std::string newVersion = InterfaceVersionText(sim::SampleImageData(0));
  EXPECT_TRUE(WaitUntil([&] { return window->StatusPanelText(StatusPanel::TrellikVersion) == newVersion; }))
      << window->StatusPanelText(StatusPanel::TrellikVersion) << " instead of " << newVersion;
  EXPECT_EQ(window->StatusPanelText(StatusPanel::StatusComm), "On Line");
  EXPECT_TRUE(captions.empty()) << captions.front();
  EXPECT_TRUE(entry->isEnabled());
}

// An ECU upgrade that stops before the erase changed nothing: the ECU that the job brought into its
// boot loader runs its application again and comes back on line, and the dialog says why it stopped,
// in the language in use.
TEST_F(FirmwareUpgradeEndToEnd, AnEcuUpgradeThatStopsBeforeTheEraseSaysWhyAndLeavesTheEcuRunning) {
  AppDir = QStringLiteral(MERVANE_PROGRAM_FOLDER) + "/";
  UseCataloguesInEnglish();
  folder.Write("dolvex_v4_105.upd", sim::PackageText({section}));  // platform 7 only
  folder.Write("DOLVEX.txt", sim::DescriptorText("3.7A", "dolvex_v4_105.upd"));
  ASSERT_NO_FATAL_FAILURE(UseFirmwareFolder());
  ecu.bootPlatform = 8;
  ecu.vid[32] = 2450;
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  QAction* entry = window->Entry("SM_UPDATE_DOLVEX");
  const struct {
    const char* language;
    const char* name;
    plat::MessageId text;
    const char* english;
  } cases[] = {
      {"en", "no-firmware", 4399, "Error: The upgrade file has no firmware for this ECU"},
      {"en", "not-identified", 4402, "Error: The ECU's boot loader was not identified"},
      {"es", "no-firmware", 4399, nullptr},
      {"es", "not-identified", 4402, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.name);
    if (std::string(c.language) == "es") {
      ASSERT_TRUE(ChooseLanguage("es"));
    }
    Ecu(0, [&](sim::SimEcu& e) {
      e.bootLoader.faults.signature = std::string(c.name) == "not-identified"
                                          ? sim::BootFaults::Signature::Unknown
                                          : sim::BootFaults::Signature::Own;
    });
    ASSERT_TRUE(WaitUntil([&] { return entry->isEnabled() && window->Session.IsConnected(); }));
    pictureAtEnd = std::string("firmware-upgrade-") + c.name + "-" + c.language + ".png";
    TriggerEntry(entry);
    EXPECT_EQ(statusAtEnd, LoadMessageText(c.text));
    if (c.english) {
      EXPECT_EQ(statusAtEnd, c.english);
    }
    bool inBootLoader = true, erased = true;
    device.withEcu(0, [&](sim::SimEcu& e) {
      inBootLoader = e.inBootLoader();
      erased = e.flash().everErased();
    });
    EXPECT_FALSE(inBootLoader);
    EXPECT_FALSE(erased);
    EXPECT_TRUE(WaitUntil([&] {
      return window->Session.IsConnected() && window->Board()->GERPM2->Text() == "2450";
    })) << window->StatusPanelText(StatusPanel::StatusComm);
  }
  plat::ResetTranslations();
}

// The entries' captions follow the firmware folder when the menu opens: a descriptor put there
// while the program runs, a new version of it, and none.
TEST_F(FirmwareUpgradeEndToEnd, EntryCaptionsFollowTheFolderWhenTheMenuOpens) {
  ASSERT_NO_FATAL_FAILURE(UseFirmwareFolder());
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  QAction* ecuEntry = window->Entry("SM_UPDATE_DOLVEX");
  QAction* interfaceEntry = window->Entry("SM_UPDATE_TRELLIK");
  ASSERT_TRUE(WaitUntil([&] { return ecuEntry->isEnabled() && interfaceEntry->isEnabled(); }));
  ASSERT_EQ(ecuEntry->text(), "DOLVEX");
  ASSERT_EQ(interfaceEntry->text(), "TRELLIK");
  folder.Write("dolvex_v4_105.upd", sim::PackageText({section}));
  folder.Write("trellik.upd", sim::PackageText({sim::MakeSection(0x11, sim::SampleImageData)}));
  const struct {
    const char* ecuVersion;  // none: no descriptor
    const char* interfaceVersion;
    const char* ecuCaption;
    const char* interfaceCaption;
  } steps[] = {
      {"3.7A", "2.1", "DOLVEX           V-3.7a", "TRELLIK  V-2.01"},
      {"3.8", "2.2", "DOLVEX           V-3.08", "TRELLIK  V-2.02"},
      {nullptr, nullptr, "DOLVEX", "TRELLIK"},
  };
  QMenu* menu = window->Menu("SMFirmwareUpgrade");
  for (const auto& step : steps) {
    SCOPED_TRACE(step.ecuCaption);
    if (step.ecuVersion) {
      folder.Write("DOLVEX.txt", sim::DescriptorText(step.ecuVersion, "dolvex_v4_105.upd"));
      folder.Write("VARNEL_CONNECT_PANEL.txt", sim::DescriptorText(step.interfaceVersion, "trellik.upd"));
    } else {
      std::filesystem::remove(folder.File("DOLVEX.txt"));
      std::filesystem::remove(folder.File("VARNEL_CONNECT_PANEL.txt"));
    }
    menu->popup(QPoint(0, 0));
    EXPECT_TRUE(WaitUntil([&] {
      return ecuEntry->text() == step.ecuCaption && interfaceEntry->text() == step.interfaceCaption;
    })) << ecuEntry->text().toStdString()
        << ", " << interfaceEntry->text().toStdString();
    menu->hide();
  }
}

// The endings of an automatic ECU upgrade that the user must act on, as the dialog shows them in
// each language: a package damaged where its check value does not look, and a second ECU whose
// platform the package lacks. Each ending fits the dialog's status line.
TEST_F(FirmwareUpgradeEndToEnd, EndingsToActOnAreShownWholeInEachLanguage) {
  AppDir = QStringLiteral(MERVANE_PROGRAM_FOLDER) + "/";
  UseCataloguesInEnglish();
  sim::PackageSection damaged = section;
  damaged.damage = sim::PackageDamage::UncheckedWordChanged;
  ASSERT_NO_FATAL_FAILURE(UseFirmwareFolder());
  ecu.bootPlatform = 7;
  sim::SimEcu second = ecu;
  second.bootPlatform = 8;
  second.setFirmwareVersion(0x185);
  device.attachEcu(1, second);
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  QAction* entry = window->Entry("SM_UPDATE_DOLVEX");
  auto* dialog = qobject_cast<TFUpgrade*>(window->Window("FUpgrade"));
  ASSERT_NE(dialog, nullptr);
  const auto fits = [&] {
    const QLabel& status = *dialog->LStatus;
    const QRect box = status.contentsRect();
    const QRect needed =
        status.fontMetrics().boundingRect(box, int(status.alignment()) | Qt::TextWordWrap, status.text());
    return box.contains(needed);
  };
  for (const char* language : {"en", "es"}) {
    SCOPED_TRACE(language);
    if (std::string(language) == "es") {
      ASSERT_TRUE(ChooseLanguage("es"));
    }
    // The damaged package: refused by the boot loader, which keeps the ECU.
    folder.Write("dolvex_v4_105.upd", sim::PackageText({damaged}));
    folder.Write("DOLVEX.txt", sim::DescriptorText("3.7A", "dolvex_v4_105.upd"));
    window->Menu("SMFirmwareUpgrade")->popup(QPoint(0, 0));  // the entry follows the folder
    ASSERT_TRUE(WaitUntil([&] { return entry->isEnabled() && entry->text() == "DOLVEX           V-3.7a"; }));
    window->Menu("SMFirmwareUpgrade")->hide();
    pictureAtEnd = std::string("firmware-upgrade-damaged-package-") + language + ".png";
    TriggerEntry(entry);
    EXPECT_EQ(statusAtEnd, LoadMessageText(4406));
    EXPECT_TRUE(fits()) << statusAtEnd;
    bool inBootLoader = false;
    device.withEcu(0, [&](sim::SimEcu& e) { inBootLoader = e.inBootLoader(); });
    EXPECT_TRUE(inBootLoader);

    // A good copy over it: the main ECU is programmed, the second is not and says why.
    folder.Write("dolvex_v4_105.upd", sim::PackageText({section}));
    ASSERT_TRUE(WaitUntil([&] { return window->Comm->GetLinkState(0) == 3 && entry->isEnabled(); }));
    pictureAtEnd = std::string("firmware-upgrade-second-ecu-") + language + ".png";
    TriggerEntry(entry);
    EXPECT_EQ(statusAtEnd, LoadMessageText(4405) + "\n" + LoadMessageText(4399));
    EXPECT_TRUE(fits()) << statusAtEnd;
    EXPECT_EQ(Flash(0), PackageData());
    ASSERT_TRUE(WaitUntil([&] { return window->Comm->GetLinkState(0) == 2; }));

    // Every other ending of the dialog fits as well.
    for (const std::string& text : EveryEndingText()) {
      dialog->LStatus->setText(QString::fromStdString(text));
      EXPECT_TRUE(fits()) << text;
    }
    // One of the longest: the second ECU's erase cut short, drawn as the closed dialog would show it
    // (showing it would start an upgrade).
    dialog->LStatus->setText(
        QString::fromStdString(JobEndText(JobEnding{.end = JobEnd::EraseCut, .target = 1})));
    const QString artifacts = QCoreApplication::applicationDirPath() + "/../../test-artifacts";
    ASSERT_TRUE(QDir().mkpath(artifacts));
    EXPECT_TRUE(
        dialog->grab().toImage().save(artifacts + "/firmware-upgrade-erase-cut-" + language + ".png"));
  }
  plat::ResetTranslations();
}

// The interface's upgrade dialog stays open after a cancel: nothing opens over it and the session
// stays stopped, so the interface left in its boot loader goes unremarked meanwhile. Once the dialog
// has closed, the notice comes and asks for the interface upgrade again, in the language in use.
class CancelledInterfaceUpgrade : public FirmwareUpgradeEndToEnd {
 protected:
  void CancelAndKeepTheDialogOpen(const char* language) {
    AppDir = QStringLiteral(MERVANE_PROGRAM_FOLDER) + "/";
    UseCataloguesInEnglish();
    const sim::PackageSection image = sim::MakeSection(0x11, sim::SampleImageData);
    folder.Write("trellik.upd", sim::PackageText({image}));
    folder.Write("VARNEL_CONNECT_PANEL.txt", sim::DescriptorText("2.1", "trellik.upd"));
    ASSERT_NO_FATAL_FAILURE(UseFirmwareFolder());
    ASSERT_NO_FATAL_FAILURE(StartOnLine());
    if (std::string(language) == "es") {
      ASSERT_TRUE(ChooseLanguage("es"));
    }
    QAction* entry = window->Entry("SM_UPDATE_TRELLIK");
    ASSERT_TRUE(WaitUntil([&] { return entry->isEnabled() && entry->text() == "TRELLIK  V-2.01"; }));
    auto* dialog = qobject_cast<TFUpgrade*>(window->Window("FUpgrade"));
    ASSERT_NE(dialog, nullptr);

    bool cancelled = false, sessionRanMeanwhile = false;
    std::vector<std::string> overTheDialog, afterIt;
    QElapsedTimer sinceEnd;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(top);
        if (!box || !box->isVisible()) continue;
        (dialog->isVisible() ? overTheDialog : afterIt).push_back(box->text().toStdString());
        if (!dialog->isVisible() && afterIt.size() == 1)
          Picture(box, (std::string("interface-boot-loader-notice-") + language + ".png").c_str());
        box->done(QMessageBox::Ok);
      }
      if (!dialog->isVisible()) return;
      sessionRanMeanwhile = sessionRanMeanwhile || window->SessionTimer()->isActive();
      if (!cancelled && dialog->Busy() && dialog->GProgress->value() >= 10) {
        cancelled = true;
        dialog->SBCancelar->click();
      }
      if (dialog->Busy() || !dialog->SBAceptar->isEnabled()) return;
      if (!sinceEnd.isValid()) {
        sinceEnd.start();
        statusAtEnd = dialog->LStatus->text().toStdString();
      } else if (sinceEnd.elapsed() >= 3000) {
        dialog->SBAceptar->click();
      }
    });
    watch.start();
    entry->trigger();  // modal until the watch clicks Ok
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(statusAtEnd, LoadMessageText(4393) + "\n" + LoadMessageText(4409));
    EXPECT_TRUE(device.inBootLoader());
    EXPECT_TRUE(overTheDialog.empty()) << overTheDialog.front();
    EXPECT_FALSE(sessionRanMeanwhile);
    EXPECT_TRUE(window->SessionTimer()->isActive());
    ASSERT_TRUE(WaitUntil([&] { return !afterIt.empty(); }, 10s));
    EXPECT_EQ(afterIt, std::vector<std::string>{LoadMessageText(4403)});
    plat::ResetTranslations();
  }
};

TEST_F(CancelledInterfaceUpgrade, InEnglish) {
  ASSERT_NO_FATAL_FAILURE(CancelAndKeepTheDialogOpen("en"));
  EXPECT_EQ(LoadMessageText(4403).rfind("The TRELLIK interface is still in its boot loader", 0), 0u);
}

TEST_F(CancelledInterfaceUpgrade, InSpanish) {
  ASSERT_NO_FATAL_FAILURE(CancelAndKeepTheDialogOpen("es"));
}

}  // namespace
