// The firmware upgrade dialog on virtual time: its own path with a package picked by the user, the
// automatic path with an upgrader, the texts each ending shows, cancelling, and its close rules.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "link/BootLoaderConstants.h"
#include "upgrade/TFUpgrade.h"
#include "upgrade/UpgradeRig.h"
#include "upgrade/UpgradeTexts.h"

using upgradetest::UpgradeRig;

namespace {

struct DialogRig : UpgradeRig {
  TFUpgrade dialog;

  DialogRig() {
    dialog.ManualRunOn = TFirmwareUpgrade::RunOn::Loop;
    dialog.Target = 0;
  }
  ~DialogRig() { dialog.hide(); }

  // Shows the dialog and runs its path; the poll timer is ticked by hand on virtual time.
  void Open(TFirmwareUpgrade* upgrader, const std::string& package = {}) {
    dialog.Upgrader = upgrader;
    dialog.PackageFile = package;
    dialog.Link = rig.comm.get();
    dialog.show();
    dialog.FormActivate();
  }
  bool AdvanceUntil(const std::function<bool()>& done, plat::Ms limit = plat::Ms(3'600'000)) {
    return rig.loop.advanceUntil(
        [&] {
          if (dialog.Timer1->isActive()) dialog.Timer1Timer();
          return done();
        },
        limit, plat::Ms(100));
  }
  bool RunToEnd() {
    return AdvanceUntil([&] { return !dialog.Busy(); });
  }
  std::string Status() const { return dialog.LStatus->text().toStdString(); }

  // The interface's package and descriptor beside the ECU's in the firmware folder.
  sim::PackageSection interfaceImage = sim::MakeSection(kInterfacePlatform, sim::SampleImageData);
  void WriteAllFiles(const std::string& ecuPackageText) {
    WriteFiles(ecuPackageText);
    folder.Write("trellik.upd", sim::PackageText({interfaceImage}));
    folder.Write("VARNEL_CONNECT_PANEL.txt", sim::DescriptorText("2.1", "trellik.upd"));
  }
  // Opens the dialog for `target` on the automatic path (the upgrader of that target's descriptor,
  // its start delay passed) or on its own path with that target's package.
  void OpenFor(int target, bool automatic) {
    const bool interface = target == usb::kInterfaceTarget;
    dialog.Target = target;
    if (!automatic) {
      Open(nullptr, folder.File(interface ? "trellik.upd" : "dolvex_v4_105.upd"));
      return;
    }
    const std::string descriptor = interface ? "VARNEL_CONNECT_PANEL.txt" : "DOLVEX.txt";
    if (!upgrader || descriptor != upgraderDescriptor) {
      upgraderDescriptor = descriptor;
      upgrader = std::make_unique<TFirmwareUpgrade>(500, rig.comm.get(), folder.Path(), descriptor,
                                                    TFirmwareUpgrade::RunOn::Loop, table);
      rig.loop.advance(plat::Ms(600));
    }
    Open(upgrader.get());
  }
  // Does `act` once `moment` holds, checked every 10 ms while the job's waits run the loop; `done`
  // says whether it did.
  std::unique_ptr<plat::Timer> OnceWhen(std::function<bool()> moment, std::function<void()> act, bool& done) {
    auto watch = rig.loop.createTimer();
    watch->setInterval(plat::Ms(10));
    watch->setOnTimer([moment = std::move(moment), act = std::move(act), &done] {
      if (!done && moment()) {
        done = true;
        act();
      }
    });
    watch->setEnabled(true);
    return watch;
  }
  // Clicks Cancel once `moment` holds while the job runs.
  std::unique_ptr<plat::Timer> CancelWhen(std::function<bool()> moment, bool& clicked) {
    return OnceWhen([this, moment = std::move(moment)] { return dialog.Busy() && moment(); },
                    [this] { dialog.SBCancelar->click(); }, clicked);
  }
  std::vector<std::uint32_t> InterfaceFlash() const {
    std::vector<std::uint32_t> words;
    const sim::SimFlash flash = rig.device.interfaceFlash();
    for (std::uint32_t a = flash.firstWordAddress(); a <= flash.lastWordAddress(); a += 4)
      words.push_back(flash.word(a).value_or(0xFFFFFFFF));
    return words;
  }
  std::vector<std::uint32_t> InterfacePackageData() const {
    std::vector<std::uint32_t> words;
    for (std::size_t i = 1; i < interfaceImage.words.size(); i += 4) words.push_back(interfaceImage.words[i]);
    return words;
  }
  // Whether the ECU on `channel` has received the erase frame.
  bool EraseSent(int channel = 0) {
    bool sent = false;
    rig.device.withEcu(channel, [&](sim::SimEcu& ecu) {
      sent = std::ranges::find(ecu.bootFrames, boot::kEraseFrame) != ecu.bootFrames.end();
    });
    return sent;
  }
  plat::Ms Now() { return rig.loop.clock().now(); }
  static constexpr int kInterfacePlatform = 0x11;
  std::string upgraderDescriptor;
};

constexpr const char* kWaitsForASecondRun =
    "The target waits in its boot loader: run the upgrade again to finish it";

const char* PathName(bool automatic) {
  return automatic ? "automatic path" : "own path";
}

}  // namespace

