/*
 * Formats doubles as UTF-16 text in general, exponent, fixed, number and currency layouts, and
 * parses 32-bit integers and doubles. Formatting turns the magnitude into an 18-digit Decimal,
 * rounds it with Cut, then lays out the digits with the separators of a TFormatSettings. Parsing
 * skips leading blanks and reads a sign, then validates the digits; for floats it builds a
 * canonical ASCII form and converts that with std::from_chars.
 */
#include "platform/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace plat {

// ---------------------------------------------------------------------------------------------
// Formatting

namespace {

// |v| as significant digits d1 d2 ... (no trailing zeros) and exponent e, v = 0.d1d2... x 10^e.
// Zero has no digits and e = 0.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

// Scientific to_chars with 17 fraction digits gives 18 significant digits; the exponent is raised
// by one to fit the 0.d1d2 form. For 1234.5 this gives digits 123450000000000000 and exponent 4.
Decimal EighteenDigits(double magnitude) {
  Decimal result;
  if (magnitude == 0) return result;
  char buffer[64];
  auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 17);
  std::string_view text(buffer, std::size_t(written.ptr - buffer));  // d.ddddddddddddddddde+XX
  result.digits.push_back(text[0]);
  std::size_t e = text.find('e');
  result.digits.append(text.substr(2, e - 2));
  int exponent = 0;
  std::string_view exponentText = text.substr(e + 1);
  if (exponentText.front() == '+') exponentText.remove_prefix(1);
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
  result.exponent = exponent + 1;
  return result;
}

void StripTrailingZeros(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exponent = 0;
}

// Keeps `keep` significant digits, rounding half away from zero on the dropped digits.
void Cut(Decimal& d, int keep) {
  if (d.digits.empty()) return;
  if (keep < 0) {
    d.digits.clear();
  } else if (keep == 0) {
    // Keeping no digits rounds to one unit of the leading place or to zero. For 0.006 with 2
    // decimals, keep is -2+2 = 0, so digit 6 becomes 1 with exponent -1, which is 0.01.
    if (d.digits[0] >= '5') {
      d.digits = "1";
      d.exponent += 1;
    } else {
      d.digits.clear();
    }
  } else if (std::size_t(keep) < d.digits.size()) {
    bool up = d.digits[std::size_t(keep)] >= '5';
    d.digits.resize(std::size_t(keep));
    // A carry runs through trailing nines, and when every kept digit was 9 a leading 1 is added;
    // for example, 0.996 kept to two digits becomes 1.
    if (up) {
      int i = keep - 1;
      while (i >= 0 && d.digits[std::size_t(i)] == '9') d.digits[std::size_t(i--)] = '0';
      if (i >= 0) {
        ++d.digits[std::size_t(i)];
      } else {
        d.digits.insert(d.digits.begin(), '1');
        d.exponent += 1;
      }
    }
  }
  StripTrailingZeros(d);
}

