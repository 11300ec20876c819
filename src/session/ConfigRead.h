#pragma once
// Reading the ECU's configuration into the session. A block is taken only when two successive reads
// agree, from the fourth read on, so that a block caught in the middle of a transfer is never
// taken. A read that fails leaves its block as it was: a lost link or an unanswered request never
// puts the link's stale or emptied mirror into the working configuration.
//
// User-interface thread only. The link's requests and the page selection let the loop run while
// they wait; the pauses between reads do not.

#include <cstdint>
#include <functional>

#include "link/TQzComm.h"
#include "platform/Clock.h"
#include "session/EcuSession.h"

// Reads of one block before the stable read gives up; the earliest read that may be taken; how many
// times one read whose answer was cut short (over a serial line: a frame lost) is asked again.
constexpr int kStableReads = 5;
constexpr int kFirstAcceptedRead = 3;
constexpr int kReadRetries = 3;

// Over the serial line every read asks the ECU itself and completes with the ECU's own answer to it:
// no refresh of an interface's copy has to come first, nor any pause for the copy to arrive, and one
// request brings the whole map. Through the interface a read takes the interface's copy.
bool EachReadAsksTheEcu(const TQzComm& comm);
// Through the interface: asks it to fetch the ECU's blocks afresh and gives it `pause` to do so, with
// nothing else running meanwhile. Over the serial line nothing.
void RefreshBeforeRead(const EcuSession& session, TQzComm& comm, plat::Ms pause);

// Pauses of the stable reads through the interface: before and after the first refresh and between
// block reads, and between page reads.
plat::Ms ConfigReadPause(std::int32_t platformNumber);
plat::Ms MapReadPause(std::int32_t platformNumber);

// CNF, CNF2 and map pages 0-2, taken whole or not at all: it stops at the first block that cannot be
// read, and the blocks read before it go back to what they were, as they do when `acceptable` (asked
// once every block is read) says no; what a window's Cancel gave back while the read waited goes back
// as the Cancel left it (EcuSession::ReadsUnderWay). On success the opened file stays current only while it
// holds the working copy (EcuSession::ForgetFileNotHoldingWorkingCopy). Within a window's re-read
// (session/ConfigReread.h) or a send, each block takes every word of the ECU's except those the working copy
// owes it (EcuSession::TakeEcuCnf): the user's words the ECU has not taken stay. Otherwise (the connect
// sequence) every block is taken, and a map step still to be sent is dropped: it was made on the previous
// connection's map. A file opened or the defaults applied while the read waits make it fail, so that it comes
// again whole; so does a new connection of the link, whose ECU the read was not for.
bool ReadConfigurationFromEcu(EcuSession& session, TQzComm& comm,
                              const std::function<bool()>& acceptable = {});

bool ReadCnfStable(EcuSession& session, TQzComm& comm);
bool ReadCnf2Stable(EcuSession& session, TQzComm& comm);
// Page 0 is read from the ECU; pages 1 and 2 are exchanged by no platform and are cleared.
bool ReadMapPageStable(EcuSession& session, TQzComm& comm, int page);

enum class MapReadResult {
  Read,         // `out` holds the link's fresh map
  SendPending,  // a send of the page is pending: `out` untouched
  CutShort,     // the ECU's answer came in part (a frame lost): `out` untouched; asking again may do
  Failed,       // the link left the ECU or the ECU did not answer: `out` untouched
};
// One read of the ECU's correction map into `out`. `pendingCountdown` is the send countdown of the
// page being handled; it is looked at again while the read waits. The read fails once the link's
// connection is no longer `connection` (kNoConnection: any).
MapReadResult ReadMapPage(TQzComm& comm, MapPage& out, const std::int32_t& pendingCountdown,
                          ConnectionNumber connection);

// Asks the first ECU to send its current map page to the interface.
void RequestEcuMap(TQzComm& comm);

// Makes `page` the ECU's current map page. One-page platforms are told page 0 twice; platforms with
// three pages are told until the ECU reports the page. False when it never did.
bool SelectEcuMapPage(EcuSession& session, TQzComm& comm, int page);
