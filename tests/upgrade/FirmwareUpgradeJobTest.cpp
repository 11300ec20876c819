// The firmware upgrade thread's job against the simulated ECU boot loader, on virtual time.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "link/BootLoaderConstants.h"
#include "link/LiveWords.h"
#include "upgrade/UpgradeRig.h"

using upgradetest::UpgradeRig;

TEST(FirmwareUpgradeJob, BlockModeProgramsTheWholeImageAndTheEcuStartsIt) {
  UpgradeRig u;
  ASSERT_NO_FATAL_FAILURE(u.OnLine(0x300));
  u.WriteFiles(sim::PackageText({u.section}));
  u.upgrader = std::make_unique<TFirmwareUpgrade>(500, u.rig.comm.get(), u.folder.Path(), "DOLVEX.txt",
                                                  TFirmwareUpgrade::RunOn::Loop, u.table);
  EXPECT_EQ(u.upgrader->GetFileVersion(), 0xFFFF);
  EXPECT_FALSE(u.upgrader->Start(0));  // still in its start delay
  u.rig.loop.advance(plat::Ms(600));
  EXPECT_EQ(u.upgrader->GetStatus().state, kUpgradeIdle);
  EXPECT_EQ(u.upgrader->GetFileVersion(), 0x037A);

  ASSERT_TRUE(u.Run());
  const UpgradeStatus status = u.upgrader->GetStatus();
  EXPECT_EQ(status.result, kUpgradeOk);
  EXPECT_EQ(status.progress, 100);
  EXPECT_EQ(u.upgrader->GetPlatform(), upgradetest::kBootPlatform);
  EXPECT_EQ(u.Flash(), u.PackageData());
  EXPECT_EQ(u.Count(usb::kRequestBlockWriteChannel0), 108u);
  ASSERT_TRUE(u.rig.loop.advanceUntil([&] { return u.comm().GetLinkState(0) == 2; }, plat::Ms(2000)));
  EXPECT_EQ(static_cast<std::uint16_t>(u.comm().GetVidWord(kVidFirmwareVersion)),
            sim::SampleImageData(0) & 0xFFFF);
  EXPECT_TRUE(u.upgrader->Start(0));  // a new job may start after the last one
}

TEST(FirmwareUpgradeJob, RecordModeProgramsOneRecordPerTickAndLeavesTheBootLoader) {
  UpgradeRig u;
  ASSERT_NO_FATAL_FAILURE(u.OnLine(0x102));
  u.WriteFiles(sim::PackageText({u.section}));
  u.Upgrader();
  ASSERT_TRUE(u.upgrader->Start(0));
  ASSERT_TRUE(u.rig.loop.advanceUntil([&] { return u.upgrader->GetStatus().state == kUpgradeRecords; },
                                      plat::Ms(120000)));
  // Ten ticks, ten records.
  const int before = u.upgrader->Job().RecordsTaken();
  u.rig.loop.advance(plat::Ms(500));
  EXPECT_NEAR(u.upgrader->Job().RecordsTaken() - before, 10, 1);
  ASSERT_TRUE(
      u.rig.loop.advanceUntil([&] { return !u.upgrader->Running(); }, plat::Ms(3'600'000), plat::Ms(50)));
  EXPECT_EQ(u.upgrader->GetStatus().result, kUpgradeOk);
  EXPECT_EQ(u.Flash(), u.PackageData());
  EXPECT_EQ(u.Count(usb::kRequestBlockWriteChannel0), 0u);
  EXPECT_FALSE(u.InBootLoader());
}

TEST(FirmwareUpgradeJob, SecondEcuFromFirmware0x185) {
  for (const std::uint16_t firmware : {0x185, 0x184}) {
    UpgradeRig u;
    u.secondEcuFirmware = firmware;
    ASSERT_NO_FATAL_FAILURE(u.OnLine(0x300));
    ASSERT_TRUE(u.rig.loop.advanceUntil([&] { return u.comm().GetLinkState(1) == 2; }, plat::Ms(2000)));
    u.WriteFiles(sim::PackageText({u.section}));
    u.Upgrader();
    ASSERT_TRUE(u.Run());
    EXPECT_EQ(u.upgrader->GetStatus().result, kUpgradeOk) << firmware;
    EXPECT_EQ(u.Flash(0), u.PackageData());
    EXPECT_EQ(u.Count(usb::kRequestBlockWriteChannel1) > 0, firmware == 0x185) << firmware;
    if (firmware == 0x185) {
      EXPECT_EQ(u.Flash(1), u.PackageData());
      EXPECT_EQ(u.upgrader->Job().Target(), 1);
    }
  }
}

