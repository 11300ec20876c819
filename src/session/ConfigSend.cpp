#include "session/ConfigSend.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "link/LiveWords.h"
#include "platform/EventLoop.h"
#include "session/ConfigRead.h"
#include "session/PlatformPredicates.h"
#include "session/SessionConnection.h"

namespace {

using plat::Ms;

constexpr Ms kConfigWaitStep{10};
constexpr Ms kMapWaitStep{25};
constexpr int kWaitSteps = 5;
constexpr int kSlowWaitSteps = 25;
constexpr std::int16_t kLastFirmwareWithoutCnf2 = 0x187;

enum class SendEnd {
  Held,     // a counting read-back matched: the ECU holds the block
  GaveUp,   // no counting read-back matched in all attempts
  Stopped,  // a newer change arrived, or the ECU went off line
};

bool EcuOnLine(const EcuSession& session) {
  return session.LinkState(0) == 2;
}

// Lets the loop run for a while; a newer configuration change ends the wait at once.
void SendWait(const EcuSession& session, Ms step) {
  const int steps = IsSlowPlatform(session.PlatformNumber) ? kSlowWaitSteps : kWaitSteps;
  for (int i = 0; i < steps; ++i) {
    plat::pumpingSleep(step);
    if (session.ConfigSendCountdown != 0) return;
  }
}

// Claims the send for this block, or says why not. A locked ECU gets nothing; the user hears of it
// once until the main timer re-arms the notice, and the status bar says that the ECU does not hold
// the working copy. The refused change is noted in `refused`, to go out once the ECU takes changes.
// A block that owes the ECU nothing (the user put its words back) is no refused change: the locked
// ECU already holds it.
bool BeginSend(EcuSession& session, bool owed, bool& refused) {
  if (session.SendInProgress) return false;
  session.SendInProgress = true;
  if (session.Unit1.LockWord & kLockConfigurationLocked) {
    if (!owed) {
      refused = false;
      session.SendInProgress = false;
      return false;
    }
    if (session.LockNoticeArmed) {
      session.LockNoticeArmed = false;
      session.ShowMessageBox(session.mainWindow().WindowTitleText(), kLockedConfigurationText);
    }
    refused = true;
    session.SendFailed = true;
    ++session.SendsNotHeld;
    session.SendInProgress = false;
    return false;
  }
  return true;
}

// The next tick sends a refused block, unless its wait already runs.
void MakeDue(bool& refused, std::int32_t& countdown) {
  if (std::exchange(refused, false) && countdown == 0) countdown = 1;
}

// `superseded`: a newer change of the block stopped the send and is due in its turn. A block the ECU
// did not take after all attempts is noted in `gaveUpFor`, to go again on its own after a pause while
// `retry` has tries left; one it holds is no longer.
void EndSend(EcuSession& session, bool gaveUp, bool held, bool superseded, bool& gaveUpFor,
             EcuSession::GaveUpRetry& retry) {
  if (gaveUp) {
    session.SendFailed = true;
    gaveUpFor = true;
    retry.ticks = retry.left > 0 ? kGaveUpRetryPauseTicks : 0;
    if (retry.left > 0) --retry.left;
  } else if (held) {
    gaveUpFor = false;
    retry.ticks = 0;
    session.SendFailed = session.RefusedByLock.Any() || session.SendsGaveUp.Any();
  }
  if (!held && !superseded) ++session.SendsNotHeld;
  session.SendInProgress = false;
}

// The ECU changed by itself a word the user owes it nothing in: `readBack` differs from `wanted`
// where `wanted` holds what the session last knew the ECU held (`ecu`).
template <typename Block>
bool EcuChangedWordsNotOwed(const Block& readBack, const Block& wanted, const Block& ecu) {
  for (std::size_t i = 0; i < wanted.size(); ++i)
    if (wanted[i] == ecu[i] && readBack[i] != wanted[i]) return true;
  return false;
}

// How a send ends when a read it needed did not complete: the ECU is gone or a newer change is due
// (stopped), or the ECU did not answer in agreement (given up).
SendEnd EndOfFailedRead(const EcuSession& session, const TQzComm& comm, const std::int32_t& countdown) {
  return !OnSessionConnection(session, comm) || countdown != 0 ? SendEnd::Stopped : SendEnd::GaveUp;
}

// Reads the block again (`read`: agreed reads, each word the user does not owe taken from the ECU)
// and tells listeners when that changed the working copy. False when the read did not complete; the
// session's idea of the ECU's block is then as before it.
bool TakeEcuWords(EcuSession& session, const std::function<bool()>& read) {
  const EcuSession::FileContent before = session.ContentForFile();
  const EcuSession::EcuBlocks ecuBefore = session.EcuContent();
  EcuSession::ConfigOperation operation(session);
  if (!read()) {
    session.RestoreEcuContent(ecuBefore);
    return false;
  }
  if (session.ContentForFile() != before) {
    session.NoteReplaced({ConfigBlock::Cnf, ConfigBlock::Cnf2, ConfigBlock::MapPage0});
    session.ForgetFileNotHoldingWorkingCopy(before, true);
  }
  return true;
}

// One fresh read of the block finds it as the session last knew the ECU held it (`known`): there is
// nothing of the ECU's to take, and the agreed reads are spared (over a serial line each costs the
// block's wire time).
template <typename Block, typename Request, typename Copy>
bool EcuStillHolds(EcuSession& session, TQzComm& comm, const Block& known, Request request, Copy copy) {
  if (!OnSessionConnection(session, comm)) return false;
  RefreshBeforeRead(session, comm, ConfigReadPause(session.PlatformNumber));
  if (request() != LinkResult::Done || ConnectionChanged(session, comm)) return false;
  Block read{};
  copy(read);
  return read == known;
}

// Writes one configuration block in attempts with read-back. `request` asks the ECU for its block,
// `copy` takes what it answered, `write` sends `wanted`. A read-back that did not arrive never counts
// as a match. A read-back in which the ECU changed words the user does not owe it (`ecu`: the ECU's
// block as last read) has them taken: `retake` reads the block again into the working copy
// (`working`), and the user's owed words go over that. Only the first stage stops before its first
// read for a pending change. The send stops as soon as the link has another connection: whatever
// answers now is read before anything is written to it.
template <typename Block, typename Request, typename Copy, typename Write>
SendEnd SendBlock(EcuSession& session, TQzComm& comm, Block& wanted, const Block& working, const Block& ecu,
                  bool stopOnPendingChange, Request request, Copy copy, Write write,
                  const std::function<bool()>& retake) {
  for (int attempt = 0;;) {
    if (!OnSessionConnection(session, comm) || (stopOnPendingChange && session.ConfigSendCountdown != 0))
      return SendEnd::Stopped;
    // The interface's copy of the block is brought up to date first, so that a word the ECU changed
    // by itself since the last write shows in the read-back (over the serial line the read asks the
    // ECU itself).
    if (!EachReadAsksTheEcu(comm)) {
      comm.RefreshConfig(session.Connection);
      SendWait(session, kConfigWaitStep);
    }
    if (session.ConfigSendCountdown != 0 || ConnectionChanged(session, comm)) return SendEnd::Stopped;
    const LinkResult answered = request();
    Block readBack{};
    copy(readBack);
    if (answered == LinkResult::Done && EcuChangedWordsNotOwed(readBack, wanted, ecu)) {
      if (!TakeEcuWords(session, retake)) return EndOfFailedRead(session, comm, session.ConfigSendCountdown);
      wanted = working;
    } else {
      if (answered == LinkResult::Done && readBack == wanted && attempt >= kFirstCountingAttempt)
        return SendEnd::Held;
      write(wanted);
      SendWait(session, kConfigWaitStep);
      if (session.ConfigSendCountdown != 0 || ConnectionChanged(session, comm)) return SendEnd::Stopped;
    }
    if (++attempt == kSendAttempts) return SendEnd::GaveUp;
  }
}

}  // namespace

