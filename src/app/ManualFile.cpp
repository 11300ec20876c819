/*
 * Finds the manual's path by language, and only lets a string that matches the language-code
 * pattern become part of that path.
 */
#include "app/ManualFile.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

bool IsLanguageCode(const QString& code) {
  // Anchored, so the whole string must match: "pt_BR" passes, while "../x" or "de_DE.UTF-8" fail.
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]{2,3}(_[A-Za-z]{2})?")));
  return pattern.match(code).hasMatch();
}

}  // namespace

std::optional<QString> ManualFile(const QString& programFolder, const QString& savedCode,
                                  const QString& currentLanguage) {
  const QString code = IsLanguageCode(savedCode) ? savedCode : currentLanguage;
  // "en" is the fallback. A current language that fails the pattern is skipped here rather than
  // used.
  for (const QString& candidate : {code, QStringLiteral("en")}) {
    if (!IsLanguageCode(candidate)) continue;
    const QString path = programFolder + candidate + ".pdf";
    if (QFileInfo(path).isFile()) return path;
  }
  return std::nullopt;
}
