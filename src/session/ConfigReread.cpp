#include "session/ConfigReread.h"

#include <algorithm>

#include "session/ConfigRead.h"
#include "session/ConfigSend.h"

bool SendDueOrRunning(const EcuSession& session) {
  if (session.SendInProgress || session.ConfigSendCountdown != 0) return true;
  // Only the pages exchanged with the ECU are ever sent; a change of another page waits for nothing.
  return std::any_of(session.MapSendCountdown, session.MapSendCountdown + ExchangedMapPages(session),
                     [](std::int32_t countdown) { return countdown != 0; });
}

bool ConfigSendPending(const EcuSession& session) {
  return SendDueOrRunning(session) || session.RefusedByLock.Any() || session.SendsGaveUp.Any();
}

RereadResult RereadConfiguration(EcuSession& session, const std::function<bool()>& read) {
  if (session.RereadInProgress) return RereadResult::Busy;
  if (session.IsConnecting() || SendDueOrRunning(session)) return RereadResult::PutOff;
  session.RereadInProgress = true;
  const bool done = read();
  session.RereadInProgress = false;
  // A change made while it ran stayed in the session; it goes out first, and the read comes again.
  if (SendDueOrRunning(session)) return RereadResult::PutOff;
  return done ? RereadResult::Read : RereadResult::Failed;
}

RereadResult RereadConfigurationFromEcu(EcuSession& session, TQzComm& comm) {
  return RereadConfiguration(session, [&] { return ReadConfigurationFromEcu(session, comm); });
}