namespace {

// The user acted: every change whose send gave up goes again with this one, with its tries on its own
// renewed.
void RenewGaveUpRetries(EcuSession& session) {
  for (auto& retry : session.GaveUpRetries) retry = {kGaveUpRetries, 0};
  MakeGaveUpChangesDue(session);
}

// Every send reads its block first: the ECU may have changed words since the session last read it
// (a calibration settling), and the send puts the user's owed words over what the ECU holds now, never
// older words over what it changed. Nothing when the read went; otherwise how the send ends.
std::optional<SendEnd> ReadFirst(EcuSession& session, const TQzComm& comm, const std::int32_t& countdown,
                                 const std::function<bool()>& read) {
  if (TakeEcuWords(session, read)) return std::nullopt;
  return EndOfFailedRead(session, comm, countdown);
}

}  // namespace

void MarkConfigChanged(EcuSession& session) {
  EcuSession::ConfigOperation operation(session);
  session.MarkUnsaved();
  if (!EcuOnLine(session)) return;
  RenewGaveUpRetries(session);
  session.ConfigSendCountdown = kSendDelayTicks;
  if (session.MainTimerEnabled && !session.MainTimerEnabled() && session.MainTimerHandler)
    session.MainTimerHandler();
}

void MarkMapChanged(EcuSession& session, int page) {
  if (page >= 0 && page < kMapPages) session.NoteBlockChanged(MapPageBlock(page));
  session.MarkUnsaved();
  if (!EcuOnLine(session) || page < 0 || page >= kMapPages) return;
  RenewGaveUpRetries(session);
  session.MapSendCountdown[page] = kSendDelayTicks;
}

