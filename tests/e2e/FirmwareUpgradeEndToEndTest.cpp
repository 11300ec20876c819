// A firmware upgrade of the ECU from the main window's upgrade entry, against the simulated device in
// real time: the descriptor and package in the firmware folder, the entry's caption, the dialog
// following the upgrader's job, and the ECU back on line with the new firmware.

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "e2e/ProgramRig.h"
#include "link/LiveWords.h"
#include "platform/qt/IniSettingsStore.h"
#include "sim/BootImage.h"
#include "sim/PackageMaker.h"
#include "upgrade/TFUpgrade.h"
#include "upgrade/UpgradeFiles.h"

namespace {

class FirmwareUpgradeEndToEnd : public ProgramRig {
 protected:
  void UseFirmwareFolder() {
    auto store = plat::MakeUserSettingsStore(kOptionsOrganisation, kOptionsApplication, kOptionsGroup);
    TOpcionesAvanzadas options(*store, folder.Path());
    ASSERT_EQ(options.SetPathFirmware(folder.Path()), 0);
  }

  upgradetest::Folder folder;
  sim::PackageSection section = sim::MakeSection(PlatformTable[7], sim::SampleImageData);
};

TEST_F(FirmwareUpgradeEndToEnd, EcuEntryRunsTheAutomaticUpgrade) {
  folder.Write("dolvex_v4_105.upd", sim::PackageText({section}));
  folder.Write("DOLVEX.txt", sim::DescriptorText("3.7A", "dolvex_v4_105.upd"));
  ASSERT_NO_FATAL_FAILURE(UseFirmwareFolder());
  ecu.bootPlatform = 7;
  ASSERT_NO_FATAL_FAILURE(StartOnLine());

  QAction* entry = window->Entry("SM_UPDATE_DOLVEX");
  ASSERT_TRUE(RunUntil([&] { return entry->isEnabled() && entry->text() == "DOLVEX           V-3.7a"; }, 10000))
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
  ASSERT_TRUE(RunUntil([&] { return window->Comm->GetLinkState(0) == 2; }, 10000));
  EXPECT_EQ(static_cast<std::uint16_t>(window->Comm->GetVidWord(kVidFirmwareVersion)),
            sim::SampleImageData(0) & 0xFFFF);
}

}  // namespace