TEST(TFUpgrade, ManualPathProgramsThePickedPackage) {
  DialogRig d;
  ASSERT_NO_FATAL_FAILURE(d.OnLine(0x102));
  const std::string package = d.folder.Write("picked.upd", sim::PackageText({d.section}));
  d.Open(nullptr, package);
  EXPECT_FALSE(d.dialog.SBAceptar->isEnabled());
  ASSERT_TRUE(d.AdvanceUntil([&] { return d.Status().starts_with("Programning flash memory "); }));
  EXPECT_EQ(d.dialog.LPlatform->text(), "DOLVEX-4C (HV 6.5x)");
  EXPECT_FALSE(d.dialog.FormCloseQuery());
  static_cast<QDialog&>(d.dialog).reject();  // Esc
  EXPECT_TRUE(d.dialog.isVisible());
  ASSERT_TRUE(d.RunToEnd());
  EXPECT_EQ(d.Status(), "Programming flash memory finished succesfully");
  EXPECT_EQ(d.dialog.GProgress->value(), d.dialog.GProgress->maximum());
  EXPECT_TRUE(d.dialog.SBAceptar->isEnabled());
  EXPECT_FALSE(d.dialog.SBCancelar->isEnabled());
  EXPECT_EQ(d.Flash(), d.PackageData());
  EXPECT_FALSE(d.InBootLoader());
  // The package went into the dialog's own images, not the upgraders'.
  EXPECT_EQ(PlatformTable[upgradetest::kBootPlatform].FirmwareImage, nullptr);
}

TEST(TFUpgrade, EndingsShowTheirTexts) {
  {  // no ECU, manual path
    DialogRig d;
    d.rig.startOnLine();
    d.Open(nullptr, d.folder.Write("p.upd", sim::PackageText({d.section})));
    ASSERT_TRUE(d.RunToEnd());
    EXPECT_EQ(d.Status(), "Firmware upgrade error: Target not connected");
  }
  {  // no ECU, automatic path: nothing was sent, so no programming failed
    DialogRig d;
    d.rig.startOnLine();
    d.WriteFiles(sim::PackageText({d.section}));
    d.Upgrader();
    d.Open(d.upgrader.get());
    ASSERT_TRUE(d.RunToEnd());
    EXPECT_EQ(d.Status(), "Firmware upgrade error: Target not connected");
  }
  {  // a missing package
    DialogRig d;
    ASSERT_NO_FATAL_FAILURE(d.OnLine(0x300));
    d.Open(nullptr, d.folder.File("missing.upd"));
    EXPECT_FALSE(d.dialog.Busy());
    EXPECT_EQ(d.Status(), "Error: Upgrade file can't be opened");
  }
  {  // a wrong check value: nothing reaches the ECU, not even a challenge request
    DialogRig d;
    ASSERT_NO_FATAL_FAILURE(d.OnLine(0x300));
    sim::PackageSection damaged = d.section;
    damaged.damage = sim::PackageDamage::WrongCheckValue;
    const std::size_t framesBefore = d.Count(usb::kRequestEcuFrame);
    d.Open(nullptr, d.folder.Write("bad.upd", sim::PackageText({damaged})));
    d.rig.ticks(20);
    EXPECT_EQ(d.Status(), "Error: Upgrade file is not valid");
    EXPECT_EQ(d.Count(usb::kRequestEcuFrame), framesBefore);
  }
}

// A package without firmware is refused as a damaged one is, before anything reaches the ECU.
TEST(TFUpgrade, APackageWithoutFirmwareIsRefusedBeforeAnythingIsSent) {
  for (const std::string text : {"", "Release notes\nThis file holds no firmware.\n"}) {
    DialogRig d;
    ASSERT_NO_FATAL_FAILURE(d.OnLine(0x300));
    const std::size_t framesBefore = d.Count(usb::kRequestEcuFrame);
    d.Open(nullptr, d.folder.Write("empty.upd", text));
    d.rig.ticks(20);
    ASSERT_TRUE(d.RunToEnd()) << text;
    EXPECT_EQ(d.Status(), "Error: Upgrade file is not valid") << text;
    EXPECT_EQ(d.Count(usb::kRequestEcuFrame), framesBefore) << text;
    EXPECT_FALSE(d.InBootLoader()) << text;
  }
}

// The dialog's own path, stopped before the erase, names the cause; the ECU that the job brought into
// its boot loader runs again, one that was in its boot loader before stays there.
TEST(TFUpgrade, ManualPathStoppedBeforeTheEraseSaysWhyAndLeavesTheEcuAsItWas) {
  const struct {
    const char* name;
    std::function<void(sim::SimEcu&)> configure;
    const char* text;
    bool bootLoaderBefore;
  } cases[] = {
      {"no firmware", [](sim::SimEcu& ecu) { ecu.bootPlatform = 8; },
       "Error: The upgrade file has no firmware for this ECU", false},
      {"not identified",
       [](sim::SimEcu& ecu) { ecu.bootLoader.faults.signature = sim::BootFaults::Signature::Unknown; },
       "Error: The ECU's boot loader was not identified", false},
      {"in its boot loader before", [](sim::SimEcu& ecu) { ecu.bootPlatform = 8; },
       "Error: The upgrade file has no firmware for this ECU", true},
  };
  for (const auto& c : cases) {
    DialogRig d;
    ASSERT_NO_FATAL_FAILURE(d.OnLineOrInBootLoader(c.configure, c.bootLoaderBefore)) << c.name;
    d.Open(nullptr, d.folder.Write("p.upd", sim::PackageText({d.section})));
    ASSERT_TRUE(d.RunToEnd()) << c.name;
    EXPECT_EQ(d.Status(), c.text) << c.name;
    d.rig.loop.advance(plat::Ms(2000));
    EXPECT_EQ(d.InBootLoader(), c.bootLoaderBefore) << c.name;
    EXPECT_EQ(d.comm().GetLinkState(0), c.bootLoaderBefore ? 3 : 2) << c.name;
  }
  {  // the same endings on the automatic path
    DialogRig d;
    ASSERT_NO_FATAL_FAILURE(d.OnLine(0x300, [](sim::SimEcu& ecu) { ecu.bootPlatform = 8; }));
    d.WriteFiles(sim::PackageText({d.section}));
    d.Upgrader();
    d.Open(d.upgrader.get());
    ASSERT_TRUE(d.RunToEnd());
    EXPECT_EQ(d.Status(), "Error: The upgrade file has no firmware for this ECU");
  }
}

