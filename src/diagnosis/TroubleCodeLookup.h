#pragma once
// The trouble-code look-up site: one page per code, at the site's base address (a build option)
// followed by the code. Only a well-formed code ever becomes part of an address.

#include <QString>
#include <QUrl>
#include <functional>

namespace dtc {

// A letter P, C, B or U followed by four upper-case hexadecimal digits, and nothing else.
bool IsTroubleCode(const QString& text);
// The site's page of a well-formed code; an empty address for anything else.
QUrl LookupAddress(const QString& code);
QString LookupBase();

// Opens a web address; the program's hands it to the desktop's URL handler, never to a shell.
using UrlOpener = std::function<void(const QUrl&)>;
UrlOpener DesktopUrlOpener();

}  // namespace dtc
