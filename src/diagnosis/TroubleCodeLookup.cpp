/*
 * Builds look-up page addresses for trouble codes. A code must fully match one letter of P, C, B
 * or U followed by four upper-case hex digits, so "p0133" or "P0133 " give an empty address. A
 * valid code is appended to the build-time base address.
 */
#include "diagnosis/TroubleCodeLookup.h"

#include <QDesktopServices>
#include <QRegularExpression>

#include "TroubleCodeSite.h"

namespace dtc {

bool IsTroubleCode(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^[PCBU][0-9A-F]{4}$"));
  return pattern.match(text).hasMatch();
}

QString LookupBase() {
  return QStringLiteral(MERVANE_DTC_LOOKUP_BASE);
}

QUrl LookupAddress(const QString& code) {
  if (!IsTroubleCode(code)) return {};
  return QUrl(LookupBase() + code, QUrl::StrictMode);
}

UrlOpener DesktopUrlOpener() {
  return [](const QUrl& address) { QDesktopServices::openUrl(address); };
}

}  // namespace dtc