TEST(TFUpgrade, CancelBeforeTheEraseLeavesTheBootLoaderAndWhileProgrammingStaysInIt) {
  {
    DialogRig d;
    ASSERT_NO_FATAL_FAILURE(d.OnLine(0x300));
    d.Open(nullptr, d.folder.Write("p.upd", sim::PackageText({d.section})));
    // Cancel while the link waits for the ECU that took the handshake, so that the job sees it
    // before the erase: a timer of the loop that the job's waits run.
    bool clicked = false;
    const auto watch = d.CancelWhen([&] { return d.InBootLoader(); }, clicked);
    ASSERT_TRUE(d.RunToEnd());
    EXPECT_TRUE(clicked);
    int leaves = 0;
    d.rig.device.withEcu(0, [&](sim::SimEcu& ecu) {
      for (const auto& frame : ecu.bootFrames) leaves += frame == boot::kLeaveFrame;
    });
    EXPECT_GE(leaves, 1);
    EXPECT_EQ(d.Status(), "Error: Programming aborted");
    ASSERT_TRUE(d.rig.loop.advanceUntil([&] { return d.comm().GetLinkState(0) == 2; }, plat::Ms(5000)));
    bool erased = true;
    d.rig.device.withEcu(0, [&](sim::SimEcu& ecu) { erased = ecu.flash().everErased(); });
    EXPECT_FALSE(erased);
  }
  {
    DialogRig d;
    ASSERT_NO_FATAL_FAILURE(d.OnLine(0x300));
    d.Open(nullptr, d.folder.Write("p.upd", sim::PackageText({d.section})));
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.dialog.ManualUpgrader()->Job().RecordsTaken() >= 1000; }));
    d.dialog.SBCancelar->click();
    ASSERT_TRUE(d.RunToEnd());
    EXPECT_EQ(d.Status(), std::string("Error: Programming aborted\n") + kWaitsForASecondRun);
    EXPECT_EQ(d.dialog.ManualUpgrader()->GetStatus().result, kUpgradeAborted);
    EXPECT_TRUE(d.InBootLoader());
  }
}

TEST(TFUpgrade, AutomaticPathFollowsTheUpgradersJob) {
  DialogRig d;
  ASSERT_NO_FATAL_FAILURE(d.OnLine(0x300));
  d.WriteFiles(sim::PackageText({d.section}));
  d.Upgrader();
  d.Open(d.upgrader.get());
  ASSERT_TRUE(d.AdvanceUntil([&] { return d.dialog.GProgress->value() > 10; }));
  EXPECT_EQ(d.Status(), "Programning flash memory");
  // While the job runs nothing closes the window.
  EXPECT_FALSE(d.dialog.FormCloseQuery());
  EXPECT_FALSE(d.dialog.SBAceptar->isEnabled());
  static_cast<QDialog&>(d.dialog).reject();  // Esc
  d.dialog.close();                          // the window manager's close
  EXPECT_TRUE(d.dialog.isVisible());
  ASSERT_TRUE(d.RunToEnd());
  EXPECT_EQ(d.Status(), "Programming flash memory finished succesfully");
  EXPECT_EQ(d.dialog.LPlatform->text(), "DOLVEX-4C (HV 6.5x)");
  EXPECT_EQ(d.Flash(), d.PackageData());
}

// Ok after Cancel: the cancelled job still runs, so Ok stays disabled and no path closes the window
// until the job has ended.
TEST(TFUpgrade, AfterCancelTheWindowStaysUntilItsJobHasEnded) {
  DialogRig d;
  ASSERT_NO_FATAL_FAILURE(d.OnLine(0x300));
  d.Open(nullptr, d.folder.Write("p.upd", sim::PackageText({d.section})));
  d.dialog.SBCancelar->click();
  EXPECT_FALSE(d.dialog.SBCancelar->isEnabled());
  EXPECT_FALSE(d.dialog.SBAceptar->isEnabled());
  d.dialog.SBAceptarClick();
  static_cast<QDialog&>(d.dialog).reject();
  d.dialog.close();
  EXPECT_TRUE(d.dialog.isVisible());
  EXPECT_TRUE(d.dialog.Busy());
  ASSERT_TRUE(d.RunToEnd());
  EXPECT_FALSE(d.dialog.ManualUpgrader()->Running());
  EXPECT_EQ(d.Status(), "Error: Programming aborted");
  ASSERT_TRUE(d.dialog.SBAceptar->isEnabled());
  d.dialog.SBAceptar->click();
  EXPECT_FALSE(d.dialog.isVisible());
}

// An ended showing closes from its focused Ok with Return or Enter, as with Space, and with Esc.
TEST(TFUpgrade, AnEndedShowingClosesFromItsOkWithReturnSpaceOrEsc) {
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}) {
    SCOPED_TRACE(QKeySequence(key).toString().toStdString());
    DialogRig d;
    d.rig.startOnLine();
    d.Open(nullptr, d.folder.File("missing.upd"));
    ASSERT_FALSE(d.dialog.Busy());
    ASSERT_TRUE(d.dialog.SBAceptar->isEnabled());
    d.dialog.SBAceptar->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(d.dialog.SBAceptar, &press);
    QApplication::sendEvent(d.dialog.SBAceptar, &release);
    EXPECT_FALSE(d.dialog.isVisible());
  }
}

