#pragma once
// The re-reads of the ECU's configuration that windows make outside the connect sequence (the
// configuration pages when the link comes up, the calibration windows while the ECU calibrates). A
// re-read replaces the working configuration, so it waits while a change is still to be sent (a
// configuration or map send due or running, or a change the ECU has not taken: refused by its lock, or
// whose send gave up): it would put the ECU's old words over the change, which then never reaches the
// ECU. A change the ECU has not taken is made due again first while the ECU takes changes. It waits too while
// a connect sequence runs, which reads the configuration itself. And only one runs at a time: a window's
// timer ticking inside another read's waits must not start a second read inside the first.
//
// User-interface thread only.

#include <functional>

#include "link/TQzComm.h"
#include "session/EcuSession.h"

enum class RereadResult {
  Read,    // every block was read
  Failed,  // the read ran and failed; the session keeps what it took
  // A change is still to be sent or a connect sequence runs: nothing was read, or a change that
  // arrived meanwhile was kept. Ask again later.
  PutOff,
  // Asked for inside another re-read's waits: nothing was read. The running one reads the same
  // configuration into the same session.
  Busy,
};

// A configuration or map send is due or running, or a change waits until the ECU takes it.
bool ConfigSendPending(const EcuSession& session);

// Runs `read`, which replaces the working configuration and says whether it succeeded, as the
// program's one re-read, or tells why not. While it runs no send starts, and a block read while a
// change waits for its send is not taken (see ReadConfigurationFromEcu).
RereadResult RereadConfiguration(EcuSession& session, const std::function<bool()>& read);
// The same with ReadConfigurationFromEcu.
RereadResult RereadConfigurationFromEcu(EcuSession& session, TQzComm& comm);
