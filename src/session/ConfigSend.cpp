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
  return session.LinkState(0) == kLinkStateOnLine;
}

// Lets the loop run for a while; a newer configuration change ends the wait at once.
void SendWait(const EcuSession& session, Ms step) {
  const int steps = IsSlowPlatform(session.PlatformNumber()) ? kSlowWaitSteps : kWaitSteps;
  for (int i = 0; i < steps; ++i) {
    plat::pumpingSleep(step);
    if (session.SendDue(OwedBlock::Configuration)) return;
  }
}

// Claims the send for this block, or says why not. A locked ECU gets nothing; the user hears of it
// once until the main timer re-arms the notice, and the status bar says that the ECU does not hold
// the working copy. The refused change goes out once the ECU takes changes. A block that owes the
// ECU nothing (the user put its words back) is no refused change: the locked ECU already holds it.
bool BeginSend(EcuSession& session, OwedBlock block, bool owed) {
  if (!session.ClaimSend()) return false;
  if (session.Unit1.LockWord & kLockConfigurationLocked) {
    if (!owed) {
      session.ForgetChangesNoLongerOwed(ExchangedMapPages(session));
      session.ReleaseSend();
      return false;
    }
    if (session.TakeLockNotice()) {
      session.ShowMessageBox(session.mainWindow().WindowTitleText(), kLockedConfigurationText);
    }
    session.SendRefusedByLock(block);
    session.ReleaseSend();
    return false;
  }
  return true;
}

// `superseded`: a newer change of the block stopped the send and is due in its turn. A block the ECU
// did not take after all attempts goes again on its own after a pause while it has tries left.
void EndSend(EcuSession& session, OwedBlock block, bool gaveUp, bool held, bool superseded) {
  if (gaveUp)
    session.SendGaveUp(block, kGaveUpRetryPauseTicks);
  else if (held)
    session.EcuTookBlock(block);
  if (!held && !superseded) session.CountSendNotHeld();
  session.ReleaseSend();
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
  const std::uint64_t takenBefore = session.WordsTakenFromEcu();
  const EcuSession::EcuBlocks ecuBefore = session.EcuContent();
  EcuSession::ConfigOperation operation(session);
  if (!read()) {
    session.RestoreEcuContent(ecuBefore);
    return false;
  }
  if (session.WordsTakenFromEcu() != takenBefore) {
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
  RefreshBeforeRead(session, comm, ConfigReadPause(session.PlatformNumber()));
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
    if (!OnSessionConnection(session, comm) ||
        (stopOnPendingChange && session.SendDue(OwedBlock::Configuration)))
      return SendEnd::Stopped;
    // The interface's copy of the block is brought up to date first, so that a word the ECU changed
    // by itself since the last write shows in the read-back (over the serial line the read asks the
    // ECU itself).
    if (!EachReadAsksTheEcu(comm)) {
      comm.RefreshConfig(session.Connection());
      SendWait(session, kConfigWaitStep);
    }
    if (session.SendDue(OwedBlock::Configuration) || ConnectionChanged(session, comm))
      return SendEnd::Stopped;
    const LinkResult answered = request();
    Block readBack{};
    copy(readBack);
    if (answered == LinkResult::Done && EcuChangedWordsNotOwed(readBack, wanted, ecu)) {
      if (!TakeEcuWords(session, retake))
        return EndOfFailedRead(session, comm, session.Debt(OwedBlock::Configuration).dueInTicks);
      wanted = working;
    } else {
      if (answered == LinkResult::Done && readBack == wanted && attempt >= kFirstCountingAttempt)
        return SendEnd::Held;
      write(wanted);
      SendWait(session, kConfigWaitStep);
      if (session.SendDue(OwedBlock::Configuration) || ConnectionChanged(session, comm))
        return SendEnd::Stopped;
    }
    if (++attempt == kSendAttempts) return SendEnd::GaveUp;
  }
}

}  // namespace

