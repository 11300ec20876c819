#include "session/ConfigReread.h"

#include <algorithm>

#include "session/ConfigRead.h"

bool ConfigSendPending(const EcuSession& session) {
  return session.SendInProgress || session.ConfigSendCountdown != 0 ||
         std::ranges::any_of(session.MapSendCountdown, [](std::int32_t countdown) { return countdown != 0; });
}

bool RereadMustWait(const EcuSession& session) {
  return session.RereadInProgress || session.ConnectInProgress || ConfigSendPending(session);
}

RereadResult RereadConfiguration(EcuSession& session, const std::function<bool()>& read) {
  if (RereadMustWait(session)) return RereadResult::PutOff;
  session.RereadInProgress = true;
  const bool done = read();
  session.RereadInProgress = false;
  // A change made while it ran stayed in the session; it goes out first, and the read comes again.
  if (ConfigSendPending(session)) return RereadResult::PutOff;
  return done ? RereadResult::Read : RereadResult::Failed;
}

RereadResult RereadConfigurationFromEcu(EcuSession& session, TQzComm& comm) {
  return RereadConfiguration(session, [&] { return ReadConfigurationFromEcu(session, comm); });
}
