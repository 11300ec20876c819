// Number texts: the float formats with either decimal separator, and the integer and real parsers
// with hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/qt/QtNumberText.h"

using namespace plat;

namespace {

// Default settings: '.' as decimal and ',' as thousands separator, as the case texts are written.
TFormatSettings Dot() {
  return TFormatSettings{};
}

// Decimal and thousands separators trade places, so every case text can be checked again through
// Swapped.
TFormatSettings Comma() {
  TFormatSettings s;
  s.DecimalSeparator = u',';
  s.ThousandSeparator = u'.';
  return s;
}

// The same text written for the comma settings: '.' and ',' trade places.
QString Swapped(QString text) {
  // A single pass with a reference swaps the two separators without a temporary, since each
  // character is rewritten at most once.
  for (QChar& c : text) {
    if (c == u'.') {
      c = u',';
    } else if (c == u',') {
      c = u'.';
    }
  }
  return text;
}

// As the cases show, precision counts significant digits, while digits is the number of decimals
// for the fixed and number formats and the minimum number of exponent digits for the general and
// exponent formats.
struct FormatCase {
  double value;
  TFloatFormat format;
  int precision;
  int digits;
  const char* text;  // with '.' as the decimal and ',' as the thousands separator
};

// Worked example: 123.456 fixed with precision 4 is first rounded to 4 significant digits, giving
// 123.5, and then padded to 2 decimals, giving "123.50". 12345.6 has 5 integer digits, more than
// the precision, so it falls back to the exponent form with a two-digit exponent.
const FormatCase kFormatCases[] = {
    {0, ffFixed, 4, 2, "0.00"},
    {3.14159, ffFixed, 4, 2, "3.14"},
    {123.456, ffFixed, 4, 2, "123.50"},
    {1234.567, ffFixed, 4, 2, "1235.00"},
    {12345.6, ffFixed, 4, 2, "1.235E04"},  // more integer digits than the precision: general
    {-0.004, ffFixed, 4, 2, "0.00"},       // rounds to zero: no sign
    {2.675, ffFixed, 15, 2, "2.67"},       // stored as 2.67499999999999982
    {2.5, ffGeneral, 10, 10, "2.5"},
    {0.00001, ffGeneral, 10, 10, "1E-5"},
    {12345678901, ffGeneral, 10, 10, "1.23456789E10"},
    {0.0001, ffGeneral, 15, 0, "0.0001"},
    {1e15, ffGeneral, 15, 0, "1E15"},
    {123456, ffGeneral, 5, 4, "1.2346E0005"},
    {1234.5, ffExponent, 4, 2, "1.235E+03"},
    {0.125, ffFixed, 15, 2, "0.13"},  // half away from zero on the decimal digits
    {9.996, ffFixed, 4, 2, "10.00"},  // the carry adds an integer digit
    {0.006, ffFixed, 4, 2, "0.01"},   // the cut leaves no digit but rounds up
    {1234567.891, ffNumber, 15, 2, "1,234,567.89"},
    // Further cases.
    {-2.5, ffFixed, 4, 2, "-2.50"},
    {-0.0, ffGeneral, 15, 0, "0"},
    {0, ffExponent, 4, 2, "0.000E+00"},
    {0.0123, ffExponent, 3, 0, "1.23E-2"},
    {-123456, ffExponent, 2, 9, "-1.2E+5"},  // no exponent padding above 4 digits
    {0.05, ffGeneral, 15, 0, "0.05"},
    {0.999999, ffGeneral, 3, 0, "1"},
    {99999.5, ffGeneral, 5, 2, "1E05"},
    {3.14159, ffGeneral, 1, 0, "3.1"},                                      // precision below 2 counts as 2
    {1.0 / 3.0, ffGeneral, 30, 0, "0.333333333333333315"},                  // above 18 counts as 18
    {1.490116119384765625e-8, ffGeneral, 18, 0, "1.49011611938476562E-8"},  // exact tie: to even
    {1.490116119384765625e-8, ffGeneral, 17, 0, "1.4901161193847656E-8"},
    {1.5, ffFixed, 4, 0, "2"},
    {1.5, ffFixed, 18, 25, "1.500000000000000000"},  // at most 18 decimals
    {-1234.5, ffNumber, 6, 1, "-1,234.5"},
    {999.0, ffNumber, 6, 0, "999"},
    {7, TFloatFormat(9), 15, 0, "7"},  // an unknown format is general
    {1.7976931348623157e308, ffGeneral, 15, 0, "1.79769313486232E308"},
    {5e-324, ffGeneral, 15, 0, "4.94065645841247E-324"},
};

}  // namespace

