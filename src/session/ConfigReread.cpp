#include "session/ConfigReread.h"

#include "session/ConfigRead.h"
#include "session/ConfigSend.h"

bool SendDueOrRunning(const EcuSession& session) {
  if (session.SendInProgress() || session.SendDue(OwedBlock::Configuration)) return true;
  // Only the pages exchanged with the ECU are ever sent; a change of another page waits for nothing.
  for (int page = 0; page < ExchangedMapPages(session); ++page)
    if (session.SendDue(MapPageOwed(page))) return true;
  return false;
}

bool ConfigSendPending(const EcuSession& session) {
  return SendDueOrRunning(session) || session.HoldsChangesNotTaken();
}

RereadResult RereadConfiguration(EcuSession& session, const std::function<bool()>& read) {
  if (session.RereadInProgress()) return RereadResult::Busy;
  if (session.IsConnecting() || SendDueOrRunning(session)) return RereadResult::PutOff;
  session.ClaimReread();
  const bool done = read();
  session.ReleaseReread();
  // A change made while it ran stayed in the session; it goes out first, and the read comes again.
  if (SendDueOrRunning(session)) return RereadResult::PutOff;
  return done ? RereadResult::Read : RereadResult::Failed;
}

RereadResult RereadConfigurationFromEcu(EcuSession& session, TQzComm& comm) {
  return RereadConfiguration(session, [&] { return ReadConfigurationFromEcu(session, comm); });
}
