#include "session/SessionConnection.h"

bool OnSessionConnection(const EcuSession& session, const TQzComm& comm) {
  return session.LinkState(0) == 2 && !ConnectionChanged(session, comm);
}

bool ConnectionChanged(const EcuSession& session, const TQzComm& comm) {
  return comm.GetConnection() != session.Connection;
}

EcuIdentity SessionIdentity(const EcuSession& session, const TQzComm& comm) {
  const EcuIdentity identity = comm.GetEcuIdentity();
  if (identity.connection != session.Connection) return {};
  return identity;
}

bool IdentityHolds(const EcuSession& session, const TQzComm& comm) {
  const EcuIdentity identity = SessionIdentity(session, comm);
  return identity.connection != kNoConnection && identity.platform == session.PlatformNumber &&
         identity.firmware == session.FirmwareVersion;
}