std::u16string Latin(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

// A minus sign always shows and a plus sign only when alwaysSigned is set. The zero padding width
// is `digits` when it is 1 to 4 and 1 otherwise, so 5 with width 2 and a forced sign gives +05.
std::u16string Exponent(int exponent, int digits, bool alwaysSigned) {
  std::u16string result;
  if (exponent < 0) {
    result += u'-';
  } else if (alwaysSigned) {
    result += u'+';
  }
  std::string number = std::to_string(std::abs(exponent));
  int width = (digits >= 1 && digits <= 4) ? digits : 1;
  if (int(number.size()) < width) number.insert(0, std::size_t(width) - number.size(), '0');
  return result + Latin(number);
}

// Integer and fraction digits of d in plain notation; the fraction has every significant digit.
void PlainParts(const Decimal& d, std::string& integer, std::string& fraction) {
  // Digits 125 give 1 and 25 with exponent 1, and 0 and 0125 with exponent -1.
  const int length = int(d.digits.size());
  if (d.exponent > 0) {
    integer = d.digits.substr(0, std::size_t(std::min(d.exponent, length)));
    if (d.exponent > length) integer.append(std::size_t(d.exponent - length), '0');
    fraction = d.exponent < length ? d.digits.substr(std::size_t(d.exponent)) : std::string();
  } else {
    integer.assign(1, '0');  // not = "0": GCC 12 at -O3 warns wrongly of overlapping copies
    fraction.clear();
    if (!d.digits.empty()) fraction.append(std::size_t(-d.exponent), '0').append(d.digits);
  }
}

std::u16string General(const Decimal& d, bool negative, int precision, int digits, const TFormatSettings& s) {
  std::u16string result = negative ? u"-" : std::u16string();
  // Plain notation covers exponents -3 to precision, that is 0.0001 up to below 10^precision; zero
  // lands here too. Outside that range, 1.5e-5 (exponent -4) prints as 1.5E-5.
  if (d.exponent >= -3 && d.exponent <= precision) {
    std::string integer, fraction;
    PlainParts(d, integer, fraction);
    result += Latin(integer);
    if (!fraction.empty()) result += s.DecimalSeparator + Latin(fraction);
    return result;
  }
  result += char16_t(d.digits[0]);
  if (d.digits.size() > 1) result += s.DecimalSeparator + Latin(d.digits.substr(1));
  return result + u'E' + Exponent(d.exponent - 1, digits, false);
}

std::u16string ExponentFormat(const Decimal& d, bool negative, int precision, int digits,
                              const TFormatSettings& s) {
  // Cut kept at most `precision` digits, so padding to that length gives a fixed mantissa: 1.5 at
  // precision 4 with digits 2 prints 1.500E+00.
  std::string mantissa = d.digits;
  mantissa.resize(std::size_t(precision), '0');
  std::u16string result = negative ? u"-" : std::u16string();
  result += char16_t(mantissa[0]);
  result += s.DecimalSeparator + Latin(mantissa.substr(1));
  return result + u'E' + Exponent(d.digits.empty() ? 0 : d.exponent - 1, digits, true);
}

// The unsigned fixed text: integer digits (grouped when asked) and exactly `decimals` decimals.
std::u16string UnsignedFixed(const Decimal& d, int decimals, bool grouped, const TFormatSettings& s) {
  std::string integer, fraction;
  PlainParts(d, integer, fraction);
  std::u16string result;
  // A separator goes before each group of three digits counted from the right, so 1234567 becomes
  // 1,234,567. A NUL separator turns grouping off.
  if (grouped && s.ThousandSeparator != u'\0') {
    for (std::size_t i = 0; i < integer.size(); ++i) {
      if (i > 0 && (integer.size() - i) % 3 == 0) result += s.ThousandSeparator;
      result += char16_t(integer[i]);
    }
  } else {
    result = Latin(integer);
  }
  if (decimals > 0) {
    // Cut kept no digit beyond the decimal count, so this only pads with zeros.
    fraction.resize(std::size_t(decimals), '0');
    result += s.DecimalSeparator + Latin(fraction);
  }
  return result;
}

std::u16string Currency(const std::u16string& number, bool negative, const TFormatSettings& s) {
  static constexpr const char* kPositive[] = {"$1", "1$", "$ 1", "1 $"};
  static constexpr const char* kNegative[] = {"($1)", "-$1",  "$-1",   "$1-",  "(1$)", "-1$",
                                              "1-$",  "1$-",  "-1 $",  "-$ 1", "1 $-", "$ 1-",
                                              "$ -1", "1- $", "($ 1)", "(1 $)"};
  // In the patterns, $ stands for the currency string and 1 for the number. An out-of-range format
  // falls back to $1 or -$1; with NegCurrFormat 8, -5.00 becomes "-5.00 kr" when the currency
  // string is kr.
  const char* pattern = negative ? kNegative[s.NegCurrFormat < 16 ? s.NegCurrFormat : 1]
                                 : kPositive[s.CurrencyFormat < 4 ? s.CurrencyFormat : 0];
  std::u16string result;
  for (const char* p = pattern; *p; ++p) {
    if (*p == '$') {
      result += s.CurrencyString;
    } else if (*p == '1') {
      result += number;
    } else {
      result += char16_t(*p);
    }
  }
  return result;
}

}  // namespace

std::u16string FloatText(double value, TFloatFormat format, int precision, int digits,
                         const TFormatSettings& settings) {
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
  // An unknown format is treated as general, and fixedKind is decided before that reset.
  const int p = std::clamp(precision, 2, 18);
  const bool fixedKind = format == ffFixed || format == ffNumber || format == ffCurrency;
  if (format > ffCurrency) format = ffGeneral;

  Decimal d = EighteenDigits(std::fabs(value));
  const int decimals = std::clamp(digits, 0, 18);
  // Fixed layouts keep digits down to the requested decimal place, capped by the precision.
  // 3.14159 with 2 decimals has exponent 1, so three digits survive: 3.14.
  Cut(d, fixedKind ? std::min(p, d.exponent + decimals) : p);
  // A value that rounds to zero drops its sign, so -0.001 with no decimals prints 0.
  const bool negative = std::signbit(value) && !d.digits.empty();

  // A fixed layout that would need more integer digits than the precision gives is written in
  // general format; its cut kept the full precision then, so the digits stand.
  if (fixedKind && d.exponent > p) format = ffGeneral;
  switch (format) {
    case ffExponent:
      return ExponentFormat(d, negative, p, digits, settings);
    case ffFixed:
    case ffNumber:
      return (negative ? u"-" : std::u16string()) + UnsignedFixed(d, decimals, format == ffNumber, settings);
    case ffCurrency:
      return Currency(UnsignedFixed(d, decimals, true, settings), negative, settings);
    default:
      return General(d, negative, p, digits, settings);
  }
}