namespace {

bool CountDown(std::int32_t& countdown, const EcuSession& session) {
  // A send waits for a re-read too: its writes would cross the read's requests.
  if (countdown == 0 || session.SendInProgress || session.RereadInProgress) return false;
  return --countdown == 0;
}

}  // namespace

int ExchangedMapPages(const EcuSession& session) {
  return HasThreeMapPages(session.PlatformNumber, session.FirmwareVersion) ? kMapPages : 1;
}

namespace {

void MakeDue(EcuSession::ChangesNotTaken& changes, EcuSession& session) {
  MakeDue(changes.config, session.ConfigSendCountdown);
  for (int page = 0; page < kMapPages; ++page)
    MakeDue(changes.maps[static_cast<std::size_t>(page)], session.MapSendCountdown[page]);
}

}  // namespace

void MakeRefusedChangesDue(EcuSession& session) {
  MakeDue(session.RefusedByLock, session);
}

void MakeGaveUpChangesDue(EcuSession& session) {
  MakeDue(session.SendsGaveUp, session);
}

void MakeChangesNotTakenDue(EcuSession& session) {
  MakeDue(session.RefusedByLock, session);
  MakeDue(session.SendsGaveUp, session);
}

void CountDownGaveUpRetries(EcuSession& session) {
  if (session.SendInProgress || session.RereadInProgress) return;
  auto& config = session.GaveUpRetries[0];
  if (config.ticks > 0 && --config.ticks == 0)
    MakeDue(session.SendsGaveUp.config, session.ConfigSendCountdown);
  for (int page = 0; page < kMapPages; ++page) {
    auto& retry = session.GaveUpRetries[static_cast<std::size_t>(1 + page)];
    if (retry.ticks > 0 && --retry.ticks == 0)
      MakeDue(session.SendsGaveUp.maps[static_cast<std::size_t>(page)], session.MapSendCountdown[page]);
  }
}

bool IsConfigSendDue(EcuSession& session) {
  return CountDown(session.ConfigSendCountdown, session);
}

bool IsMapSendDue(EcuSession& session, int page) {
  if (page < 0 || page >= kMapPages) return false;
  return CountDown(session.MapSendCountdown[page], session);
}

bool SendConfiguration(EcuSession& session, TQzComm& comm) {
  if (!EcuOnLine(session)) {
    session.ClearModifiedFlags();
    return false;
  }
  // A new connection is connected to first: its configuration replaces this one.
  if (ConnectionChanged(session, comm)) return false;
  if (!BeginSend(session, session.OwesConfiguration(), session.RefusedByLock.config)) return false;
  auto& retry = session.GaveUpRetries[0];
  // The second block goes by the firmware the ECU reports now (as two identity frames agreed on
  // it), not by what the connect read.
  const bool hasCnf2 = static_cast<std::int16_t>(comm.GetEcuIdentity().firmware) > kLastFirmwareWithoutCnf2;
  const ConnectionNumber connection = session.Connection;
  const auto readCnf = [&] {
    return EcuStillHolds(
               session, comm, session.EcuCnf, [&] { return comm.ReadCnf(connection); },
               [&](CnfBlock& block) { comm.CopyCnf(block); }) ||
           ReadCnfStable(session, comm);
  };
  const auto readCnf2 = [&] {
    return !hasCnf2 ||
           EcuStillHolds(
               session, comm, session.EcuCnf2, [&] { return comm.ReadCnf2(connection); },
               [&](Cnf2Block& block) { comm.CopyCnf2(block); }) ||
           ReadCnf2Stable(session, comm);
  };
  if (const std::optional<SendEnd> end =
          ReadFirst(session, comm, session.ConfigSendCountdown, [&] { return readCnf() && readCnf2(); })) {
    EndSend(session, *end == SendEnd::GaveUp, false, session.ConfigSendCountdown != 0,
            session.SendsGaveUp.config, retry);
    return false;
  }
  if (!hasCnf2) session.EcuHoldsCnf2(session.CNF2);  // firmware without it: nothing of it is owed

  // A block the ECU already holds word for word (it took them before, or the user put them back) is
  // not written.
  SendEnd cnfEnd = SendEnd::Held;
  const bool cnfOwed = session.CNF != session.EcuCnf;
  if (cnfOwed) {
    CnfBlock cnf = session.CNF;
    cnfEnd = SendBlock(
        session, comm, cnf, session.CNF, session.EcuCnf, true, [&] { return comm.ReadCnf(connection); },
        [&](auto& block) { comm.CopyCnf(block); },
        [&](const auto& block) { comm.WriteCnf(block, connection); },
        [&] { return ReadCnfStable(session, comm); });
    if (cnfEnd == SendEnd::Held) session.EcuHoldsCnf(cnf);
  }
  std::optional<SendEnd> cnf2End;
  if (hasCnf2 && cnfEnd != SendEnd::Stopped && session.CNF2 != session.EcuCnf2) {
    Cnf2Block cnf2 = session.CNF2;
    cnf2End = SendBlock(
        session, comm, cnf2, session.CNF2, session.EcuCnf2, !cnfOwed,
        [&] { return comm.ReadCnf2(connection); }, [&](auto& block) { comm.CopyCnf2(block); },
        [&](const auto& block) { comm.WriteCnf2(block, connection); },
        [&] { return ReadCnf2Stable(session, comm); });
    if (cnf2End == SendEnd::Held) session.EcuHoldsCnf2(cnf2);
  }

  const bool gaveUp = cnfEnd == SendEnd::GaveUp || cnf2End == SendEnd::GaveUp;
  const bool held = cnfEnd == SendEnd::Held && cnf2End.value_or(SendEnd::Held) == SendEnd::Held;
  EndSend(session, gaveUp, held, session.ConfigSendCountdown != 0, session.SendsGaveUp.config, retry);
  return held;
}

