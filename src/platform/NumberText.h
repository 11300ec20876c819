#pragma once
// Numbers as the user reads and types them: real numbers written with a float format, a
// precision and a digit count, and integer and real texts parsed back, with the decimal
// separator of the user's locale.
//
// Nothing here depends on the C library's locale (the Qt application switches it at start-up):
// the digits come from std::to_chars / std::from_chars and the separators from TFormatSettings.
// Texts are UTF-16, as the windows hold them; the user's locale and the QString forms are in
// platform/qt/QtNumberText.h.
//
// Formatting of a real v with format F, precision P and digits D:
// - P below 2 counts as 2, above 18 as 18. NaN gives "NAN", infinities "INF" and "-INF".
// - v is written with 18 significant digits (rounded to nearest, ties to even), then cut to P
//   significant digits and, for ffFixed, ffNumber and ffCurrency, to D decimals; the cut rounds
//   half away from zero on those decimal digits (2.675, stored just below, gives 2.67). A value
//   that rounds to zero has no minus sign.
// - e is the decimal exponent of the rounded value (5 has e = 1, 0.5 has e = 0, 0.05 has e = -1);
//   ffFixed, ffNumber and ffCurrency fall back to ffGeneral when e > P.
// - ffGeneral: plain digits when -3 <= e <= P (no trailing zeros), otherwise d[.ddd]E[-]x with the
//   exponent x padded to D digits when 1 <= D <= 4.
// - ffExponent: d.ddd (P digits in all), "E", the exponent's sign, the exponent padded as above.
// - ffFixed: [-]integer digits, then D decimals (D above 18 counts as 18, 0 or below gives none).
// - ffNumber: ffFixed with the thousands separator between groups of three integer digits.
// - ffCurrency: the unsigned ffNumber text in the locale's currency pattern.
// A format value outside 0..4 formats as ffGeneral.

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

struct TFormatSettings {
  char16_t DecimalSeparator = u'.';
  char16_t ThousandSeparator = u',';  // 0: no grouping
  std::u16string CurrencyString = u"$";
  // Positive currency pattern: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
  std::uint8_t CurrencyFormat = 0;
  // Negative currency pattern: 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$", 6 "1-$",
  // 7 "1$-", 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)".
  std::uint8_t NegCurrFormat = 1;

  friend bool operator==(const TFormatSettings&, const TFormatSettings&) = default;
};

enum TFloatFormat : std::uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

std::u16string FloatText(double value, TFloatFormat format, int precision, int digits,
                         const TFormatSettings& settings);

// A 32-bit integer text: blanks, an optional sign, then decimal digits within the int32 range or
// hexadecimal digits after "$", "x" or "0x" (value up to FFFFFFFF, taken as a bit pattern, so
// "$FFFFFFFF" is -1). Nothing may follow. An empty text does not convert. On failure `value` is
// left alone.
bool TryParseInt32(std::u16string_view text, std::int32_t& value);

// A real text: blanks, an optional sign, digits with at most one decimal separator (the settings'
// one) and at least one digit or the separator, an optional exponent ('E' or 'e', an optional
// sign, any number of digits), blanks. A value too large for a double does not convert; one too
// small becomes 0 or a subnormal. On failure `value` is left alone.
bool TryParseFloat(std::u16string_view text, double& value, const TFormatSettings& settings);

}  // namespace plat
