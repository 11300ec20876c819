#pragma once
// Each connection of the link is one ECU, read before anything is written to it. The session belongs
// to the connection its last connect sequence began on; a send, a read or a wait that began on it
// stops as soon as the link has another, even when the drop between them fell between two looks at
// the link state, and the next main-timer tick connects afresh.
//
// User-interface thread only.

#include <string>

#include "link/TQzComm.h"
#include "session/EcuSession.h"

// Channel 0 is on line and still on the session's connection.
bool OnSessionConnection(const EcuSession& session, const TQzComm& comm);

// The link has a connection the session has not connected to (a new one, or none), or, once the
// session is connected, its ECU's agreed identity is no longer the one the session took.
bool ConnectionChanged(const EcuSession& session, const TQzComm& comm);

// The ECU's identity and status word as two successive frames agreed on them, on the session's
// connection; zeros while the link has another.
EcuIdentity SessionIdentity(const EcuSession& session, const TQzComm& comm);

// Which ECU is on line now, for a message that says so: the status bar's ECU panel (model, firmware
// and serial number) once the session is connected to the ECU `link` has, its link state ("Conectando",
// "Dolvex Offline" ...) before.
std::string EcuOnLineText(EcuSession& session, const LinkView& link);

// The platform and firmware the session took are still what the ECU's identity frames agree on.
bool IdentityHolds(const EcuSession& session, const TQzComm& comm);
