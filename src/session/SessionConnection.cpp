#include "session/SessionConnection.h"

bool OnSessionConnection(const EcuSession& session, const TQzComm& comm) {
  return session.LinkState(0) == kLinkStateOnLine && !ConnectionChanged(session, comm);
}

bool ConnectionChanged(const EcuSession& session, const TQzComm& comm) {
  if (comm.GetConnection() != session.Connection()) return true;
  // Once connected, the ECU is the one whose identity the session took. The link starts a new
  // connection when another ECU answers; this holds whatever link reports to the session.
  return session.IsConnected() && !IdentityHolds(session, comm);
}

EcuIdentity SessionIdentity(const EcuSession& session, const TQzComm& comm) {
  const EcuIdentity identity = comm.GetEcuIdentity();
  if (identity.connection != session.Connection()) return {};
  return identity;
}

std::string EcuOnLineText(EcuSession& session, const LinkView& link) {
  const ConnectionNumber connected = session.DataConnection();
  const bool shown = connected != kNoConnection && connected == link.GetTie().ecu;
  return session.mainWindow().StatusPanelText(shown ? StatusPanel::DolvexVersion : StatusPanel::StatusComm);
}

bool IdentityHolds(const EcuSession& session, const TQzComm& comm) {
  const EcuIdentity identity = SessionIdentity(session, comm);
  return identity.connection != kNoConnection && identity.platform == session.PlatformNumber() &&
         identity.firmware == session.FirmwareVersion();
}
