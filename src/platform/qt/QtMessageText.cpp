/*
 * Converts the string table's text for an id to a QString.
 */
#include "platform/qt/QtMessageText.h"

namespace plat {

QString Text(MessageId id) {
  return QString::fromStdString(LoadMessageText(id));
}

}  // namespace plat
