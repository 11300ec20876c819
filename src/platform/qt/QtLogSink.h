#pragma once
// Routes the core's diagnostics (platform/Log.h) into Qt's logging categories, one per module, so
// that QT_LOGGING_RULES and a message handler see them like any other Qt message.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLink)
Q_DECLARE_LOGGING_CATEGORY(lcMervane)

namespace plat {

// Call once at start, before the links are made.
void InstallQtLogSink();

}  // namespace plat