TEST(FirmwareUpgradeJob, FailuresLeaveTheEcuInItsBootLoaderForASecondRun) {
  UpgradeRig u;
  ASSERT_NO_FATAL_FAILURE(u.OnLine(0x300));
  u.WriteFiles(sim::PackageText({u.section}));
  u.Upgrader();
  ASSERT_TRUE(u.upgrader->Start(0));
  ASSERT_TRUE(
      u.rig.loop.advanceUntil([&] { return u.upgrader->GetStatus().progress >= 50; }, plat::Ms(600000)));
  u.rig.device.withEcu(0, [](sim::SimEcu& ecu) {
    ecu.bootLoader.faults.powerLoss = sim::BootFaults::PowerLoss::InsideBlock;
    ecu.bootLoader.faults.powerLossBlockFrames = 10;
  });
  ASSERT_TRUE(u.rig.loop.advanceUntil([&] { return !u.upgrader->Running(); }, plat::Ms(600000)));
  EXPECT_EQ(u.upgrader->GetStatus().result, kUpgradeProgramFailed);
  EXPECT_EQ(u.upgrader->Job().End(), JobEnd::BlockFailed);  // a cut, not a refusal
  EXPECT_EQ(u.upgrader->Job().LinkError(), static_cast<int>(LinkErrorCode::BootLoaderRestarted));
  // Back on its channel, the half-written ECU waits in its boot loader.
  ASSERT_TRUE(u.rig.loop.advanceUntil([&] { return u.comm().GetLinkState(0) == 3; }, plat::Ms(10000)));
  EXPECT_TRUE(u.InBootLoader());

  ASSERT_TRUE(u.Run());
  EXPECT_EQ(u.upgrader->GetStatus().result, kUpgradeOk);
  EXPECT_EQ(u.Flash(), u.PackageData());
  EXPECT_FALSE(u.InBootLoader());
}

TEST(FirmwareUpgradeJob, ABlockIsSentUpToThirtyTimes) {
  for (const int wrong : {29, 30}) {
    UpgradeRig u;
    ASSERT_NO_FATAL_FAILURE(u.OnLine(
        0x300, [wrong](sim::SimEcu& ecu) { ecu.garbledBlocks = {.firstBlock = 2, .count = wrong}; }));
    u.WriteFiles(sim::PackageText({u.section}));
    u.Upgrader();
    const std::size_t framesBefore = u.Count(usb::kRequestEcuFrame);
    ASSERT_TRUE(u.Run());
    EXPECT_EQ(u.upgrader->GetStatus().result, wrong == 29 ? kUpgradeOk : kUpgradeProgramFailed) << wrong;
    // Two good blocks, then the third sent until it is taken (29 more times) or 30 times in all.
    EXPECT_EQ(u.Count(usb::kRequestBlockWriteChannel0), wrong == 29 ? 108u + 29u : 2u + 30u) << wrong;
    if (wrong == 30) {
      // No leave frame: the ECU stays in its boot loader.
      bool left = false;
      u.rig.device.withEcu(0, [&](sim::SimEcu& ecu) {
        for (const auto& frame : ecu.bootFrames) left = left || frame == boot::kLeaveFrame;
      });
      EXPECT_FALSE(left);
      EXPECT_TRUE(u.InBootLoader());
      EXPECT_GT(u.Count(usb::kRequestEcuFrame), framesBefore);
    }
  }
}

TEST(FirmwareUpgradeJob, AbortEndsAfterTheCurrentBlockInTheBootLoader) {
  UpgradeRig u;
  ASSERT_NO_FATAL_FAILURE(u.OnLine(0x300));
  u.WriteFiles(sim::PackageText({u.section}));
  u.Upgrader();
  ASSERT_TRUE(u.upgrader->Start(0));
  ASSERT_TRUE(
      u.rig.loop.advanceUntil([&] { return u.upgrader->GetStatus().progress >= 10; }, plat::Ms(600000)));
  u.upgrader->Abort();
  ASSERT_TRUE(u.rig.loop.advanceUntil([&] { return !u.upgrader->Running(); }, plat::Ms(5000)));
  EXPECT_EQ(u.upgrader->GetStatus().result, kUpgradeAborted);
  EXPECT_LT(u.upgrader->GetStatus().progress, 100);
  EXPECT_TRUE(u.InBootLoader());
}