namespace {

// The user acted: every change whose send gave up goes again with this one, with its tries on its own
// renewed.
void RenewGaveUpRetries(EcuSession& session) {
  session.RenewRetries(kGaveUpRetries);
  session.GaveUpChangesDue();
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
  session.SendDueIn(OwedBlock::Configuration, kSendDelayTicks);
  if (session.MainTimerEnabled && !session.MainTimerEnabled() && session.MainTimerHandler)
    session.MainTimerHandler();
}

void MarkMapChanged(EcuSession& session, int page) {
  if (page >= 0 && page < kMapPages) session.NoteBlockChanged(MapPageBlock(page));
  session.MarkUnsaved();
  if (!EcuOnLine(session) || page < 0 || page >= kMapPages) return;
  RenewGaveUpRetries(session);
  session.SendDueIn(MapPageOwed(page), kSendDelayTicks);
}

namespace {

bool CountDown(EcuSession& session, OwedBlock block) {
  // A send waits for a re-read too: its writes would cross the read's requests.
  if (session.SendInProgress() || session.RereadInProgress()) return false;
  return session.CountDownDue(block);
}

}  // namespace

int ExchangedMapPages(const EcuSession& session) {
  return HasThreeMapPages(session.PlatformNumber(), session.FirmwareVersion()) ? kMapPages : 1;
}

void MakeRefusedChangesDue(EcuSession& session) {
  session.RefusedChangesDue();
}

void MakeChangesNotTakenDue(EcuSession& session) {
  session.RefusedChangesDue();
  session.GaveUpChangesDue();
}

void CountDownGaveUpRetries(EcuSession& session) {
  if (session.SendInProgress() || session.RereadInProgress()) return;
  session.CountDownRetryPauses();
}

bool IsConfigSendDue(EcuSession& session) {
  return CountDown(session, OwedBlock::Configuration);
}

bool IsMapSendDue(EcuSession& session, int page) {
  if (page < 0 || page >= kMapPages) return false;
  return CountDown(session, MapPageOwed(page));
}

bool SendConfiguration(EcuSession& session, TQzComm& comm) {
  if (!EcuOnLine(session)) return false;
  // A new connection is connected to first: its configuration replaces this one.
  if (ConnectionChanged(session, comm)) return false;
  constexpr OwedBlock block = OwedBlock::Configuration;
  if (!BeginSend(session, block, session.OwesConfiguration())) return false;
  const std::int32_t& due = session.Debt(block).dueInTicks;
  // The second block goes by the firmware the ECU reports now (as two identity frames agreed on
  // it), not by what the connect read.
  const bool hasCnf2 = static_cast<std::int16_t>(comm.GetEcuIdentity().firmware) > kLastFirmwareWithoutCnf2;
  const ConnectionNumber connection = session.Connection();
  const auto readCnf = [&] {
    return EcuStillHolds(
               session, comm, session.EcuCnf(), [&] { return comm.ReadCnf(connection); },
               [&](CnfBlock& block) { comm.CopyCnf(block); }) ||
           ReadCnfStable(session, comm);
  };
  const auto readCnf2 = [&] {
    return !hasCnf2 ||
           EcuStillHolds(
               session, comm, session.EcuCnf2(), [&] { return comm.ReadCnf2(connection); },
               [&](Cnf2Block& block) { comm.CopyCnf2(block); }) ||
           ReadCnf2Stable(session, comm);
  };
  if (const std::optional<SendEnd> end =
          ReadFirst(session, comm, due, [&] { return readCnf() && readCnf2(); })) {
    EndSend(session, block, *end == SendEnd::GaveUp, false, due != 0);
    return false;
  }
  if (!hasCnf2) session.EcuHoldsCnf2(session.WorkingCnf2());  // firmware without it: nothing of it is owed

  // A block the ECU already holds word for word (it took them before, or the user put them back) is
  // not written.
  SendEnd cnfEnd = SendEnd::Held;
  const bool cnfOwed = session.WorkingCnf() != session.EcuCnf();
  if (cnfOwed) {
    CnfBlock cnf = session.WorkingCnf();
    cnfEnd = SendBlock(
        session, comm, cnf, session.WorkingCnf(), session.EcuCnf(), true,
        [&] { return comm.ReadCnf(connection); }, [&](auto& block) { comm.CopyCnf(block); },
        [&](const auto& block) { comm.WriteCnf(block, connection); },
        [&] { return ReadCnfStable(session, comm); });
    if (cnfEnd == SendEnd::Held) session.EcuHoldsCnf(cnf);
  }
  std::optional<SendEnd> cnf2End;
  if (hasCnf2 && cnfEnd != SendEnd::Stopped && session.WorkingCnf2() != session.EcuCnf2()) {
    Cnf2Block cnf2 = session.WorkingCnf2();
    cnf2End = SendBlock(
        session, comm, cnf2, session.WorkingCnf2(), session.EcuCnf2(), !cnfOwed,
        [&] { return comm.ReadCnf2(connection); }, [&](auto& block) { comm.CopyCnf2(block); },
        [&](const auto& block) { comm.WriteCnf2(block, connection); },
        [&] { return ReadCnf2Stable(session, comm); });
    if (cnf2End == SendEnd::Held) session.EcuHoldsCnf2(cnf2);
  }

  const bool gaveUp = cnfEnd == SendEnd::GaveUp || cnf2End == SendEnd::GaveUp;
  const bool held = cnfEnd == SendEnd::Held && cnf2End.value_or(SendEnd::Held) == SendEnd::Held;
  EndSend(session, block, gaveUp, held, due != 0);
  return held;
}

bool SendMapPage(EcuSession& session, TQzComm& comm, int page) {
  if (page < 0 || page >= kMapPages) return false;
  if (page != 0 && !HasThreeMapPages(session.PlatformNumber(), session.FirmwareVersion())) return false;
  if (!EcuOnLine(session)) return false;
  const OwedBlock block = MapPageOwed(page);
  if (session.SendInProgress() || session.RereadInProgress()) {
    // Called directly while another send or a re-read waits: keep the change for a later turn, never
    // drop it.
    session.SendDueIn(block, kSendDelayTicks);
    return false;
  }
  if (ConnectionChanged(session, comm)) return false;
  const auto p = static_cast<std::size_t>(page);
  if (!BeginSend(session, block, session.OwesMapPage(page))) return false;
  const std::int32_t& pageCountdown = session.Debt(block).dueInTicks;
  const auto read = [&] { return ReadMapPageStable(session, comm, page); };
  if (const std::optional<SendEnd> end = ReadFirst(session, comm, pageCountdown, read)) {
    EndSend(session, block, *end == SendEnd::GaveUp, false, pageCountdown != 0);
    return false;
  }

  const ConnectionNumber connection = session.Connection();
  MapPage wanted = session.WorkingMapPage(p);
  // A page the ECU already holds byte for byte is not written.
  SendEnd end = session.OwesMapPage(page) ? SendEnd::Stopped : SendEnd::Held;
  for (int attempt = 0; end != SendEnd::Held && pageCountdown == 0 && OnSessionConnection(session, comm);) {
    if (!SelectEcuMapPage(session, comm, page)) break;
    MapPage readBack{};
    const MapReadResult result = ReadMapPage(comm, readBack, pageCountdown, connection);
    if (pageCountdown != 0 || ConnectionChanged(session, comm)) break;
    if (result == MapReadResult::Read && EcuChangedWordsNotOwed(readBack, wanted, session.EcuMapPage(page))) {
      // Cells the ECU changed by itself are taken, and the user's owed cells go over them.
      if (!TakeEcuWords(session, read)) {
        end = EndOfFailedRead(session, comm, pageCountdown);
        break;
      }
      wanted = session.WorkingMapPage(p);
    } else {
      if (result == MapReadResult::Read && readBack == wanted && attempt >= kFirstCountingAttempt) {
        end = SendEnd::Held;
        break;
      }
      comm.WriteMap(wanted, connection);
      // A newer configuration change cuts the map send short, and the page goes out again once the
      // configuration is sent; a newer change of the page is seen at the next read-back.
      SendWait(session, kMapWaitStep);
      if (session.SendDue(OwedBlock::Configuration)) {
        session.SendDueIn(block, 1);
        break;
      }
    }
    if (++attempt == kSendAttempts) {
      end = SendEnd::GaveUp;
      break;
    }
  }
  if (end == SendEnd::Held) session.EcuHoldsMapPage(page, wanted);
  EndSend(session, block, end == SendEnd::GaveUp, end == SendEnd::Held, pageCountdown != 0);
  return end == SendEnd::Held;
}