// A showing follows the job it started and no other: after a cancelled manual showing, the next
// automatic one follows its upgrader's job to the end, and its Cancel reaches that job.
TEST(TFUpgrade, EachShowingFollowsTheJobItStarted) {
  DialogRig d;
  ASSERT_NO_FATAL_FAILURE(d.OnLine(0x300));
  d.WriteFiles(sim::PackageText({d.section}));
  d.Upgrader();
  d.Open(nullptr, d.folder.Write("p.upd", sim::PackageText({d.section})));
  d.dialog.SBCancelar->click();
  ASSERT_TRUE(d.AdvanceUntil([&] { return d.dialog.SBAceptar->isEnabled(); }));
  d.dialog.SBAceptar->click();
  ASSERT_FALSE(d.dialog.isVisible());
  ASSERT_TRUE(d.rig.loop.advanceUntil(
      [&] { return !d.dialog.ManualUpgrader() || !d.dialog.ManualUpgrader()->Running(); }, plat::Ms(60000)));
  ASSERT_TRUE(d.rig.loop.advanceUntil([&] { return d.comm().GetLinkState(0) == 2; }, plat::Ms(60000)));

  d.Open(d.upgrader.get());
  ASSERT_TRUE(d.AdvanceUntil([&] { return d.upgrader->Job().RecordsTaken() >= 10 * 128; }));
  EXPECT_TRUE(d.dialog.Busy());
  EXPECT_EQ(d.Status(), "Programning flash memory");
  d.dialog.SBCancelar->click();
  ASSERT_TRUE(d.RunToEnd());
  EXPECT_FALSE(d.upgrader->Running());
  EXPECT_EQ(d.upgrader->GetStatus().result, kUpgradeAborted);
  EXPECT_EQ(d.Status(), std::string("Error: Programming aborted\n") + kWaitsForASecondRun);
}

