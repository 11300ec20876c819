#pragma once
// The configuration pages in the whole program against the simulated interface device: the program
// rig with the session, the pages found by name, their activation, and a wait until the link has
// gone quiet (no configuration read or write in the simulator's log and no send due).

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/StartupValues.h"
#include "e2e/ProgramRig.h"
#include "editors/ConfigPage.h"
#include "link/LiveWords.h"
#include "platform/qt/Translation.h"
#include "session/ConfigItems.h"
#include "support/LanguageMenu.h"
#include "support/SessionLinkStaging.h"

class PageRig : public ProgramRig {
 protected:
  // Words of the second block that the advanced ID page shows as they are: its load repairs nothing.
  static void AdvancedIdWordsAsTheyAre(sim::SimEcu& ecu) {
    ecu.cnf2[kCnf2AnguloAvancePigVsPin] = 0;
    ecu.cnf2[kCnf2InyectoresYPulsos] = 4;
    ecu.cnf2[kCnf2QmaxPulsosPorCicloASutituir] = 1;
    ecu.cnf2[kCnf2ReduccionEmuTps1] = -50;
  }

  EcuSession& Session() { return window->Session; }

  // Starts the program with the ECU on line and waits until the link has gone quiet.
  void StartOnLine() {
    ASSERT_NO_FATAL_FAILURE(ProgramRig::StartOnLine());
    Settle();
  }

  template <class Page>
  Page* PageNamed(const char* name) {
    return qobject_cast<Page*>(window->Window(name));
  }
  // Waits until the page is shown and active (its timer runs from then on).
  static bool Activated(ConfigPage* page) {
    return WaitUntil([page] { return page->isVisible() && page->isActiveWindow(); });
  }
  // The user clicks a shown window, and the window system makes it the active one.
  static bool ClickOn(QWidget* shown) {
    shown->activateWindow();
    return WaitUntil([shown] { return shown->isActiveWindow(); });
  }
  // One click on a control of a window that is not the active one, as the window system delivers
  // it: the press, the activation the press brings (the window is raised and given the focus), then
  // the release.
  static bool ClickBringingForward(QWidget* control) {
    QWidget* shown = control->window();
    const QPoint at = control->mapTo(shown, control->rect().center());
    QTest::mousePress(shown->windowHandle(), Qt::LeftButton, {}, at);
    shown->activateWindow();
    const bool activated = WaitUntil([shown] { return shown->isActiveWindow(); });
    QTest::mouseRelease(shown->windowHandle(), Qt::LeftButton, {}, at);
    return activated;
  }

  int CnfReads() { return device.count(usb::kRequestReadCnf); }
  int CnfWrites() { return device.count(usb::kRequestWriteCnf); }
  // After a send and a page's re-read: word `item` of the first block holds `value` in the session
  // and at the ECU, and the re-read came after the send (a send ends with one read-back; the re-read
  // adds more).
  void ExpectSentBeforeTheReread(int item, int value) {
    EXPECT_EQ(Session().WorkingCnf()[std::size_t(item)], value);
    EXPECT_TRUE(EcuHolds({{item, value}}));
    EXPECT_GT(CnfReadsAfterLastWrite(), 1) << "the re-read came after the send";
  }
  // The first block's reads logged since its last write.
  int CnfReadsAfterLastWrite() {
    int reads = 0;
    for (const auto& entry : device.log()) {
      if (entry.code == usb::kRequestWriteCnf) reads = 0;
      if (entry.code == usb::kRequestReadCnf) ++reads;
    }
    return reads;
  }
  // Waits until no configuration read or write has been logged for `quietMs` and no send is due.
  void Settle(int quietMs = 700) {
    int reads = -1;
    int writes = -1;
    QElapsedTimer quiet;
    ASSERT_TRUE(WaitUntil(
        [&] {
          const int nowReads = CnfReads();
          const int nowWrites = CnfWrites();
          if (nowReads != reads || nowWrites != writes || Session().SendInProgress() ||
              Session().Debt(OwedBlock::Configuration).dueInTicks != 0) {
            reads = nowReads;
            writes = nowWrites;
            quiet.start();
          }
          return quiet.elapsed() >= quietMs;
        },
        60s));
  }

  // The second configuration block the ECU on `channel` holds.
  std::array<std::int16_t, usb::kCnf2Words> EcuCnf2(int channel = 0) {
    std::array<std::int16_t, usb::kCnf2Words> words{};
    device.withEcu(channel, [&](sim::SimEcu& e) { words = e.cnf2; });
    return words;
  }
  // Whether the ECU on channel 0 holds every (word, value) pair of its second block.
  bool EcuCnf2Holds(const std::vector<std::pair<int, int>>& words) {
    const auto held = EcuCnf2();
    return std::ranges::all_of(
        words, [&](const auto& word) { return held[std::size_t(word.first)] == word.second; });
  }

  // The program's catalogues with English in use; a test then switches as the user does. Call before
  // Start, and plat::ResetTranslations() at the end.
  static void UseCataloguesInEnglish() {
    plat::ResetTranslations();
    plat::SetLocaleFolder(AppDir + "locale");
    plat::UseLanguage("en");
    plat::InstallMessageTranslator();
  }
  // Help > Language > the language of `code`, as the user chooses it; false when there is none.
  bool ChooseLanguage(const QString& code) { return ::ChooseLanguage(*window, code); }

  // The ECU reports `firmware` from now on; waits until the link and the main timer's copy have it.
  // Other firmware is another ECU to the link, a new connection; the session takes it as a connect
  // would, also firmware that never completes a connect (0x101 to 0x225), so that the gates read it.
  void SetLiveFirmware(std::uint16_t firmware) {
    const EcuIdentity before = window->Comm->GetEcuIdentity();
    SessionLinkTestAccess::HoldTimer(Session(), true);  // no tick connects meanwhile
    Ecu(0, [firmware](sim::SimEcu& e) { e.setFirmwareVersion(firmware); });
    const bool taken = before.firmware == firmware || WaitUntil([&] {
                         const EcuIdentity now = window->Comm->GetEcuIdentity();
                         return now.firmware == firmware && now.connection != before.connection;
                       });
    SessionLinkTestAccess::AdoptConnection(Session(), window->Comm->GetConnection());
    Session().IdentifyEcu(Session().PlatformNumber(), firmware);
    SessionLinkTestAccess::HoldTimer(Session(), false);
    ASSERT_TRUE(taken);
    ASSERT_TRUE(WaitUntil([&] {
      return window->Comm->GetVidWord(kVidFirmwareVersion) == static_cast<std::int16_t>(firmware) &&
             Session().Unit1.LiveFirmwareVersion == firmware;
    }));
  }
};
