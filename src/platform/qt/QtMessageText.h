#pragma once
// Messages of the string table (platform/MessageText.h) as QString, for the windows.

#include <QString>

#include "platform/MessageText.h"

namespace plat {

// The text of a string-table entry in the current language; empty for an id the table lacks.
QString Text(MessageId id);

}  // namespace plat