// The manual path copies the shared table under the image lock, since an upgrader may be publishing
// a package into it meanwhile: the copy waits while another thread holds the lock.
TEST(TFUpgrade, ManualPathCopiesTheTableUnderTheImageLock) {
  DialogRig d;
  d.rig.startOnLine();
  std::atomic<bool> locked{false}, released{false};
  std::thread holder([&] {
    std::lock_guard lock(FirmwareImageMutex());
    locked = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    released = true;
  });
  while (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  d.Open(nullptr, d.folder.File("missing.upd"));
  EXPECT_TRUE(released);
  holder.join();
  EXPECT_EQ(d.Status(), "Error: Upgrade file can't be opened");
}

TEST(UpgradeTexts, ProgressFigureHasAtMostOneDecimal) {
  EXPECT_EQ(ProgressFigure(453, 1000), "45.3");
  EXPECT_EQ(ProgressFigure(453, 1006), "45");
  EXPECT_EQ(ProgressFigure(13824, 13823), "100");
  EXPECT_EQ(ProgressFigure(0, 13823), "0");
}

// The interface's own upgrade runs through its boot loader's requests and two reconnects; meanwhile
// the link belongs to it, so an ECU upgrade is refused.
TEST(TFUpgrade, InterfaceUpgradeHoldsTheLinkUntilTheInterfaceIsBackOnLine) {
  constexpr int kInterfacePlatform = 0x11;
  DialogRig d;
  auto latencies = d.rig.device.latencies();
  latencies.reenumerate = plat::Ms(5000);
  d.rig.device.setLatencies(latencies);
  ASSERT_NO_FATAL_FAILURE(d.OnLine(0x300));
  d.WriteFiles(sim::PackageText({d.section}));
  d.Upgrader();
  const sim::PackageSection image = sim::MakeSection(kInterfacePlatform, sim::SampleImageData);
  d.folder.Write("trellik.upd", sim::PackageText({image}));
  d.folder.Write("VARNEL_CONNECT_PANEL.txt", sim::DescriptorText("2.1", "trellik.upd"));
  TFirmwareUpgrade interfaceUpgrader(500, d.rig.comm.get(), d.folder.Path(), "VARNEL_CONNECT_PANEL.txt",
                                     TFirmwareUpgrade::RunOn::Loop, d.table);
  d.rig.loop.advance(plat::Ms(600));
  ASSERT_EQ(interfaceUpgrader.GetFileVersion(), 0x0201);

  ASSERT_TRUE(interfaceUpgrader.Start(usb::kInterfaceTarget));
  ASSERT_TRUE(d.rig.loop.advanceUntil([&] { return d.Count(usb::kRequestBlockWriteInterface) >= 2; },
                                      plat::Ms(600'000), plat::Ms(50)));
  d.Open(d.upgrader.get());  // the ECU's upgrade, while the interface's dialog is closed
  EXPECT_FALSE(d.dialog.Busy());
  EXPECT_EQ(d.Status(), "Error: Another firmware upgrade is running");
  d.dialog.hide();

  ASSERT_TRUE(d.rig.loop.advanceUntil([&] { return !interfaceUpgrader.Running(); }, plat::Ms(3'600'000),
                                      plat::Ms(50)));
  EXPECT_EQ(interfaceUpgrader.GetStatus().result, kUpgradeOk);
  EXPECT_EQ(interfaceUpgrader.GetPlatform(), kInterfacePlatform);

  // Entry, blocks, leave, in that order, each once but the blocks.
  std::vector<int> order;
  for (const auto& entry : d.rig.device.log()) {
    const int code = entry.code;
    if (code != usb::kRequestEnterInterfaceBoot && code != usb::kRequestBlockWriteInterface &&
        code != usb::kRequestBlockReadInterface && code != usb::kRequestLeaveInterfaceBoot)
      continue;
    if (order.empty() || order.back() != code || code == usb::kRequestBlockWriteInterface ||
        code == usb::kRequestBlockReadInterface)
      order.push_back(code);
  }
  const std::size_t blocks = (PlatformTable[kInterfacePlatform].RecordCount() + 127) / 128;
  ASSERT_EQ(order.size(), 2 * blocks + 2);
  EXPECT_EQ(order.front(), usb::kRequestEnterInterfaceBoot);
  EXPECT_EQ(order.back(), usb::kRequestLeaveInterfaceBoot);
  for (std::size_t i = 1; i + 1 < order.size(); i += 2) {
    EXPECT_EQ(order[i], usb::kRequestBlockWriteInterface) << i;
    EXPECT_EQ(order[i + 1], usb::kRequestBlockReadInterface) << i;
  }

  std::vector<std::uint32_t> flash, expected;
  const sim::SimFlash programmed = d.rig.device.interfaceFlash();
  for (std::uint32_t a = programmed.firstWordAddress(); a <= programmed.lastWordAddress(); a += 4)
    flash.push_back(programmed.word(a).value_or(0xFFFFFFFF));
  for (std::size_t i = 1; i < image.words.size(); i += 4) expected.push_back(image.words[i]);
  EXPECT_EQ(flash, expected);
  ASSERT_TRUE(d.rig.loop.advanceUntil([&] { return d.comm().GetLinkState(usb::kInterfaceTarget) == 2; },
                                      plat::Ms(20'000), plat::Ms(50)));
  EXPECT_EQ(d.comm().GetInterfaceVersion(), sim::SampleImageData(0));

  EXPECT_TRUE(d.upgrader->Start(0));  // the link is free again
}

// A Cancel before anything is erased (before the first block, for the interface) takes the target
// out of the boot loader the job brought it into, on both paths: the target runs its firmware
// again, and the interface's ECU is back on line.
TEST(TFUpgrade, CancelBeforeTheEraseLeavesTheTargetRunningItsFirmware) {
  const struct {
    const char* name;
    int target;
    std::function<bool(DialogRig&, std::size_t)> moment;  // given the ECU frames sent before
  } cases[] = {
      {"ECU, before its boot loader answers", 0,
       [](DialogRig& d, std::size_t frames) { return d.Count(usb::kRequestEcuFrame) > frames; }},
      {"ECU, in its boot loader", 0, [](DialogRig& d, std::size_t) { return d.InBootLoader(); }},
      {"interface, entering its boot loader", usb::kInterfaceTarget,
       [](DialogRig& d, std::size_t) { return d.Count(usb::kRequestEnterInterfaceBoot) > 0; }},
  };
  for (const bool automatic : {true, false})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(PathName(automatic)) + ", " + c.name);
      DialogRig d;
      ASSERT_NO_FATAL_FAILURE(d.OnLine(0x300));
      d.WriteAllFiles(sim::PackageText({d.section}));
      const std::size_t framesBefore = d.Count(usb::kRequestEcuFrame);
      bool clicked = false;
      const auto watch = d.CancelWhen([&] { return c.moment(d, framesBefore); }, clicked);
      d.OpenFor(c.target, automatic);
      ASSERT_TRUE(d.RunToEnd());
      EXPECT_TRUE(clicked);
      EXPECT_EQ(d.Status(), "Error: Programming aborted");
      ASSERT_TRUE(d.rig.loop.advanceUntil(
          [&] { return d.comm().GetLinkState(c.target) == 2 && d.comm().GetLinkState(0) == 2; },
          plat::Ms(30'000), plat::Ms(50)));
      bool erased = true;
      d.rig.device.withEcu(0, [&](sim::SimEcu& ecu) { erased = ecu.flash().everErased(); });
      EXPECT_FALSE(erased);
      EXPECT_FALSE(d.InBootLoader());
      EXPECT_FALSE(d.rig.device.inBootLoader());
      EXPECT_EQ(d.Count(usb::kRequestBlockWriteInterface), 0u);
    }
}

constexpr const char* kStaysInBootLoader =
    "Error: The firmware is written, but the target stays in its boot loader: switch it off and on "
    "again, or run the upgrade again";

// Every block written and taken, but the boot loader is not left: on both paths and for both
// targets the dialog says where the target is, never that the upgrade finished.
TEST(TFUpgrade, ABootLoaderThatIsNotLeftIsNoSuccess) {
  for (const bool automatic : {true, false})
    for (const int target : {0, int(usb::kInterfaceTarget)}) {
      SCOPED_TRACE(std::string(PathName(automatic)) + ", target " + std::to_string(target));
      DialogRig d;
      ASSERT_NO_FATAL_FAILURE(
          d.OnLine(0x300, [](sim::SimEcu& ecu) { ecu.bootLoader.faults.refuseLeave = true; }));
      d.rig.device.injectFault(usb::kRequestLeaveInterfaceBoot, sim::SimInterface::Fault::Stall, true);
      d.WriteAllFiles(sim::PackageText({d.section}));
      d.OpenFor(target, automatic);
      ASSERT_TRUE(d.RunToEnd());
      EXPECT_EQ(d.Status(), kStaysInBootLoader);
      if (target == 0) {
        EXPECT_EQ(d.Flash(), d.PackageData());
        EXPECT_TRUE(d.InBootLoader());
      } else {
        EXPECT_EQ(d.InterfaceFlash(), d.InterfacePackageData());
        EXPECT_TRUE(d.rig.device.inBootLoader());
      }
    }
}

// A second ECU whose platform the package lacks: the main ECU is programmed, the second is let go
// running, and the dialog says both.
TEST(TFUpgrade, ASecondEcuThatCannotBeProgrammedIsNamedBesideTheMainOnesSuccess) {
  for (const bool automatic : {true, false}) {
    SCOPED_TRACE(PathName(automatic));
    DialogRig d;
    d.secondEcuFirmware = 0x185;
    ASSERT_NO_FATAL_FAILURE(d.OnLine(0x300));
    d.rig.device.withEcu(1, [](sim::SimEcu& ecu) { ecu.bootPlatform = 8; });
    ASSERT_TRUE(d.rig.loop.advanceUntil([&] { return d.comm().GetLinkState(1) == 2; }, plat::Ms(2000)));
    d.WriteAllFiles(sim::PackageText({d.section}));
    d.OpenFor(0, automatic);
    ASSERT_TRUE(d.RunToEnd());
    EXPECT_EQ(d.Status(),
              "The main ECU was programmed; the second ECU was not:\n"
              "Error: The upgrade file has no firmware for this ECU");
    EXPECT_EQ(d.Flash(0), d.PackageData());
    bool erased = true;
    d.rig.device.withEcu(1, [&](sim::SimEcu& ecu) { erased = ecu.flash().everErased(); });
    EXPECT_FALSE(erased);
    EXPECT_TRUE(d.rig.loop.advanceUntil([&] { return d.comm().GetLinkState(1) == 2; }, plat::Ms(10'000)));
  }
}

// An interface block that fails at the wire closes the link, and the link says so at once; a run
// started right then waits for the link to come back and programs the interface.
TEST(TFUpgrade, ARunRightAfterAFailedInterfaceBlockWaitsForTheLink) {
  for (const bool automatic : {true, false}) {
    SCOPED_TRACE(PathName(automatic));
    DialogRig d;
    ASSERT_NO_FATAL_FAILURE(d.OnLine(0x300));
    d.WriteAllFiles(sim::PackageText({d.section}));
    bool failed = false;
    const auto watch = d.OnceWhen(
        [&] { return d.Count(usb::kRequestBlockWriteInterface) >= 10; },
        [&] { d.rig.device.injectFault(usb::kRequestBlockWriteInterface, sim::SimInterface::Fault::Stall); },
        failed);
    d.OpenFor(usb::kInterfaceTarget, automatic);
    ASSERT_TRUE(d.rig.loop.advanceUntil(
        [&] {
          if (d.dialog.Timer1->isActive()) d.dialog.Timer1Timer();
          return !d.dialog.Busy();
        },
        plat::Ms(600'000), plat::Ms(10)));
    EXPECT_TRUE(d.Status().starts_with("Error: Can't program flash memory ")) << d.Status();
    EXPECT_EQ(d.comm().GetLinkState(usb::kInterfaceTarget), 0);  // closed, and said so

    d.dialog.SBAceptar->click();
    d.OpenFor(usb::kInterfaceTarget, automatic);
    ASSERT_TRUE(d.RunToEnd());
    EXPECT_EQ(d.Status(), "Programming flash memory finished succesfully");
    EXPECT_EQ(d.InterfaceFlash(), d.InterfacePackageData());
  }
}

// An unplug while the ECU identifies itself: nothing was erased or programmed, and the dialog says
// so rather than that programming failed.
TEST(TFUpgrade, AnUnplugBeforeTheEraseSaysNothingWasChanged) {
  for (const bool automatic : {true, false}) {
    SCOPED_TRACE(PathName(automatic));
    DialogRig d;
    ASSERT_NO_FATAL_FAILURE(d.OnLine(0x300));
    d.WriteAllFiles(sim::PackageText({d.section}));
    bool unplugged = false;
    const auto watch =
        d.OnceWhen([&] { return d.InBootLoader(); }, [&] { d.rig.device.unplug(); }, unplugged);
    d.OpenFor(0, automatic);
    ASSERT_TRUE(d.RunToEnd());
    EXPECT_TRUE(unplugged);
    EXPECT_EQ(d.Status(),
              "Error: The target was disconnected before the erase: nothing was erased or programmed");
    bool erased = true;
    d.rig.device.withEcu(0, [&](sim::SimEcu& ecu) { erased = ecu.flash().everErased(); });
    EXPECT_FALSE(erased);
  }
}

constexpr const char* kMayBeDamaged =
    "Error: The boot loader refused the firmware: the upgrade file may be damaged. The target waits in "
    "its boot loader for a good one";

// A byte changed where the check value does not look passes the reader; the boot loader refuses
// that record, and the dialog says the file may be damaged. A good package copied over the bad one
// is what the next run programs.
TEST(TFUpgrade, ADamagedPackageIsNamedAndAGoodCopyIsTakenByTheNextRun) {
  for (const bool automatic : {true, false}) {
    SCOPED_TRACE(PathName(automatic));
    DialogRig d;
    ASSERT_NO_FATAL_FAILURE(d.OnLine(0x300));
    sim::PackageSection damaged = d.section;
    damaged.damage = sim::PackageDamage::UncheckedWordChanged;
    d.WriteAllFiles(sim::PackageText({damaged}));
    d.OpenFor(0, automatic);
    ASSERT_TRUE(d.RunToEnd());
    EXPECT_EQ(d.Status(), kMayBeDamaged);
    EXPECT_TRUE(d.InBootLoader());

    d.dialog.SBAceptar->click();
    d.WriteFiles(sim::PackageText({d.section}));
    d.OpenFor(0, automatic);
    ASSERT_TRUE(d.RunToEnd());
    EXPECT_EQ(d.Status(), "Programming flash memory finished succesfully");
    EXPECT_EQ(d.Flash(), d.PackageData());
  }
}

// The folder held a release with firmware for platforms 7 and 8 (and the interface's 0x11 and 0x2A)
// when the upgraders read it; a new release copied in without a restart has platform 7 (and 0x2A)
// only. A run programs only the package it read: a target whose platform the new package lacks is
// told so and left as it was, on both paths, whether it is the main ECU, the second ECU or the
// interface.
TEST(TFUpgrade, ARunProgramsOnlyThePackageItReadForThatRun) {
  const std::string noFirmware = "Error: The upgrade file has no firmware for this ECU";
  const struct {
    const char* name;
    int target;
    int mainPlatform;
    int secondPlatform;  // 0: no second ECU
    std::string text;
  } cases[] = {
      {"main ECU", 0, 8, 0, noFirmware},
      {"second ECU", 0, 7, 8, "The main ECU was programmed; the second ECU was not:\n" + noFirmware},
      {"interface", usb::kInterfaceTarget, 7, 0,
       "Error: The upgrade file has no firmware for this interface"},
  };
  const auto oldData = [](std::uint32_t i) { return sim::SampleImageData(i) ^ 0x00F00000u; };
  for (const bool automatic : {true, false})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(PathName(automatic)) + ", " + c.name);
      DialogRig d;
      if (c.secondPlatform != 0) d.secondEcuFirmware = 0x185;
      ASSERT_NO_FATAL_FAILURE(d.OnLine(0x300, [&](sim::SimEcu& ecu) { ecu.bootPlatform = c.mainPlatform; }));
      if (c.secondPlatform != 0) {
        d.rig.device.withEcu(1, [&](sim::SimEcu& ecu) { ecu.bootPlatform = c.secondPlatform; });
        ASSERT_TRUE(d.rig.loop.advanceUntil([&] { return d.comm().GetLinkState(1) == 2; }, plat::Ms(2000)));
      }
      const bool interface = c.target == usb::kInterfaceTarget;
      const std::string descriptor = interface ? "VARNEL_CONNECT_PANEL.txt" : "DOLVEX.txt";
      const std::vector<int> oldPlatforms = interface ? std::vector<int>{0x11, 0x2A} : std::vector<int>{7, 8};
      std::vector<sim::PackageSection> oldSections;
      for (const int platform : oldPlatforms) oldSections.push_back(sim::MakeSection(platform, oldData));
      d.folder.Write("old.upd", sim::PackageText(oldSections));
      d.folder.Write(descriptor, sim::DescriptorText("3.6", "old.upd"));
      if (automatic) {
        d.upgrader = std::make_unique<TFirmwareUpgrade>(500, d.rig.comm.get(), d.folder.Path(), descriptor,
                                                        TFirmwareUpgrade::RunOn::Loop, d.table);
        d.rig.loop.advance(plat::Ms(600));
        ASSERT_EQ(d.upgrader->GetFileVersion(), 0x0306);
      }
      // The new release takes the old one's place.
      const sim::PackageSection fresh =
          sim::MakeSection(oldPlatforms.front() == 7 ? 7 : 0x2A, sim::SampleImageData);
      const std::string package = d.folder.Write("new.upd", sim::PackageText({fresh}));
      d.folder.Write(descriptor, sim::DescriptorText("3.7A", "new.upd"));
      std::filesystem::remove(d.folder.File("old.upd"));

      d.dialog.Target = c.target;
      d.Open(automatic ? d.upgrader.get() : nullptr, package);
      ASSERT_TRUE(d.RunToEnd());
      EXPECT_EQ(d.Status(), c.text);
      if (interface) {
        EXPECT_EQ(d.Count(usb::kRequestEnterInterfaceBoot), 0u);
        EXPECT_EQ(d.Count(usb::kRequestBlockWriteInterface), 0u);
        EXPECT_FALSE(d.rig.device.interfaceFlash().everErased());
      }
      const int untouched = c.secondPlatform != 0 ? 1 : 0;
      if (!interface) {
        bool erased = true;
        d.rig.device.withEcu(untouched, [&](sim::SimEcu& ecu) { erased = ecu.flash().everErased(); });
        EXPECT_FALSE(erased);
        EXPECT_TRUE(
            d.rig.loop.advanceUntil([&] { return d.comm().GetLinkState(untouched) == 2; }, plat::Ms(10'000)));
      }
      if (c.secondPlatform != 0) {
        std::vector<std::uint32_t> expected;
        for (std::size_t i = 1; i < fresh.words.size(); i += 4) expected.push_back(fresh.words[i]);
        EXPECT_EQ(d.Flash(0), expected);
      }
    }
}

constexpr const char* kCutShort =
    "The upgrade was cut short; the file is not at fault: run the upgrade again with the same file to "
    "finish it";

// Half-way through, a cut on the ECU's side: a power dip inside a block, after which the ECU comes
// back in its boot loader, or a boot loader that falls silent on its channel. Whatever the interface
// puts in the answer of a frame nobody answered, both paths tell it as a cut, as they tell an unplug,
// not as a damaged file; once the ECU answers again, a second run with the same file finishes the
// upgrade.
TEST(TFUpgrade, ACutOnTheTargetsSideIsNoDamagedFileAndASecondRunWithTheSameFileFinishes) {
  using Filler = sim::UnansweredFiller;
  const auto silent = [](sim::BootFaults& faults) { faults.silent = true; };
  const struct {
    const char* name;
    std::function<void(sim::BootFaults&)> cut;
    Filler filler;
    std::string cause;  // after the progress figure
  } cases[] = {
      {"power lost inside a block",
       [](sim::BootFaults& faults) {
         faults.powerLoss = sim::BootFaults::PowerLoss::InsideBlock;
         faults.powerLossBlockFrames = 10;
       },
       Filler::Ones, "%: Error: " + std::to_string(static_cast<int>(LinkErrorCode::BootLoaderRestarted))},
      {"boot loader falls silent, zeros for its answers", silent, Filler::Zeros, "%"},
      {"boot loader falls silent, 0xFF bytes for its answers", silent, Filler::Ones, "%"},
      {"boot loader falls silent, the frames sent for its answers", silent, Filler::Echo, "%"},
  };
  for (const bool automatic : {true, false})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(PathName(automatic)) + ", " + c.name);
      DialogRig d;
      d.rig.device.setUnansweredFiller(c.filler);
      ASSERT_NO_FATAL_FAILURE(d.OnLine(0x300));
      d.WriteAllFiles(sim::PackageText({d.section}));
      bool cut = false;
      const auto watch = d.OnceWhen(
          [&] { return d.Count(usb::kRequestBlockWriteChannel0) >= 50; },
          [&] { d.rig.device.withEcu(0, [&](sim::SimEcu& ecu) { c.cut(ecu.bootLoader.faults); }); }, cut);
      d.OpenFor(0, automatic);
      ASSERT_TRUE(d.RunToEnd());
      ASSERT_TRUE(cut);
      const std::string status = d.Status();
      EXPECT_TRUE(status.starts_with("Error: Can't program flash memory ")) << status;
      EXPECT_TRUE(status.ends_with(c.cause + "\n" + kCutShort)) << status;
      ASSERT_TRUE(d.rig.loop.advanceUntil([&] { return d.comm().GetLinkState(0) == 3; }, plat::Ms(10'000)));
      EXPECT_TRUE(d.InBootLoader());

      // The boot loader answers again (for the silent one, the user switches the ECU off and on).
      d.rig.device.withEcu(0, [](sim::SimEcu& ecu) { ecu.bootLoader.faults = sim::BootFaults{}; });
      d.rig.device.powerCycleEcu(0, plat::Ms(500));
      ASSERT_TRUE(d.rig.loop.advanceUntil([&] { return d.comm().GetLinkState(0) != 3; }, plat::Ms(10'000)));
      ASSERT_TRUE(d.rig.loop.advanceUntil([&] { return d.comm().GetLinkState(0) == 3; }, plat::Ms(10'000)));
      d.dialog.SBAceptar->click();
      d.OpenFor(0, automatic);  // the same file
      ASSERT_TRUE(d.RunToEnd());
      EXPECT_EQ(d.Status(), "Programming flash memory finished succesfully");
      EXPECT_EQ(d.Flash(), d.PackageData());
      EXPECT_FALSE(d.InBootLoader());
    }
}

// The ECU's flash is erased, then the erase is cut short: a power dip as the ignition is touched,
// after which the erased ECU comes back in its boot loader, or the interface's cable pulled while
// the erase runs and plugged back a second later. Both paths, and the second ECU's pass, tell it as
// a cut past the erase; a second run with the same file finishes the upgrade.
TEST(TFUpgrade, ACutDuringTheEraseSaysToRunAgainAndASecondRunFinishes) {
  const struct {
    const char* name;
    int channel;
    bool cablePulled;  // else a power dip
  } cases[] = {
      {"power dip after the erase", 0, false},
      {"cable pulled during the erase", 0, true},
      {"second ECU, power dip after its erase", 1, false},
  };
  const std::string eraseCut = std::string("Error: Can't erase flash progam memory\n") + kCutShort;
  for (const bool automatic : {true, false})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(PathName(automatic)) + ", " + c.name);
      DialogRig d;
      if (c.channel == 1) d.secondEcuFirmware = 0x185;
      ASSERT_NO_FATAL_FAILURE(d.OnLine(0x300));
      ASSERT_TRUE(
          d.rig.loop.advanceUntil([&] { return d.comm().GetLinkState(c.channel) == 2; }, plat::Ms(2000)));
      d.rig.device.withEcu(c.channel, [&](sim::SimEcu& ecu) {
        if (c.cablePulled)
          ecu.bootLoader.eraseTime = plat::Ms(3000);
        else
          ecu.bootLoader.faults.powerLoss = sim::BootFaults::PowerLoss::AfterErase;
      });
      d.WriteAllFiles(sim::PackageText({d.section}));
      bool unplugged = false, replugged = false;
      plat::Ms unpluggedAt{0};
      const auto pull = d.OnceWhen([&] { return c.cablePulled && d.EraseSent(c.channel); },
                                   [&] {
                                     d.rig.device.unplug();
                                     unpluggedAt = d.Now();
                                   },
                                   unplugged);
      const auto plugBack = d.OnceWhen([&] { return unplugged && d.Now() >= unpluggedAt + plat::Ms(1000); },
                                       [&] { d.rig.device.replug(); }, replugged);
      d.OpenFor(0, automatic);
      ASSERT_TRUE(d.RunToEnd());
      EXPECT_EQ(unplugged, c.cablePulled);
      EXPECT_TRUE(d.EraseSent(c.channel));
      EXPECT_EQ(d.Status(),
                (c.channel == 1 ? "The main ECU was programmed; the second ECU was not:\n" : "") + eraseCut);
      if (c.cablePulled) {
        ASSERT_TRUE(d.rig.loop.advanceUntil([&] { return replugged; }, plat::Ms(10'000)));
      }
      // The erased ECU waits in its boot loader, where the link finds it.
      ASSERT_TRUE(
          d.rig.loop.advanceUntil([&] { return d.comm().GetLinkState(c.channel) == 3; }, plat::Ms(20'000)));
      EXPECT_TRUE(d.InBootLoader(c.channel));

      d.dialog.SBAceptar->click();
      d.OpenFor(0, automatic);  // the same file
      ASSERT_TRUE(d.RunToEnd());
      EXPECT_EQ(d.Status(), "Programming flash memory finished succesfully");
      EXPECT_EQ(d.Flash(c.channel), d.PackageData());
      EXPECT_FALSE(d.InBootLoader(c.channel));
    }
}

// The boot loader erases, but its answer to the erase never comes; the user cancels half a second
// into the erase. On both paths the run ends within seconds (on the rig's clock), not after the
// link's bound for the answer of some three minutes, and says that it was cancelled and that the
// erased ECU waits in its boot loader for a second run.
TEST(TFUpgrade, ACancelDuringAnUnansweredEraseEndsTheRunWithinSeconds) {
  for (const bool automatic : {true, false}) {
    SCOPED_TRACE(PathName(automatic));
    DialogRig d;
    ASSERT_NO_FATAL_FAILURE(
        d.OnLine(0x300, [](sim::SimEcu& ecu) { ecu.bootLoader.faults.eraseNeverConfirmed = true; }));
    d.WriteAllFiles(sim::PackageText({d.section}));
    std::optional<plat::Ms> erasedAt, cancelledAt;
    bool erased = false, clicked = false;
    const auto seeErase = d.OnceWhen([&] { return d.EraseSent(); }, [&] { erasedAt = d.Now(); }, erased);
    const auto cancel = d.CancelWhen(
        [&] {
          if (!erasedAt || d.Now() < *erasedAt + plat::Ms(500)) return false;
          cancelledAt = d.Now();
          return true;
        },
        clicked);
    d.OpenFor(0, automatic);
    ASSERT_TRUE(d.RunToEnd());
    ASSERT_TRUE(clicked);
    const plat::Ms took = d.Now() - *cancelledAt;
    EXPECT_EQ(d.Status(), std::string("Error: Programming aborted\n") + kWaitsForASecondRun);
    EXPECT_LT(took, plat::Ms(10'000)) << took.count() << " ms on the rig's clock";
    EXPECT_TRUE(d.InBootLoader());
  }
}
