#include "session/ConfigRead.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <span>

#include "platform/EventLoop.h"
#include "session/PlatformPredicates.h"
#include "session/SessionConnection.h"

namespace {

using plat::Ms;

constexpr Ms kSelectPagePause{50};
constexpr int kThreePageSelections = 20;
constexpr int kMapRequestsPerRead = 3;
constexpr Ms kMapArrivalPause{100};
constexpr std::uint8_t kSendMapCode = 0x01;

// The first read must never look like a repetition of the one before it.
constexpr std::int16_t kWordSeed = static_cast<std::int16_t>(0xAAAA);
constexpr std::uint8_t kByteSeed = 0xAA;

// A window's re-read, or a send reading its block again before it writes, takes every word of the
// ECU's except those the working copy owes it: the user's words the ECU has not taken stay over it.
// The connect sequence's read takes the ECU's configuration whatever came before: a change made
// meanwhile was made on the previous connection's configuration.
bool KeepsOwedWords(const EcuSession& session) {
  return session.RereadInProgress() || session.SendInProgress();
}

constexpr std::int32_t kNoSendAwaited = 0;

// How one read of a block went.
enum class BlockRead {
  Fresh,     // the current copy holds the block as the ECU just sent it
  AskAgain,  // part of the ECU's answer was lost on the way
  Failed,    // the link left the ECU, the ECU did not answer at all, or the block must not be read
};

BlockRead BlockReadFrom(LinkResult result) {
  if (result == LinkResult::Done) return BlockRead::Fresh;
  return result == LinkResult::Failed ? BlockRead::AskAgain : BlockRead::Failed;
}

// A request whose answer came in part is asked again on its own, up to kReadRetries times.
bool MayAskAgain(bool cutShort, int retry) {
  return cutShort && retry < kReadRetries;
}

// Reads a block until two successive reads agree from the fourth on. `read` fills the current copy
// and says how that went; a read whose answer was cut short is asked again on its own, up to
// kReadRetries times, and the reads before it still count. `accept` takes the agreed block.
template <typename Word, std::size_t N, typename Read, typename Accept>
bool StableRead(EcuSession& session, TQzComm& comm, Word seed, Ms pause, Read read, Accept accept) {
  std::unique_lock lock(session.ConfigReadLock, std::try_to_lock);
  if (!lock.owns_lock()) return false;  // another thread reads; the owner may read again
  std::array<Word, N> previous;
  previous.fill(seed);
  std::array<Word, N> current{};
  const auto readOnce = [&] {
    for (int retry = 0;; ++retry) {
      if (!OnSessionConnection(session, comm)) return false;
      const BlockRead outcome = read(current);
      // A block copied after the connection changed may be the next ECU's.
      if (ConnectionChanged(session, comm)) return false;
      if (!MayAskAgain(outcome == BlockRead::AskAgain, retry)) return outcome == BlockRead::Fresh;
    }
  };
  for (int n = 0; n < kStableReads; ++n) {
    if (!readOnce()) return false;
    int differing = 0;
    for (std::size_t i = 0; i < N; ++i) {
      if (current[i] != previous[i]) {
        ++differing;
        previous[i] = current[i];
      }
    }
    if (n >= kFirstAcceptedRead && differing == 0) {
      accept(current);
      return true;
    }
    RefreshBeforeRead(session, comm, pause);
  }
  return false;
}

}  // namespace

bool EachReadAsksTheEcu(const TQzComm& comm) {
  return comm.GetLinkKind() == LinkKind::Serial;
}

void RefreshBeforeRead(const EcuSession& session, TQzComm& comm, Ms pause) {
  if (EachReadAsksTheEcu(comm)) return;
  comm.RefreshConfig(session.Connection());
  plat::currentClock().sleep(pause);  // the ECU needs the time; nothing else may run meanwhile
}

Ms ConfigReadPause(std::int32_t platformNumber) {
  return Ms(IsSlowPlatform(platformNumber) ? 350 : 100);
}

Ms MapReadPause(std::int32_t platformNumber) {
  return Ms(IsSlowPlatform(platformNumber) ? 500 : 100);
}

namespace {

// One block as the read took it. A read that does not complete gives back what the block was before
// the read (as a Cancel meanwhile left it) in each word it took that still holds what it took: a word
// the user changed since keeps the edit.
template <typename Word, std::size_t N>
struct TakenBlock {
  std::optional<std::array<Word, N>> taken;

