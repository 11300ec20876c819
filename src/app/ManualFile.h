#pragma once
// Which manual Help > Manual opens.

#include <QString>
#include <optional>

// The manual in `programFolder` (ending in a slash): "<code>.pdf" for the saved language code when it
// looks like a language code ("es", "pt_BR"), otherwise for the language in use; then "en.pdf";
// none when neither file exists. A code from the settings file never becomes a path of its own.
std::optional<QString> ManualFile(const QString& programFolder, const QString& savedCode,
                                  const QString& currentLanguage);