// Each case runs twice, once with each set of separators, so no output may depend on '.' being the
// decimal separator.
TEST(FloatToStrF, WholeFormatTableWithEitherSeparator) {
  for (const FormatCase& c : kFormatCases) {
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, Dot()), QString(c.text))
        << c.value << " format " << int(c.format) << " P" << c.precision << " D" << c.digits;
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, Comma()), Swapped(c.text))
        << c.value << " format " << int(c.format) << " P" << c.precision << " D" << c.digits;
  }
}

// NaN and the infinities give fixed words whatever the format. With the euro settings, currency
// format 3 puts the symbol after the number with a space, and negative format 8 adds a leading
// minus. With negative format 0, a negative amount goes in parentheses.
TEST(FloatToStrF, NonFiniteValuesAndCurrencyPatterns) {
  for (TFloatFormat f : {ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency}) {
    EXPECT_EQ(FloatToStrF(std::nan(""), f, 4, 2, Dot()), "NAN");
    EXPECT_EQ(FloatToStrF(std::numeric_limits<double>::infinity(), f, 4, 2, Dot()), "INF");
    EXPECT_EQ(FloatToStrF(-std::numeric_limits<double>::infinity(), f, 4, 2, Dot()), "-INF");
  }
  // FloatToStr keeps 15 significant digits, so one third gives fifteen threes after the separator.
  EXPECT_EQ(FloatToStr(0.1, Dot()), "0.1");
  EXPECT_EQ(FloatToStr(1.0 / 3.0, Comma()), "0,333333333333333");

  TFormatSettings euro = Comma();
  euro.CurrencyString = u"€";
  euro.CurrencyFormat = 3;
  euro.NegCurrFormat = 8;
  EXPECT_EQ(FloatToStrF(1234.5, ffCurrency, 15, 2, euro), QStringLiteral("1.234,50 €"));
  EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2, euro), QStringLiteral("-1.234,50 €"));
  TFormatSettings dollar = Dot();
  dollar.NegCurrFormat = 0;
  EXPECT_EQ(FloatToStrF(1.5, ffCurrency, 15, 2, dollar), "$1.50");
  EXPECT_EQ(FloatToStrF(-1.5, ffCurrency, 15, 2, dollar), "($1.50)");
  // -0.001 rounds to 0.00, so no negative pattern is applied.
  EXPECT_EQ(FloatToStrF(-0.001, ffCurrency, 15, 2, dollar), "$0.00");
  dollar.NegCurrFormat = 200;  // out of range: the usual "-$1"
  EXPECT_EQ(FloatToStrF(-1.5, ffCurrency, 15, 2, dollar), "-$1.50");
}

// Accepted texts may have leading spaces (not tabs) and an optional sign, and a hexadecimal number
// may start with '$', "0x" or 'X'. A hexadecimal text is read as a 32-bit pattern, so $FFFFFFFF
// gives -1, while a decimal text must fit in the int32 range. Leading zeros never count toward
// overflow, and no trailing space is allowed.
TEST(TryStrToInt, DecimalAndHexadecimalTextsWithinThirtyTwoBits) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  struct {
    QString text;
    bool ok;
    std::int32_t value;
  } cases[] = {
      {"42", true, 42},
      {"  42", true, 42},
      {"+7", true, 7},
      {"-15", true, -15},
      {"$1F", true, 31},
      {"0x1f", true, 31},
      {"X1F", true, 31},
      {"-$1", true, -1},
      {"$FFFFFFFF", true, -1},
      {"$80000000", true, kMin},
      {"2147483647", true, kMax},
      {"-2147483648", true, kMin},
      {QString(3000, u'0') + "7", true, 7},
      {"42 ", false, 0},
      {"-", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"\t42", false, 0},
      {"1 2", false, 0},
      {"12a", false, 0},
      {"0x", false, 0},
      {"$", false, 0},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"$100000000", false, 0},
      {"123456789012345678901234567890", false, 0},
      {QString(3000, u'9'), false, 0},
      {QStringLiteral("４２"), false, 0},  // digits of another script
      {"1.0", false, 0},
  };
  for (const auto& c : cases) {
    // The sentinel shows that a failed parse leaves the target untouched.
    std::int32_t value = 12345;
    EXPECT_EQ(TryStrToInt(c.text, value), c.ok) << c.text.left(40).toStdString();
    EXPECT_EQ(value, c.ok ? c.value : 12345) << c.text.left(40).toStdString();
  }
}

