#pragma once
// Sending the working configuration to the ECU. A change is sent once the main timer has ticked a
// fixed number of times without a further change, so that a burst of edits goes to the ECU as one
// block, and every block is verified by reading it back. Changes made while no ECU is on line only
// mark the configuration unsaved: the ECU's own configuration replaces the working copy when it
// comes on line.
//
// User-interface thread only. The waits let the loop run, so edits go on while a send runs; a send
// works on its own copy taken at its start and ends early when a newer change arrives.

#include <string>

#include "link/TQzComm.h"
#include "session/EcuSession.h"

// The main timer's interval, and the wait after the last change counted in its ticks (400 ms).
constexpr int kMainTimerIntervalMs = 50;
constexpr int kSendDelayTicks = 400 / kMainTimerIntervalMs;

// Attempts of one block: the first two read-backs never count, and a send gives up after this many.
constexpr int kSendAttempts = 10;
constexpr int kFirstCountingAttempt = 2;

// Shown while the ECU reports its configuration as locked, once per connection.
inline constexpr const char* kLockedConfigurationText =
    "La configuracion de este equipo no se puede modifcar";
// Shown in the status bar when a send gave up without the ECU holding the block.
inline constexpr const char* kSendFailedText = "Error Enviando Configuración";

// Call after changing any CNF or CNF2 word, once per edit: listeners hear of the changed blocks.
void MarkConfigChanged(EcuSession& session);
// Call after changing map page 0, 1 or 2; listeners hear of the page.
void MarkMapChanged(EcuSession& session, int page);

// The map pages the ECU exchanges, from page 0: 1, or 3 on platforms with three pages.
int ExchangedMapPages(const EcuSession& session);

// A send that gave up goes again on its own this many times, this many main-timer ticks after the
// last gave up (2 s); then only at the user's next change, at the close, or never once a connect
// replaced it. An ECU that never takes a block is thus not written without end.
constexpr int kGaveUpRetries = 2;
constexpr int kGaveUpRetryPauseTicks = 2000 / kMainTimerIntervalMs;

// Makes the changes a locked ECU refused due again: the next tick sends them.
void MakeRefusedChangesDue(EcuSession& session);
// The same for every change the ECU has not taken (refused, or given up).
void MakeChangesNotTakenDue(EcuSession& session);
// One main-timer tick of the pauses before a send that gave up goes again on its own.
void CountDownGaveUpRetries(EcuSession& session);

// Counts the wait down by one tick while no send and no re-read runs; true when it ran out now.
bool IsConfigSendDue(EcuSession& session);
bool IsMapSendDue(EcuSession& session, int page);

// Sends CNF, then CNF2 when the ECU's firmware has it. True when the ECU holds what was sent.
bool SendConfiguration(EcuSession& session, TQzComm& comm);
// Sends a map page; only page 0 is exchanged with the ECU. True when the ECU holds the page.
bool SendMapPage(EcuSession& session, TQzComm& comm, int page);