bool SendMapPage(EcuSession& session, TQzComm& comm, int page) {
  if (page < 0 || page >= kMapPages) return false;
  if (page != 0 && !HasThreeMapPages(session.PlatformNumber, session.FirmwareVersion)) return false;
  if (!EcuOnLine(session)) {
    session.ClearModifiedFlags();
    return false;
  }
  if (session.SendInProgress || session.RereadInProgress) {
    // Called directly while another send or a re-read waits: keep the change for a later turn, never
    // drop it.
    session.MapSendCountdown[page] = kSendDelayTicks;
    return false;
  }
  if (ConnectionChanged(session, comm)) return false;
  const auto p = static_cast<std::size_t>(page);
  if (!BeginSend(session, session.OwesMapPage(page), session.RefusedByLock.maps[p])) return false;
  auto& retry = session.GaveUpRetries[1 + p];
  std::int32_t& pageCountdown = session.MapSendCountdown[page];
  const auto read = [&] { return ReadMapPageStable(session, comm, page); };
  if (const std::optional<SendEnd> end = ReadFirst(session, comm, pageCountdown, read)) {
    EndSend(session, *end == SendEnd::GaveUp, false, pageCountdown != 0, session.SendsGaveUp.maps[p], retry);
    return false;
  }

  const ConnectionNumber connection = session.Connection;
  MapPage wanted = session.MapPages[p];
  // A page the ECU already holds byte for byte is not written.
  SendEnd end = session.OwesMapPage(page) ? SendEnd::Stopped : SendEnd::Held;
  for (int attempt = 0; end != SendEnd::Held && pageCountdown == 0 && OnSessionConnection(session, comm);) {
    if (!SelectEcuMapPage(session, comm, page)) break;
    MapPage readBack{};
    const MapReadResult result = ReadMapPage(comm, readBack, pageCountdown, connection);
    if (pageCountdown != 0 || ConnectionChanged(session, comm)) break;
    if (result == MapReadResult::Read && EcuChangedWordsNotOwed(readBack, wanted, session.EcuMapPages[p])) {
      // Cells the ECU changed by itself are taken, and the user's owed cells go over them.
      if (!TakeEcuWords(session, read)) {
        end = EndOfFailedRead(session, comm, pageCountdown);
        break;
      }
      wanted = session.MapPages[p];
    } else {
      if (result == MapReadResult::Read && readBack == wanted && attempt >= kFirstCountingAttempt) {
        end = SendEnd::Held;
        break;
      }
      comm.WriteMap(wanted, connection);
      // A newer configuration change cuts the map send short, and the page goes out again once the
      // configuration is sent; a newer change of the page is seen at the next read-back.
      SendWait(session, kMapWaitStep);
      if (session.ConfigSendCountdown != 0) {
        pageCountdown = 1;
        break;
      }
    }
    if (++attempt == kSendAttempts) {
      end = SendEnd::GaveUp;
      break;
    }
  }
  if (end == SendEnd::Held) session.EcuHoldsMapPage(page, wanted);
  EndSend(session, end == SendEnd::GaveUp, end == SendEnd::Held, pageCountdown != 0,
          session.SendsGaveUp.maps[p], retry);
  return end == SendEnd::Held;
}
