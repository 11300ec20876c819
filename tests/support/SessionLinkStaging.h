#pragma once
// Stages where the session stands with the link for tests that run no main timer, and lets a test
// hand the session a connection without a connect sequence (firmware too old to complete one). The
// program itself leaves both to the main timer.

#include "session/EcuSession.h"

class SessionLinkTestAccess {
 public:
  static void Stage(EcuSession& session, SessionLinkState state) { session.MoveLinkState(state); }
  // Holds the main timer's ticks off, as its handler does while it runs.
  static void HoldTimer(EcuSession& session, bool busy) { session.HoldTimer(busy); }
  static void AdoptConnection(EcuSession& session, ConnectionNumber connection) {
    session.connection_ = connection;
  }
};
