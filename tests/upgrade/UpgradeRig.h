#pragma once
// A firmware upgrader on virtual time against the simulated interface device: the real link in
// lockstep, the job run on the test's loop, the descriptor and package made here in a private
// firmware folder.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "link/usb/UsbRequests.h"
#include "sim/BootImage.h"
#include "sim/PackageMaker.h"
#include "support/LinkRig.h"
#include "support/UpgradeFiles.h"
#include "upgrade/TFirmwareUpgrade.h"

namespace upgradetest {

inline constexpr int kBootPlatform = 7;

struct UpgradeRig {
  linktest::LinkRig rig{linktest::LinkRig::DeviceClock::Virtual};
  TempFolder folder;
  std::shared_ptr<PlatformEntries> table = std::make_shared<PlatformEntries>(PlatformTable);
  sim::PackageSection section = sim::MakeSection(kBootPlatform, sim::SampleImageData);
  std::unique_ptr<TFirmwareUpgrade> upgrader;
  std::optional<std::uint16_t> secondEcuFirmware;  // an ECU on channel 1 as well, at this firmware

  UpgradeRig() {
    for (FirmwarePlatform& platform : *table) platform.FirmwareImage.reset();
  }
  ~UpgradeRig() {
    upgrader.reset();
    if (rig.comm) rig.comm->Stop();
  }

  TQzComm& comm() { return *rig.comm; }

  // The interface at `version` with an ECU of boot platform 7 on channel 0, on line.
  void OnLine(std::uint32_t version, const std::function<void(sim::SimEcu&)>& configure = {}) {
    rig.device.setVersion(version);
    sim::SimEcu ecu;
    ecu.bootPlatform = kBootPlatform;
    if (configure) configure(ecu);
    rig.device.attachEcu(0, ecu);
    if (secondEcuFirmware) {
      sim::SimEcu second;
      second.bootPlatform = kBootPlatform;
      second.setFirmwareVersion(*secondEcuFirmware);
      rig.device.attachEcu(1, second);
    }
    rig.startOnLine();
    rig.ticks(2);
    ASSERT_EQ(comm().GetLinkState(0), 2);
  }

  // The same at version 0x300, or with the ECU in its boot loader from the start, where the link
  // finds it.
  void OnLineOrInBootLoader(const std::function<void(sim::SimEcu&)>& configure, bool inBootLoader) {
    if (!inBootLoader) {
      OnLine(0x300, configure);
      return;
    }
    sim::SimEcu ecu;
    ecu.bootPlatform = kBootPlatform;
    configure(ecu);
    ecu.enterBootLoader();
    rig.device.attachEcu(0, ecu);
    rig.startOnLine();
    ASSERT_TRUE(rig.loop.advanceUntil([&] { return comm().GetLinkState(0) == 3; }, plat::Ms(2000)));
  }

  void WriteFiles(const std::string& packageText) {
    folder.Write("dolvex_v4_105.upd", packageText);
    folder.Write("DOLVEX.txt", sim::DescriptorText("3.7A", "dolvex_v4_105.upd"));
  }
  // The ECU's upgrader, its start delay passed.
  void Upgrader() {
    upgrader = std::make_unique<TFirmwareUpgrade>(500, rig.comm.get(), folder.Path(), "DOLVEX.txt",
                                                  TFirmwareUpgrade::RunOn::Loop, table);
    rig.loop.advance(plat::Ms(600));
  }
  // Starts a job and lets it run to its end; false when it did not end within `limit`.
  bool Run(int target = 0, plat::Ms limit = plat::Ms(3'600'000)) {
    if (!upgrader->Start(target)) return false;
    return rig.loop.advanceUntil([this] { return !upgrader->Running(); }, limit, plat::Ms(50));
  }

  // The data words the ECU's flash holds, and those the package carries.
  std::vector<std::uint32_t> Flash(int channel = 0) {
    std::vector<std::uint32_t> words;
    rig.device.withEcu(channel, [&](sim::SimEcu& ecu) {
      sim::SimFlash& flash = ecu.flash();
      for (std::uint32_t a = flash.firstWordAddress(); a <= flash.lastWordAddress(); a += 4)
        words.push_back(flash.word(a).value_or(0xFFFFFFFF));
    });
    return words;
  }
  std::vector<std::uint32_t> PackageData() const {
    std::vector<std::uint32_t> words;
    for (std::size_t i = 1; i < section.words.size(); i += 4) words.push_back(section.words[i]);
    return words;
  }
  bool InBootLoader(int channel = 0) {
    bool boot = false;
    rig.device.withEcu(channel, [&](sim::SimEcu& ecu) { boot = ecu.inBootLoader(); });
    return boot;
  }
  std::size_t Count(int code, std::size_t from = 0) const {
    const auto log = rig.device.log();
    std::size_t n = 0;
    for (std::size_t i = from; i < log.size(); ++i) n += log[i].code == code;
    return n;
  }
};

}  // namespace upgradetest
