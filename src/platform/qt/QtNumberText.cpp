/*
 * Adapts the core's number formatting and parsing to QString, and fills the format settings from
 * the system locale, keeping one copy as the program's default.
 */
#include "platform/qt/QtNumberText.h"

#include <QLocale>
#include <string_view>

namespace plat {
namespace {

// A view over the string's own UTF-16 units, without a copy, so it is valid only while the text it
// views lives.
std::u16string_view View(QStringView text) {
  return {text.utf16(), std::size_t(text.size())};
}

}  // namespace

TFormatSettings SystemFormatSettings() {
  TFormatSettings settings;
  QLocale locale = QLocale::system();
  QString decimal = locale.decimalPoint();
  // A locale with no decimal point keeps the default one; one with no group separator gets NUL
  // instead.
  if (!decimal.isEmpty()) settings.DecimalSeparator = decimal.at(0).unicode();
  QString group = locale.groupSeparator();
  settings.ThousandSeparator = group.isEmpty() ? u'\0' : char16_t(group.at(0).unicode());
  QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
  // With no locale symbol the default currency string is kept, and its place in the sample below
  // is searched instead.
  if (symbol.isEmpty()) symbol = QString::fromStdU16String(settings.CurrencyString);
  settings.CurrencyString = symbol.toStdU16String();

  // Where the locale puts its symbol, and whether a blank separates it from the number.
  QString sample = locale.toCurrencyString(1.0, symbol);
  // For example, "1,00 €" with symbol "€" gives at 5, so the symbol comes after; the character
  // before it, at 4, is a blank, so CurrencyFormat is 3. A symbol found at 0 looks at the
  // character right after it.
  qsizetype at = sample.indexOf(symbol);
  if (at >= 0) {
    bool before = at == 0;
    qsizetype next = before ? symbol.size() : at - 1;
    bool spaced = next >= 0 && next < sample.size() && sample.at(next).isSpace();
    settings.CurrencyFormat = before ? (spaced ? 2 : 0) : (spaced ? 3 : 1);
    // The negative format is chosen by the positive one, indexed by CurrencyFormat from 0 to 3.
    static constexpr std::uint8_t kNegativeFor[] = {1, 5, 9, 8};
    settings.NegCurrFormat = kNegativeFor[settings.CurrencyFormat];
  }
  return settings;
}

TFormatSettings& FormatSettings() {
  // Read from the locale once, at the first call; later locale changes are not seen.
  static TFormatSettings settings = SystemFormatSettings();
  return settings;
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings& settings) {
  return QString::fromStdU16String(FloatText(value, format, precision, digits, settings));
}

QString FloatToStr(double value, const TFormatSettings& settings) {
  return FloatToStrF(value, ffGeneral, 15, 0, settings);
}

bool TryStrToInt(QStringView text, std::int32_t& value) {
  return TryParseInt32(View(text), value);
}

bool TryTextToFloat(QStringView text, double& value, const TFormatSettings& settings) {
  return TryParseFloat(View(text), value, settings);
}

}  // namespace plat
