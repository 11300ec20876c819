#pragma once
// The session's change notices as Qt signals, for windows that reload when the working
// configuration changes. The session must outlive it.

#include <QObject>

#include "session/ConfigChanges.h"

class EcuSession;

class SessionSignals : public QObject {
  Q_OBJECT

 public:
  explicit SessionSignals(EcuSession& session, QObject* parent = nullptr);

 signals:
  // The whole working configuration was replaced: read from the ECU, a file opened, factory defaults.
  void configurationReplaced();
  // A block changed; after configurationReplaced for each block a replacement replaced.
  void blockChanged(ConfigBlock block);

 private:
  void Tell(const ConfigChange& change);

  ConfigChangeNotice::Registration registration_;
};
