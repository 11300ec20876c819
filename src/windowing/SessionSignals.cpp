/*
 * Registers a listener on the session's change notices for as long as registration_ lives. Each
 * notice emits configurationReplaced first, then blockChanged for each changed block in index
 * order.
 */
#include "windowing/SessionSignals.h"

#include "session/EcuSession.h"

SessionSignals::SessionSignals(EcuSession& session, QObject* parent)
    : QObject(parent),
      registration_(session.Changes.Listen([this](const ConfigChange& change) { Tell(change); })) {}

void SessionSignals::Tell(const ConfigChange& change) {
  if (change.replaced) emit configurationReplaced();
  for (int i = 0; i < kConfigBlocks; ++i) {
    const auto block = static_cast<ConfigBlock>(i);
    if (change.Changed(block)) emit blockChanged(block);
  }
}