// Real texts are trimmed at both ends, and only the settings' separator counts as decimal. A lone
// separator reads as zero, and an exponent marker with no digits is ignored. Underflow gives zero,
// while overflow, INF and NAN are rejected.
TEST(TryTextToFloat, RealTextsWithTheSettingsSeparator) {
  struct {
    QString text;
    bool ok;
    double value;
  } dotCases[] = {
      {"1.5", true, 1.5},
      {" -2.25e1 ", true, -22.5},
      {"0.1", true, 0.1},
      {".", true, 0.0},
      {".5", true, 0.5},
      {"5.", true, 5.0},
      {"+.5e-1", true, 0.05},
      {"1e", true, 1.0},
      {"1E+", true, 1.0},
      {"1e-400", true, 0.0},  // too small: zero
      {"123456789012345678901234567890", true, 1.2345678901234568e29},
      {"0." + QString(2998, u'0') + "1", true, 0.0},
      {"0." + QString(2998, u'9'), true, 1.0},
      {"1e00000000000000000000000005", true, 1e5},
      {"e5", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"1.5.2", false, 0},
      {"1,5", false, 0},
      {"1 e5", false, 0},
      {"1e5x", false, 0},
      {"INF", false, 0},
      {"NAN", false, 0},
      {"1e400", false, 0},  // too large: not a number the box can hold
      {"-1e400", false, 0},
      {"1e99999999999999999999", false, 0},
      {"1" + QString(2999, u'0'), false, 0},
  };
  for (const auto& c : dotCases) {
    // The -7 sentinel must survive every rejected text.
    double value = -7;
    EXPECT_EQ(TryTextToFloat(c.text, value, Dot()), c.ok) << c.text.left(40).toStdString();
    EXPECT_EQ(value, c.ok ? c.value : -7) << c.text.left(40).toStdString();
  }

  double value = -7;
  EXPECT_TRUE(TryTextToFloat(u"1,5", value, Comma()));
  EXPECT_EQ(value, 1.5);
  EXPECT_TRUE(TryTextToFloat(u",", value, Comma()));
  EXPECT_EQ(value, 0.0);
  EXPECT_FALSE(TryTextToFloat(u"1.5", value, Comma()));
  // The failed parse kept the 0.0 left by the previous call.
  EXPECT_EQ(value, 0.0);
}

// Only success is checked: every formatted text must parse back with the same settings, whatever
// its exact value.
TEST(NumberText, FormattedRealsParseBackWithTheSameSettings) {
  for (const TFormatSettings& s : {Dot(), Comma()}) {
    for (double v : {12.35, -0.004, 1234.5, 1e-7, 6.02214076e23}) {
      for (TFloatFormat f : {ffGeneral, ffExponent, ffFixed}) {
        QString text = FloatToStrF(v, f, 6, 3, s);
        double back = 0;
        EXPECT_TRUE(TryTextToFloat(text, back, s)) << text.toStdString();
      }
    }
  }
}

// The core functions take UTF-16 text, so a separator outside Latin-1, such as the Arabic decimal
// U+066B, is kept when formatting and recognised when parsing. TryParseInt32 accepts the same
// leading spaces and '$' prefix as TryStrToInt.
TEST(NumberTextCore, SeparatorsOutsideLatinOneSurviveFormattingAndParsing) {
  TFormatSettings arabic;
  arabic.DecimalSeparator = u'\u066B';
  arabic.ThousandSeparator = u'\u066C';
  EXPECT_EQ(FloatText(1234.5, ffNumber, 15, 2, arabic), u"1\u066C234\u066B50");
  double value = 0;
  EXPECT_TRUE(TryParseFloat(u"-1\u066B5", value, arabic));
  EXPECT_EQ(value, -1.5);
  std::int32_t integer = 0;
  EXPECT_TRUE(TryParseInt32(u" $7FFFFFFF", integer));
  EXPECT_EQ(integer, 0x7FFFFFFF);
}