  // `now` with every word the read took, and nobody changed since, as it was `before`.
  std::array<Word, N> GivenBack(std::array<Word, N> now, const std::array<Word, N>& before) const {
    if (!taken) return now;
    for (std::size_t i = 0; i < N; ++i)
      if (now[i] == (*taken)[i]) now[i] = before[i];
    return now;
  }
};

// The read is under way from construction to destruction: the session knows where it started from.
class ReadUnderWay {
 public:
  ReadUnderWay(EcuSession& session, EcuSession::WorkingCopyAtRead& start) : session_(session) {
    session_.BeginRead(start);
  }
  ~ReadUnderWay() { session_.EndRead(); }
  ReadUnderWay(const ReadUnderWay&) = delete;
  ReadUnderWay& operator=(const ReadUnderWay&) = delete;

 private:
  EcuSession& session_;
};

}  // namespace

bool ReadConfigurationFromEcu(EcuSession& session, TQzComm& comm, const std::function<bool()>& acceptable) {
  const Ms pause = ConfigReadPause(session.PlatformNumber());
  if (!EachReadAsksTheEcu(comm)) plat::currentClock().sleep(pause);
  RefreshBeforeRead(session, comm, pause);
  const std::uint64_t replacements = session.Replacements();
  const EcuSession::FileContent replaced = session.ContentForFile();
  const std::uint64_t takenAtStart = session.WordsTakenFromEcu();
  EcuSession::WorkingCopyAtRead start{
      session.WorkingCnf(),
      session.WorkingCnf2(),
      {session.WorkingMapPage(0), session.WorkingMapPage(1), session.WorkingMapPage(2)}};
  const ReadUnderWay underWay(session, start);
  const EcuSession::EcuBlocks ecuBefore = session.EcuContent();
  TakenBlock<std::int16_t, kCnfWords> cnf;
  TakenBlock<std::int16_t, kCnf2Words> cnf2;
  std::array<TakenBlock<std::uint8_t, kMapPageBytes>, kMapPages> maps;
  // Listeners hear of the read once, whole or not at all.
  EcuSession::ConfigOperation operation(session);
  bool read = ReadCnfStable(session, comm);
  if (read) cnf.taken = session.WorkingCnf();
  read = read && ReadCnf2Stable(session, comm);
  if (read) cnf2.taken = session.WorkingCnf2();
  for (int page = 0; read && page < kMapPages; ++page) {
    read = ReadMapPageStable(session, comm, page);
    if (read)
      maps[static_cast<std::size_t>(page)].taken = session.WorkingMapPage(static_cast<std::size_t>(page));
  }
  // A file opened (or the defaults applied) while it waited is the working copy now: the read has to
  // come again.
  if (session.Replacements() != replacements) return false;
  // The ECU's configuration replaces the working copy whole or not at all: what the blocks read before
  // one that failed took goes back, so that no half-replaced working copy is shown, edited or saved.
  if (!read || (acceptable && !acceptable())) {
    session.WriteCnf(cnf.GivenBack(session.WorkingCnf(), start.cnf));
    session.WriteCnf2(cnf2.GivenBack(session.WorkingCnf2(), start.cnf2));
    for (int page = 0; page < kMapPages; ++page) {
      const auto p = static_cast<std::size_t>(page);
      session.WriteMapPage(page, maps[p].GivenBack(session.WorkingMapPage(page), start.maps[p]));
    }
    session.RestoreEcuContent(ecuBefore);
    return false;
  }
  session.NoteReplaced({ConfigBlock::Cnf, ConfigBlock::Cnf2, ConfigBlock::MapPage0, ConfigBlock::MapPage1,
                        ConfigBlock::MapPage2});
  if (session.WordsTakenFromEcu() != takenAtStart)
    session.ForgetFileNotHoldingWorkingCopy(replaced, KeepsOwedWords(session));
  return true;
}

namespace {

// A block of configuration words: `request` asks the ECU for it, `copy` takes it from the link's
// mirror; `take` puts the agreed block under the working copy.
template <std::size_t N>
bool ReadWordsStable(EcuSession& session, TQzComm& comm, LinkResult (TQzComm::*request)(ConnectionNumber),
                     void (TQzComm::*copy)(std::span<std::int16_t, N>) const,
                     void (EcuSession::*take)(const std::array<std::int16_t, N>&, bool)) {
  if (!OnSessionConnection(session, comm)) return false;
  return StableRead<std::int16_t, N>(
      session, comm, kWordSeed, ConfigReadPause(session.PlatformNumber()),
      [&](std::array<std::int16_t, N>& words) {
        const BlockRead outcome = BlockReadFrom((comm.*request)(session.Connection()));
        if (outcome == BlockRead::Fresh) (comm.*copy)(words);
        return outcome;
      },
      [&](const std::array<std::int16_t, N>& words) { (session.*take)(words, KeepsOwedWords(session)); });
}

}  // namespace

