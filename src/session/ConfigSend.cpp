#include "session/ConfigSend.h"

namespace {

bool EcuOnLine(const EcuSession& session) {
  return session.LinkState(0) == 2;
}

}  // namespace

void MarkConfigChanged(EcuSession& session) {
  session.MarkUnsaved();
  if (EcuOnLine(session)) session.ConfigSendCountdown = kSendDelayTicks;
}

void MarkMapChanged(EcuSession& session, int page) {
  session.MarkUnsaved();
  if (EcuOnLine(session) && page >= 0 && page < kMapPages) session.MapSendCountdown[page] = kSendDelayTicks;
}