// A Cancel ends whatever the job waits for within seconds (on the rig's clock), not after the
// link's own bound: an erase never answered, and a record never answered (some three minutes each).
// The job then says that the ECU waits in its boot loader.
TEST(FirmwareUpgradeJob, ACancelEndsEveryBootLoaderWaitWithinSeconds) {
  const struct {
    const char* name;
    std::uint32_t version;  // of the interface: 0x102 programs record by record
    std::function<void(sim::SimEcu&)> configure;
    std::function<bool(UpgradeRig&)> waiting;  // the job waits for the boot loader from here on
    JobEnd end;
  } cases[] = {
      {"erase never answered", 0x300,
       [](sim::SimEcu& ecu) { ecu.bootLoader.faults.eraseNeverConfirmed = true; },
       [](UpgradeRig& u) { return u.upgrader->Job().Phase() == JobPhase::Erasing; },
       JobEnd::CancelledInBootLoader},
      {"record never answered", 0x102, [](sim::SimEcu&) {},
       [](UpgradeRig& u) {
         if (u.upgrader->Job().RecordsTaken() < 10) return false;
         u.rig.device.withEcu(0, [](sim::SimEcu& ecu) { ecu.bootLoader.faults.silent = true; });
         return true;
       },
       JobEnd::CancelledInBootLoader},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpgradeRig u;
    ASSERT_NO_FATAL_FAILURE(u.OnLine(c.version, c.configure));
    u.WriteFiles(sim::PackageText({u.section}));
    u.Upgrader();
    // The job's waits run the loop: a timer of the loop sees the moment and cancels a second later.
    std::optional<plat::Ms> waitingSince, cancelledAt;
    auto watch = u.rig.loop.createTimer();
    watch->setInterval(plat::Ms(10));
    watch->setOnTimer([&] {
      const plat::Ms now = u.rig.loop.clock().now();
      if (!waitingSince && c.waiting(u)) waitingSince = now;
      if (waitingSince && !cancelledAt && now >= *waitingSince + plat::Ms(1000) && u.upgrader->Running()) {
        cancelledAt = now;
        u.upgrader->Abort();
      }
    });
    watch->setEnabled(true);
    ASSERT_TRUE(u.Run());
    ASSERT_TRUE(cancelledAt);
    const plat::Ms took = u.rig.loop.clock().now() - *cancelledAt;
    EXPECT_LT(took, plat::Ms(10'000)) << took.count() << " ms on the rig's clock";
    EXPECT_EQ(u.upgrader->GetStatus().result, kUpgradeAborted);
    EXPECT_EQ(u.upgrader->Job().End(), c.end);
    EXPECT_TRUE(u.InBootLoader());
  }
}

TEST(FirmwareUpgradeJob, StartsThatCannotWork) {
  {  // no ECU: the boot entry fails
    UpgradeRig u;
    u.rig.startOnLine();
    u.WriteFiles(sim::PackageText({u.section}));
    u.Upgrader();
    ASSERT_TRUE(u.Run());
    EXPECT_EQ(u.upgrader->GetStatus().result, kUpgradePrepareFailed);
    EXPECT_EQ(u.upgrader->GetStatus().progress, 0);
  }
  {  // no link
    UpgradeRig u;
    u.WriteFiles(sim::PackageText({u.section}));
    u.upgrader = std::make_unique<TFirmwareUpgrade>(500, nullptr, u.folder.Path(), "DOLVEX.txt",
                                                    TFirmwareUpgrade::RunOn::Loop, u.table);
    u.rig.loop.advance(plat::Ms(600));
    ASSERT_TRUE(u.Run());
    EXPECT_EQ(u.upgrader->GetStatus().result, kUpgradeNoLink);
  }
  {  // a damaged package: no version, result 2, and nothing sent
    UpgradeRig u;
    ASSERT_NO_FATAL_FAILURE(u.OnLine(0x300));
    sim::PackageSection damaged = u.section;
    damaged.damage = sim::PackageDamage::WrongCheckValue;
    u.WriteFiles(sim::PackageText({damaged}));
    u.Upgrader();
    EXPECT_EQ(u.upgrader->GetFileVersion(), 0);
    EXPECT_EQ(u.upgrader->GetStatus().result, kUpgradeNoFile);
    EXPECT_EQ((*u.table)[upgradetest::kBootPlatform].FirmwareImage, nullptr);
  }
}

TEST(FirmwareUpgradeJob, OneJobPerLink) {
  UpgradeRig u;
  ASSERT_NO_FATAL_FAILURE(u.OnLine(0x300));
  u.WriteFiles(sim::PackageText({u.section}));
  u.Upgrader();
  TFirmwareUpgrade other(u.rig.comm.get(), u.table, TFirmwareUpgrade::RunOn::Loop);
  ASSERT_TRUE(u.upgrader->Start(0));
  EXPECT_FALSE(other.Start(0xFF));
  EXPECT_EQ(other.Job().End(), JobEnd::LinkBusy);
  ASSERT_TRUE(
      u.rig.loop.advanceUntil([&] { return !u.upgrader->Running(); }, plat::Ms(3'600'000), plat::Ms(50)));
  EXPECT_EQ(u.upgrader->GetStatus().result, kUpgradeOk);
  EXPECT_TRUE(other.Start(0));  // the link is free again
}

// On the upgrade thread, ticks that queued while a step was under way are dropped: when the
// preparation ends, no block goes out until a tick comes while the thread waits.
TEST(FirmwareUpgradeJob, TheThreadDropsTicksThatQueuedBehindALongStep) {
  UpgradeRig u;
  ASSERT_NO_FATAL_FAILURE(u.OnLine(0x300));
  ASSERT_EQ(LoadFirmwarePackage(u.folder.Write("p.upd", sim::PackageText({u.section})), *u.table), kFileOk);
  // Made on a thread without a loop, so that only the ticks posted here reach it; the link's polls
  // still come from the test's loop, whose virtual time goes on only as fast as the thread follows.
  std::unique_ptr<TFirmwareUpgrade> upgrader;
  std::thread([&] {
    upgrader = std::make_unique<TFirmwareUpgrade>(u.rig.comm.get(), u.table, TFirmwareUpgrade::RunOn::Worker);
  }).join();
  const auto drive = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 60000; ++i) {
      if (done()) return true;
      u.rig.loop.advance(plat::Ms(5));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  const auto idle = [&] { return upgrader->WaitIdle(plat::Ms(0)); };
  {
    // The preparation takes the identified platform's image under the image lock: held here, the
    // step cannot end before the ticks below have queued behind it.
    std::unique_lock images(FirmwareImageMutex());
    ASSERT_TRUE(upgrader->Start(0));
    for (int i = 0; i < 5; ++i) upgrader->PostEvent(kEventTick);
    ASSERT_TRUE(drive([&] { return u.InBootLoader(); }));
  }
  ASSERT_TRUE(drive([&] { return upgrader->GetStatus().state == kUpgradeBlocks && idle(); }))
      << upgrader->Running() << " " << int(upgrader->Job().End());
  EXPECT_EQ(upgrader->Job().RecordsTaken(), 0);
  EXPECT_EQ(u.Count(usb::kRequestBlockWriteChannel0), 0u);

  upgrader->PostEvent(kEventTick);
  ASSERT_TRUE(drive(idle));
  EXPECT_EQ(upgrader->Job().RecordsTaken(), 128);
  EXPECT_EQ(u.Count(usb::kRequestBlockWriteChannel0), 1u);
  upgrader->Abort();
  ASSERT_TRUE(drive([&] { return !upgrader->Running(); }));
}

// An interface upgrade cut short in the middle (cancelled, or the device unplugged and plugged in
// again) leaves the interface in its boot loader with half an image; the next run takes it up from
// there, programs the whole image, and the interface and its ECU come back on line.
TEST(FirmwareUpgradeJob, ACutShortInterfaceUpgradeIsFinishedByASecondRun) {
  constexpr int kInterfacePlatform = 0x11;
  for (const bool unplug : {false, true}) {
    UpgradeRig u;
    ASSERT_NO_FATAL_FAILURE(u.OnLine(0x300));
    const sim::PackageSection image = sim::MakeSection(kInterfacePlatform, sim::SampleImageData);
    u.folder.Write("trellik.upd", sim::PackageText({image}));
    u.folder.Write("VARNEL_CONNECT_PANEL.txt", sim::DescriptorText("2.1", "trellik.upd"));
    u.upgrader =
        std::make_unique<TFirmwareUpgrade>(500, u.rig.comm.get(), u.folder.Path(), "VARNEL_CONNECT_PANEL.txt",
                                           TFirmwareUpgrade::RunOn::Loop, u.table);
    u.rig.loop.advance(plat::Ms(600));
    ASSERT_TRUE(u.upgrader->Start(usb::kInterfaceTarget));
    ASSERT_TRUE(u.rig.loop.advanceUntil([&] { return u.upgrader->GetStatus().progress >= 10; },
                                        plat::Ms(600'000), plat::Ms(50)));
    if (unplug)
      u.rig.device.unplug();
    else
      u.upgrader->Abort();
    ASSERT_TRUE(
        u.rig.loop.advanceUntil([&] { return !u.upgrader->Running(); }, plat::Ms(60'000), plat::Ms(50)));
    EXPECT_EQ(u.upgrader->GetStatus().result, unplug ? kUpgradeProgramFailed : kUpgradeAborted) << unplug;
    if (unplug) u.rig.device.replug();
    ASSERT_TRUE(u.rig.loop.advanceUntil([&] { return u.comm().GetLinkState(usb::kInterfaceTarget) == 3; },
                                        plat::Ms(20'000), plat::Ms(50)))
        << unplug;
    EXPECT_FALSE(u.rig.device.interfaceFlash().intact()) << unplug;

    ASSERT_TRUE(u.Run(usb::kInterfaceTarget)) << unplug;
    EXPECT_EQ(u.upgrader->GetStatus().result, kUpgradeOk)
        << unplug << ", ended " << static_cast<int>(u.upgrader->Job().End()) << " at "
        << u.upgrader->GetStatus().progress << " %";
    std::vector<std::uint32_t> flash, expected;
    const sim::SimFlash programmed = u.rig.device.interfaceFlash();
    for (std::uint32_t a = programmed.firstWordAddress(); a <= programmed.lastWordAddress(); a += 4)
      flash.push_back(programmed.word(a).value_or(0xFFFFFFFF));
    for (std::size_t i = 1; i < image.words.size(); i += 4) expected.push_back(image.words[i]);
    EXPECT_EQ(flash, expected) << unplug;
    ASSERT_TRUE(u.rig.loop.advanceUntil([&] { return u.comm().GetLinkState(0) == 2; }, plat::Ms(20'000),
                                        plat::Ms(50)))
        << unplug;
    EXPECT_FALSE(u.rig.device.inBootLoader()) << unplug;
    EXPECT_EQ(u.comm().GetInterfaceVersion(), sim::SampleImageData(0)) << unplug;
  }
}

// A job that fails before its erase has changed nothing in the flash: an ECU that it brought into
// its boot loader itself runs its application again, and the job says where it stopped. An ECU that
// was in its boot loader before the job began stays there.
TEST(FirmwareUpgradeJob, AJobThatFailsBeforeTheEraseLeavesTheEcuAsItFoundIt) {
  const struct {
    const char* name;
    std::function<void(sim::SimEcu&)> configure;
    JobEnd end;
    bool bootLoaderBefore;
  } cases[] = {
      {"no firmware for its platform", [](sim::SimEcu& ecu) { ecu.bootPlatform = 8; }, JobEnd::NoFirmware,
       false},
      {"not identified",
       [](sim::SimEcu& ecu) { ecu.bootLoader.faults.signature = sim::BootFaults::Signature::Unknown; },
       JobEnd::NotIdentified, false},
      {"in its boot loader before", [](sim::SimEcu& ecu) { ecu.bootPlatform = 8; }, JobEnd::NoFirmware, true},
  };
  for (const auto& c : cases) {
    UpgradeRig u;
    ASSERT_NO_FATAL_FAILURE(u.OnLineOrInBootLoader(c.configure, c.bootLoaderBefore)) << c.name;
    u.WriteFiles(sim::PackageText({u.section}));  // platform 7 only
    u.Upgrader();
    ASSERT_TRUE(u.Run()) << c.name;
    EXPECT_EQ(u.upgrader->GetStatus().result, kUpgradePrepareFailed) << c.name;
    EXPECT_EQ(u.upgrader->Job().End(), c.end) << c.name;
    bool erased = true;
    u.rig.device.withEcu(0, [&](sim::SimEcu& ecu) { erased = ecu.flash().everErased(); });
    EXPECT_FALSE(erased) << c.name;
    if (c.bootLoaderBefore) {
      u.rig.loop.advance(plat::Ms(2000));
      EXPECT_TRUE(u.InBootLoader()) << c.name;
      EXPECT_EQ(u.comm().GetLinkState(0), 3) << c.name;
    } else {
      EXPECT_FALSE(u.InBootLoader()) << c.name;
      EXPECT_TRUE(u.rig.loop.advanceUntil([&] { return u.comm().GetLinkState(0) == 2; }, plat::Ms(5000)))
          << c.name;
    }
  }
}

// A package with no firmware in it offers no upgrade: the descriptor that names it gives version 0.
TEST(FirmwareUpgradeJob, ADescriptorNamingAPackageWithoutFirmwareOffersNoUpgrade) {
  for (const std::string text : {"", "release notes, no firmware here\n"}) {
    UpgradeRig u;
    u.WriteFiles(text);
    u.Upgrader();
    EXPECT_EQ(u.upgrader->GetStatus().state, kUpgradeIdle);
    EXPECT_EQ(u.upgrader->GetStatus().result, kUpgradeNoFile) << text;
    EXPECT_EQ(u.upgrader->GetFileVersion(), 0) << text;
  }
}

// Record by record, only the boot loader the job entered, answering but never as the package
// expects, refuses the package; one that falls silent, loses power, or restarted (its watchdog) and
// then refuses is a cut.
TEST(FirmwareUpgradeJob, RecordByRecordOnlyAnswersRefuseThePackage) {
  using sim::BootFaults;
  const struct {
    const char* name;
    std::function<void(sim::SimEcu&)> fault;
    JobEnd end;
  } cases[] = {
      {"answered wrongly",
       [](sim::SimEcu& ecu) { ecu.bootLoader.faults.wrongAnswer = BootFaults::WrongAnswer{.record = 20}; },
       JobEnd::RecordRefused},
      {"falls silent", [](sim::SimEcu& ecu) { ecu.bootLoader.faults.silent = true; }, JobEnd::Unanswered},
      {"loses power",
       [](sim::SimEcu& ecu) {
         ecu.bootLoader.faults.powerLoss = BootFaults::PowerLoss::AfterRecord;
         ecu.bootLoader.faults.powerLossRecord = 20;
       },
       JobEnd::RecordFailed},
      {"restarted, then answers wrongly",
       [](sim::SimEcu& ecu) {
         ecu.bootLoader.start(upgradetest::kBootPlatform);
         ecu.bootLoader.faults.wrongAnswer = BootFaults::WrongAnswer{.record = 20};
       },
       JobEnd::RecordFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpgradeRig u;
    ASSERT_NO_FATAL_FAILURE(u.OnLine(0x102));
    u.WriteFiles(sim::PackageText({u.section}));
    u.Upgrader();
    ASSERT_TRUE(u.upgrader->Start(0));
    ASSERT_TRUE(
        u.rig.loop.advanceUntil([&] { return u.upgrader->Job().RecordsTaken() >= 10; }, plat::Ms(120'000)));
    u.rig.device.withEcu(0, [&](sim::SimEcu& ecu) { c.fault(ecu); });
    ASSERT_TRUE(
        u.rig.loop.advanceUntil([&] { return !u.upgrader->Running(); }, plat::Ms(3'600'000), plat::Ms(50)));
    EXPECT_EQ(u.upgrader->GetStatus().result, kUpgradeProgramFailed);
    EXPECT_EQ(u.upgrader->Job().End(), c.end) << static_cast<int>(u.upgrader->Job().End());
  }
}