bool ReadCnfStable(EcuSession& session, TQzComm& comm) {
  return ReadWordsStable<kCnfWords>(session, comm, &TQzComm::ReadCnf, &TQzComm::CopyCnf,
                                    &EcuSession::TakeEcuCnf);
}

bool ReadCnf2Stable(EcuSession& session, TQzComm& comm) {
  return ReadWordsStable<kCnf2Words>(session, comm, &TQzComm::ReadCnf2, &TQzComm::CopyCnf2,
                                     &EcuSession::TakeEcuCnf2);
}

bool ReadMapPageStable(EcuSession& session, TQzComm& comm, int page) {
  if (page < 0 || page >= kMapPages) return false;
  if (page != 0 && !HasThreeMapPages(session.PlatformNumber(), session.FirmwareVersion())) {
    session.WriteMapPage(page, MapPage{});
    return true;
  }
  const std::int32_t& pageCountdown = session.Debt(MapPageOwed(page)).dueInTicks;
  const bool takesOverSends = !KeepsOwedWords(session);
  const std::int32_t& awaitedCountdown = takesOverSends ? kNoSendAwaited : pageCountdown;
  return StableRead<std::uint8_t, kMapPageBytes>(
      session, comm, kByteSeed, MapReadPause(session.PlatformNumber()),
      [&](MapPage& bytes) {
        // A pending send of the page leaves the copy unread: it must not pass for the page.
        if (!SelectEcuMapPage(session, comm, page)) return BlockRead::Failed;
        // A cut-short answer was already asked again, request by request.
        switch (ReadMapPage(comm, bytes, awaitedCountdown, session.Connection())) {
          case MapReadResult::Read:
            return BlockRead::Fresh;
          case MapReadResult::CutShort:
          case MapReadResult::SendPending:
          case MapReadResult::Failed:
            break;
        }
        return BlockRead::Failed;
      },
      [&](const MapPage& bytes) {
        session.TakeEcuMapPage(page, bytes, !takesOverSends);
        // The step it replaced is dropped: sending the page now would only give the ECU its own.
        if (takesOverSends) session.TakeDueSend(MapPageOwed(page));
      });
}

MapReadResult ReadMapPage(TQzComm& comm, MapPage& out, const std::int32_t& pendingCountdown,
                          ConnectionNumber connection) {
  const auto onConnection = [&] {
    return comm.GetLinkState(0) == kLinkStateOnLine &&
           (connection == kNoConnection || comm.GetConnection() == connection);
  };
  // Through the interface the ECU is told to send its map, which then takes its time to arrive, a few
  // times over; over the serial line the read itself asks the ECU and waits for the whole map.
  const bool asksTheEcu = EachReadAsksTheEcu(comm);
  const int requests = asksTheEcu ? 1 : kMapRequestsPerRead;
  for (int request = 0; request < requests; ++request) {
    // Each request on its own: one lost frame costs the request it belonged to, not the whole read.
    LinkResult answered;
    for (int retry = 0;; ++retry) {
      if (!onConnection()) return MapReadResult::Failed;
      if (pendingCountdown != 0) return MapReadResult::SendPending;
      if (!asksTheEcu) {
        RequestEcuMap(comm);
        plat::pumpOnce();
        plat::currentClock().sleep(kMapArrivalPause);
      }
      answered = comm.ReadMap(connection);
      if (!MayAskAgain(answered == LinkResult::Failed, retry)) break;
    }
    if (answered != LinkResult::Done)
      return answered == LinkResult::Failed ? MapReadResult::CutShort : MapReadResult::Failed;
  }
  MapPage read{};
  for (int row = 0; row < 16; ++row)
    for (int column = 0; column < 16; ++column)
      read[static_cast<std::size_t>(16 * row + column)] = comm.GetMapByte(row, column);
  // A mirror copied after the connection changed may be the next ECU's.
  if (!onConnection()) return MapReadResult::Failed;
  out = read;
  return MapReadResult::Read;
}

void RequestEcuMap(TQzComm& comm) {
  comm.SendEcuFrame(0, EcuCommandFrame{kSendMapCode});
}

bool SelectEcuMapPage(EcuSession& session, TQzComm& comm, int page) {
  if (!HasThreeMapPages(session.PlatformNumber(), session.FirmwareVersion())) {
    for (int i = 0; i < 2; ++i) {
      comm.SelectMapPage(0, 0);
      plat::pumpingSleep(kSelectPagePause);
    }
    return true;
  }
  for (int i = 0; i < kThreePageSelections; ++i) {
    comm.SelectMapPage(0, page);
    if (comm.GetMapPage(0) == page) return true;
    plat::pumpingSleep(kSelectPagePause);
  }
  return false;
}
