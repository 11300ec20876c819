// The whole program through its libusb back end against the simulated interface served by umockdev,
// in real time, while the device answers some requests only after the link gave up on them: what the
// program shows and keeps comes only from the answers to its own requests, and it comes back on line.
#include <gtest/gtest.h>

#ifdef MERVANE_HAVE_UMOCKDEV

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/TFMain.h"
#include "e2e/ProgramRig.h"
#include "link/usb/LibusbBackend.h"
#include "platform/qt/QtEventLoop.h"
#include "sim/SimInterface.h"
#include "sim/UmockdevDevice.h"
#include "support/LogCapture.h"
#include "support/UnderUmockdev.h"
#include "support/WaitUntil.h"

namespace {

// Margins for a loaded machine under the sanitizers; each wait ends as soon as its condition holds.
constexpr std::chrono::seconds kOnLineWait{60};
constexpr std::chrono::seconds kLateRoundWait{120};
constexpr std::int16_t kEngineSpeed = 1730;

// Everything the program shows or keeps that a stale answer could have written.
class Watch {
 public:
  Watch(TFMain& window, sim::SimInterface& device) : window_(window), device_(device) {}

  // Looks once; true when the program is on line with the ECU.
  bool look() {
    TQzComm& comm = *window_.Comm;
    const std::uint16_t version = comm.GetInterfaceVersion();
    if (version != 0 && version != 0x300) note("interface version " + std::to_string(version));
    const std::string shown = window_.StatusPanelText(StatusPanel::TrellikVersion);
    if (shown.starts_with("Trellik V") && shown != "Trellik V 3.00") note("status bar: " + shown);
    if (comm.GetLinkState(0) == 2) {
      const std::int16_t speed = comm.GetVidWord(32);
      if (speed != 0 && speed != kEngineSpeed) note("engine speed " + std::to_string(speed));
      const std::int16_t firmware = comm.GetVidWord(6);
      if (firmware != 0 && firmware != 0x379) note("ECU firmware " + std::to_string(firmware));
      const std::int16_t platform = comm.GetVid2Word(0x77);
      if (platform != 0 && platform != 0x16) note("ECU platform " + std::to_string(platform));
    }
    const bool onLine = window_.Session.IsConnected();
    if (onLine && window_.Session.WorkingCnf() != ecuCnf())
      note("the session's configuration differs from the ECU's");
    return onLine;
  }

  const std::vector<std::string>& wrong() const { return wrong_; }

 private:
  std::array<std::int16_t, usb::kCnfWords> ecuCnf() {
    std::array<std::int16_t, usb::kCnfWords> words{};
    device_.withEcu(0, [&](sim::SimEcu& e) { words = e.cnf; });
    return words;
  }
  void note(std::string what) {
    if (std::ranges::find(wrong_, what) == wrong_.end()) wrong_.push_back(std::move(what));
  }

  TFMain& window_;
  sim::SimInterface& device_;
  std::vector<std::string> wrong_;
};

}  // namespace

TEST(LateAnswersEndToEnd, NoValueComesFromALateAnswerAndTheProgramComesBackOnLine) {
  if (!simtest::EnterUmockdev(std::chrono::seconds(280))) return;
  plat::QtEventLoop loop;
  testsupport::LogCapture log;
  sim::SimInterface device;
  sim::SimEcu ecu;  // firmware 0x379, platform 0x16
  TakenAsItIs(ecu);
  ecu.setEngineSpeed(kEngineSpeed);
  device.attachEcu(0, ecu);
  sim::UmockdevDevice attachment{device};
  ASSERT_TRUE(attachment.ok());
  ASSERT_TRUE(attachment.settle());

  {
    TFMain window(nullptr, usb::MakeLibusbBackend());
    Watch watch(window, device);
    ASSERT_TRUE(WaitUntil([&] { return watch.look(); }, kOnLineWait));

    // The time answer comes after its 1,000 ms time-out, the configuration after its 100 ms one:
    // both while the link is closed and before it opens the device again. The drop of the first
    // brings the connect sequence, whose configuration read the second hits.
    device.injectLateAnswer(usb::kRequestReadTime, sim::Ms(1300));
    device.injectLateAnswer(usb::kRequestReadCnf, sim::Ms(400));
    const auto dropped = [&](const char* request) {
      for (const std::string& line : log.lines("USB link dropped: "))
        if (line.starts_with(std::string("USB link dropped: ") + request)) return true;
      return false;
    };
    QElapsedTimer sinceBoth;
    ASSERT_TRUE(WaitUntil(
        [&] {
          const bool onLine = watch.look();
          if (!sinceBoth.isValid() && dropped("request 7 ") && dropped("request 9 ")) sinceBoth.start();
          // Long enough after the second drop that the program has been off line and is back.
          return onLine && sinceBoth.isValid() && sinceBoth.elapsed() > 5000;
        },
        kLateRoundWait))
        << "drops so far: " << testing::PrintToString(log.lines("USB link dropped"));
    EXPECT_TRUE(WaitUntil([&] { return watch.look() && !window.Session.SendInProgress(); }, kOnLineWait));
    EXPECT_EQ(window.StatusPanelText(StatusPanel::StatusComm), "On Line");
    EXPECT_EQ(window.StatusPanelText(StatusPanel::TrellikVersion), "Trellik V 3.00");
    EXPECT_EQ(watch.wrong(), std::vector<std::string>{});

    const auto drops = log.lines("USB link dropped: ");
    for (const std::string& line : drops) {
      // The time-outs name libusb's error; no drop comes from bytes that an earlier request left.
      EXPECT_EQ(line.find("earlier request"), std::string::npos) << line;
      EXPECT_EQ(line.find("OVERFLOW"), std::string::npos) << line;
    }
    for (const char* request :
         {"request 7 (time, interface): reading the answer failed: LIBUSB_ERROR_TIMEOUT",
          "request 9 (read the configuration, interface): reading the answer failed: "
          "LIBUSB_ERROR_TIMEOUT"})
      EXPECT_TRUE(dropped(request)) << request << " in " << testing::PrintToString(drops);
    EXPECT_TRUE(window.close());
  }
  EXPECT_TRUE(device.violations().empty()) << testing::PrintToString(device.violations());
}

#else

TEST(LateAnswersEndToEnd, NeedsUmockdev) {
  GTEST_SKIP() << "umockdev is not installed (scripts/deps installs it)";
}

#endif