// ---------------------------------------------------------------------------------------------
// Parsing

namespace {

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

void SkipBlanks(std::u16string_view text, std::size_t& i) {
  while (i < text.size() && text[i] == u' ') ++i;
}

}  // namespace

bool TryParseInt32(std::u16string_view text, std::int32_t& value) {
  std::size_t i = 0;
  SkipBlanks(text, i);
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';

  bool hex = false;
  // Hexadecimal is marked by $, x, X or 0x. Empty text, or a prefix with nothing after it, fails;
  // a trailing blank also fails in the digit loop.
  if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  if (i >= text.size()) return false;

  std::uint64_t magnitude = 0;
  // Decimal magnitudes stop at 2147483647, or at 2147483648 after a minus sign; hexadecimal may
  // use all 32 bits, so $FFFFFFFF reads as -1. Checking after each digit keeps the 64-bit sum from
  // overflowing.
  const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
  for (; i < text.size(); ++i) {
    int digit = hex ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i] - u'0' : -1);
    if (digit < 0) return false;
    magnitude = magnitude * (hex ? 16 : 10) + std::uint64_t(digit);
    if (magnitude > limit) return false;
  }
  // A hexadecimal value is a bit pattern; the sign negates it in 32-bit arithmetic.
  std::uint32_t bits = std::uint32_t(magnitude);
  if (negative) bits = 0u - bits;
  // value is written only on success.
  value = std::int32_t(bits);
  return true;
}

bool TryParseFloat(std::u16string_view text, double& value, const TFormatSettings& settings) {
  std::size_t i = 0;
  SkipBlanks(text, i);
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';

  std::string integer, fraction;
  bool separator = false;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsDigit(c)) {
      (separator ? fraction : integer).push_back(char(c));
    } else if (c == settings.DecimalSeparator && !separator) {
      separator = true;
    } else {
      break;
    }
  }
  // A lone separator counts as a number and parses as 0; text with neither digits nor a separator
  // fails.
  if (integer.empty() && fraction.empty() && !separator) return false;

  long exponent = 0;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    bool exponentNegative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) exponentNegative = text[i++] == u'-';
    // Far beyond any double; saturating keeps the sum below exact.
    constexpr long kExponentCap = 1000000;
    for (; i < text.size() && IsDigit(text[i]); ++i)
      exponent = std::min(exponent * 10 + (text[i] - u'0'), kExponentCap);
    if (exponentNegative) exponent = -exponent;
  }
  SkipBlanks(text, i);
  if (i != text.size()) return false;

  // The canonical form has digits on both sides of '.' and an explicit exponent, whatever
  // separator the settings use; ",5" after a minus sign with a comma separator becomes -0.5e0.
  std::string canonical = negative ? "-" : "";
  canonical += integer.empty() ? "0" : integer;
  canonical += '.';
  canonical += fraction.empty() ? "0" : fraction;
  canonical += 'e' + std::to_string(exponent);

  double parsed = 0;
  auto result = std::from_chars(canonical.data(), canonical.data() + canonical.size(), parsed);
  if (result.ec == std::errc::result_out_of_range) {
    // Too small for a double is taken as zero; too large does not convert.
    std::size_t leadingZeros = integer.find_first_not_of('0');
    long order = 0;
    if (leadingZeros != std::string::npos) {
      order = long(integer.size() - leadingZeros) + exponent;
    } else {
      std::size_t fractionZeros = fraction.find_first_not_of('0');
      order = exponent - long(fractionZeros == std::string::npos ? fraction.size() : fractionZeros);
    }
    if (order > 0) return false;
    parsed = negative ? -0.0 : 0.0;
  } else if (result.ec != std::errc() || result.ptr != canonical.data() + canonical.size()) {
    return false;
  }
  if (!std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

}  // namespace plat
