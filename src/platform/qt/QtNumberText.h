#pragma once
// Number texts (platform/NumberText.h) as QString, with the separators and currency of the user's
// locale by default.

#include <QString>
#include <QStringView>
#include <cstdint>

#include "platform/NumberText.h"

namespace plat {

// The separators and currency of the user's locale.
TFormatSettings SystemFormatSettings();

// The settings the program formats and parses with: the user's locale, read at first use. Used on
// the user-interface thread only; tests replace them.
TFormatSettings& FormatSettings();

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings& settings = FormatSettings());
// General format with 15 significant digits.
QString FloatToStr(double value, const TFormatSettings& settings = FormatSettings());

bool TryStrToInt(QStringView text, std::int32_t& value);
bool TryTextToFloat(QStringView text, double& value, const TFormatSettings& settings = FormatSettings());

}  // namespace plat
