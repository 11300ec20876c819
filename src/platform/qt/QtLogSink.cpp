/*
 * Installs a log sink that passes each core message, decoded from UTF-8, to a Qt logging category
 * for its module at the matching Qt level.
 */
#include "platform/qt/QtLogSink.h"

#include <QString>

#include "platform/Log.h"

Q_LOGGING_CATEGORY(lcLink, "mervane.link")
Q_LOGGING_CATEGORY(lcMervane, "mervane")

namespace plat {
namespace {

const QLoggingCategory& CategoryFor(std::string_view name) {
  // Only the link module has a category of its own; every other name, unknown ones included, goes
  // to the general one.
  if (name == kLogLink) return lcLink();
  return lcMervane();
}

}  // namespace

void InstallQtLogSink() {
  SetLogSink([](std::string_view category, LogLevel level, std::string_view message) {
    const QLoggingCategory& target = CategoryFor(category);
    const QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    switch (level) {
      case LogLevel::Debug:
        qCDebug(target).noquote() << text;
        break;
      case LogLevel::Info:
        qCInfo(target).noquote() << text;
        break;
      case LogLevel::Warning:
        qCWarning(target).noquote() << text;
        break;
      case LogLevel::Error:
        // Errors go out as critical messages; noquote keeps the text free of added quotes.
        qCCritical(target).noquote() << text;
        break;
    }
  });
}

}  // namespace plat
