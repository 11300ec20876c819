#pragma once
// The re-reads of the ECU's configuration that windows make outside the connect sequence (the
// configuration pages when the link comes up, the calibration windows while the ECU calibrates). A
// re-read takes every word the ECU holds except those the working copy owes it (the user's words the
// ECU has not taken: a change refused by its lock, one whose send gave up, one still to be sent), so
// the working copy holds what the ECU changed by itself and still every change of the user's. It waits
// only while a configuration or map send is due or running, whose writes would cross its requests, and
// while a connect sequence runs, which reads the configuration itself. And only one runs at a time: a
// window's timer ticking inside another read's waits must not start a second read inside the first.
//
// User-interface thread only.

#include <functional>

#include "link/TQzComm.h"
#include "session/EcuSession.h"

enum class RereadResult {
  Read,    // every block was read
  Failed,  // the read ran and failed; the session keeps what it took
  // A send is due or running, or a connect sequence runs: nothing was read, or a change that arrived
  // meanwhile was kept. Ask again later.
  PutOff,
  // Asked for inside another re-read's waits: nothing was read. The running one reads the same
  // configuration into the same session.
  Busy,
};

// A configuration or map send is due or running.
bool SendDueOrRunning(const EcuSession& session);
// The same, or a change waits until the ECU takes it.
bool ConfigSendPending(const EcuSession& session);

// Runs `read`, which replaces the working configuration and says whether it succeeded, as the
// program's one re-read, or tells why not. While it runs no send starts, and the words owed to the ECU
// stay as the user left them (see ReadConfigurationFromEcu).
RereadResult RereadConfiguration(EcuSession& session, const std::function<bool()>& read);
// The same with ReadConfigurationFromEcu.
RereadResult RereadConfigurationFromEcu(EcuSession& session, TQzComm& comm);
