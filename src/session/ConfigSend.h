#pragma once
// Scheduling of configuration and map sends. A change is sent once the main timer has ticked a fixed
// number of times without a further change, so that a burst of edits goes to the ECU as one block.
// Changes made while no ECU is on line only mark the configuration unsaved: the ECU's own
// configuration replaces the working copy when it comes on line.

#include "session/EcuSession.h"

// The main timer's interval, and the wait after the last change counted in its ticks (400 ms).
constexpr int kMainTimerIntervalMs = 50;
constexpr int kSendDelayTicks = 400 / kMainTimerIntervalMs;

// Call after changing any CNF or CNF2 word.
void MarkConfigChanged(EcuSession& session);
// Call after changing map page 0, 1 or 2.
void MarkMapChanged(EcuSession& session, int page);
