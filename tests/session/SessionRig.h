#pragma once
// The session on virtual time against the simulated interface device: a real link thread in
// lockstep with the virtual clock, the session with a fake main window, and the main timer's tick
// on a 50 ms timer of the same loop (standing in for the main window's timer). The simulator keeps
// its log on the virtual clock, so request times are exact.

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "link/TQzComm.h"
#include "link/usb/ByteOrder.h"
#include "platform/ManualEventLoop.h"
#include "session/ConfigSend.h"
#include "session/FactoryDefaults.h"
#include "session/MainTimer.h"
#include "sim/SimBackend.h"
#include "sim/SimInterface.h"
#include "support/FakeMainWindow.h"
#include "support/SessionLinkStaging.h"

namespace sessiontest {

using plat::Ms;

// The main window as the session sees it, with a count of status-panel writes.
class DashboardWindow : public FakeMainWindow {
 public:
  // How often `text` was written to a panel.
  int writes(StatusPanel which, const std::string& text) const {
    return static_cast<int>(std::count(panelWrites.begin(), panelWrites.end(), std::pair{which, text}));
  }
};

// An ECU whose configuration needs no sanitising, so that connecting sends nothing.
inline sim::SimEcu SaneEcu() {
  sim::SimEcu ecu;
  std::copy(kGenericFactoryCnf.begin(), kGenericFactoryCnf.end(), ecu.cnf.begin());
  std::copy(kGenericFactoryCnf2.begin(), kGenericFactoryCnf2.end(), ecu.cnf2.begin());
  return ecu;
}

template <std::size_t N>
std::array<std::int16_t, N> WordsOf(const std::vector<std::uint8_t>& bytes) {
  std::array<std::int16_t, N> words{};
  for (std::size_t i = 0; i < N && 2 * i + 1 < bytes.size(); ++i)
    words[i] = static_cast<std::int16_t>(usb::Le16(bytes.data() + 2 * i));
  return words;
}

class SessionRig {
 public:
  plat::ManualEventLoop loop;
  sim::SimInterface device{loop.clock()};
  DashboardWindow window;
  EcuSession session{window};
  std::unique_ptr<TQzComm> comm;
  std::unique_ptr<MainTimer> mainTimer;
  std::unique_ptr<plat::Timer> timer1;

  ~SessionRig() {
    timer1.reset();
    if (comm) comm->Stop();
  }

  // Configure `device` first. Starts the link (its poll at 35 ms steps from now) and, unless told
  // otherwise, the main timer (50 ms steps).
  void start(bool runMainTimer = true) {
    comm = std::make_unique<TQzComm>(std::make_unique<sim::SimBackend>(device), &loop);
    comm->SetLockstep(true);
    session.LinkStateSource = [this](int channel) { return comm->GetLinkState(channel); };
    mainTimer = std::make_unique<MainTimer>(session, *comm);
    timer1 = loop.createTimer();
    timer1->setInterval(Ms(kMainTimerIntervalMs));
    timer1->setOnTimer([this] { mainTimer->Timer1Timer(); });
    session.MainTimerEnabled = [this] { return timer1->enabled(); };
    session.MainTimerHandler = [this] { mainTimer->Timer1Timer(); };
    timer1->setEnabled(runMainTimer);
  }

  // Starts the link only and waits until the first ECU is on line; the session then belongs to that
  // connection, as after a connect sequence.
  bool startLinkOnly() {
    start(false);
    if (!loop.advanceUntil([this] { return comm->GetLinkState(0) == 2; }, Ms(1000), Ms(35))) return false;
    SessionLinkTestAccess::AdoptConnection(session, comm->GetConnection());
    return true;
  }

  // Starts everything and runs until the connect sequence has completed (at most `limit`).
  bool startOnLine(Ms limit = Ms(5000)) {
    start();
    return loop.advanceUntil([this] { return session.IsConnected(); }, limit, Ms(10));
  }

  Ms now() { return loop.clock().now(); }

  std::vector<sim::SimInterface::LogEntry> entries(int code) const {
    std::vector<sim::SimInterface::LogEntry> result;
    for (const auto& entry : device.log())
      if (entry.code == code) result.push_back(entry);
    return result;
  }

  // The command frames channel 0 received with code `frameCode` in byte 0.
  int frames(std::uint8_t frameCode) const {
    int count = 0;
    for (const auto& entry : entries(usb::kRequestEcuFrame))
      if (!entry.data.empty() && entry.data[0] == frameCode) ++count;
    return count;
  }
};

}  // namespace sessiontest
