/*
 * Tests the text tokenizer, case by case: the codes NextToken gives for words, numbers, strings,
 * braces and comments, how ReadBlockHeader skips to a brace and looks up its keyword, how
 * NextInteger truncates or refuses a number, the token length limit, and one character of
 * push-back. Each table row pairs an input with its expected result, and the Tokens helper
 * flattens a whole scan into one string so a row compares a full scan at once.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "session/KeywordTable.h"
#include "session/Tokenizer.h"

namespace {

// Every token of text as "code:text" (numbers as "102:value"), up to and including the first code
// that ends the input or fails.
std::string Tokens(const std::string& text) {
  TextTokenizer tokenizer(text);
  std::string all;
  // The loop stops only on a negative code, so the end of input (-3 in the cases) and a failure
  // (-8) both close the string with that code last.
  for (;;) {
    const int code = tokenizer.NextToken();
    if (!all.empty()) all += ' ';
    all += std::to_string(code);
    if (code == kTokenNumber) {
      char value[32];
      // %g prints the double without trailing zeros, so "-00020" shows as "-20" and 3.5 as "3.5".
      std::snprintf(value, sizeof value, "%g", tokenizer.TokenValue());
      all += std::string(":") + value;
    } else if (code == kTokenIdentifier || code == kTokenString) {
      all += ":" + tokenizer.TokenText();
    } else if (code < 0) {
      return all;
    }
  }
}

}  // namespace

TEST(Tokenizer, ScansWordsNumbersStringsBracesAndComments) {
  const struct {
    std::string text;
    std::string tokens;
  } cases[] = {
      {"12 -20 3.5 -00020\n", "102:12 102:-20 102:3.5 102:-20 -3"},
      {"1-2 1.5.3 .5 +7 3,5;", "102:1 102:1.5 102:5 102:7 102:3 102:5 -3"},
      {"1e5 12ab -x A-B _a\r\n", "100:1e5 100:12ab 100:-x 100:A 100:-B 100:a -3"},
      {"{STANDARTCONF}\t", "103 100:STANDARTCONF 104 -3"},
      {"\"a b;c\" x", "101:a b;c -3"},  // the x is lost: a word needs a byte after it
      {"; comment 5\n7 ; another\n", "102:7 -3"},
      {"\"runs to the line end\n7 ", "-8"},
      {"\"never closed", "-3"},
      {"; comment without a line end", "-3"},
      {"42", "-3"},
      // 8-bit bytes, 0xFF included, are skipped between tokens and end a word.
      {"\xFF"
       "8\xFF\x80\xFE"
       "9 ab\xFF",
       "102:8 102:9 100:ab -3"},
      {"\"caf\xE9\xFF\" ", "101:caf\xE9\xFF -3"},
  };
  // The input goes into the failure message, so a failing row can be told apart. The last row
  // shows that bytes above 0x7F are kept inside a string.
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(Tokenizer, BlockHeaderSkipsToTheBraceAndLooksUpTheKeyword) {
  const struct {
    std::string text;
    int result;
  } cases[] = {
      {"{\tSTANDARTCONF\r\n", kKeywordStandartConf},
      {"; note\nstray 12 \"s\" } \"open\n{\n; between\n  STANDARTCONF2 ", kKeywordStandartConf2},
      {"{ MAPANALISYS ", kKeywordMapAnalisys},
      {"{ VARNEL_PAVRIN_2 ", 72},
      {"{ 5 }", kHeaderNotIdentifier},
      {"{ \"s\" ", kHeaderNotIdentifier},
      {"{ } ", kHeaderNotIdentifier},
      {"{", kHeaderNotIdentifier},
      {"{ standartconf ", kHeaderUnknownKeyword},
      {"{ STANDARTCONF", kHeaderNotIdentifier},  // the keyword at the very end is lost
      {"", kTokenEnd},
      {"no brace 1 2 }", kTokenEnd},
  };
  // Stray words, numbers, closing braces and an unclosed string line before the brace are all
  // skipped; only the first token after the brace decides the result.
  for (const auto& c : cases) {
    TextTokenizer tokenizer(c.text);
    EXPECT_EQ(tokenizer.ReadBlockHeader(), c.result) << c.text;
  }
  // The lookup matches exactly, so a trailing space makes the name unknown.
  EXPECT_EQ(FindKeyword("DOLVEX_V1"), kFirstPlatformKeyword);
  EXPECT_EQ(FindKeyword("DOLVEX_V30_ID"), 66);
  EXPECT_EQ(FindKeyword("DOLVEX_V1 "), kHeaderUnknownKeyword);
}

TEST(Tokenizer, IntegersTruncateTowardZeroAndRefuseWhatNoInt64Holds) {
  const struct {
    std::string text;
    int code;
    std::int64_t value;
  } cases[] = {
      {"70000 ", kTokenNumber, 70000},
      {"3.9 ", kTokenNumber, 3},
      {"-3.9 ", kTokenNumber, -3},
      {"4294967295 ", kTokenNumber, 4294967295},
      {"-9223372036854775808 ", kTokenNumber, INT64_MIN},
      {"9223372036854775807 ", kTokenUnusable, 0},  // rounds to 2^63 as a double
      {"123456789012345678901234567890 ", kTokenUnusable, 0},
      {"1" + std::string(400, '0') + " ", kTokenUnusable, 0},
      {"- ", kTokenUnusable, 0},
      {"--5 ", kTokenUnusable, 0},
      {"x ", kTokenIdentifier, 0},
      {"\"5\" ", kTokenString, 0},
      {"} ", kTokenCloseBrace, 0},
      {"5", kTokenEnd, 0},
  };
  for (const auto& c : cases) {
    TextTokenizer tokenizer(c.text);
    std::int64_t value = 0;
    EXPECT_EQ(tokenizer.NextInteger(value), c.code) << c.text;
    // The value is checked only where a number is expected.
    if (c.code == kTokenNumber) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(Tokenizer, TokensLongerThanTheLimitAreRefused) {
  const std::string longest(TextTokenizer::kMaxTokenLength, '7');
  const std::string tooLong(TextTokenizer::kMaxTokenLength + 1, 'a');

  const std::string fitting = longest + " ";
  TextTokenizer fits(fitting);
  EXPECT_EQ(fits.NextToken(), kTokenNumber);
  EXPECT_EQ(fits.TokenText().size(), TextTokenizer::kMaxTokenLength);

  // "-" plus the longest digits is one byte over the limit, so the sign counts toward it.
  for (const std::string& text : {tooLong + " ", "\"" + tooLong + "\" ", "-" + longest + " "}) {
    TextTokenizer tokenizer(text);
    EXPECT_EQ(tokenizer.NextToken(), kTokenUnusable) << text.substr(0, 3);
  }
  // A token over the limit fails the header read whether it follows the brace or comes before it.
  const std::string longHeader = "stray { " + tooLong + " ";
  TextTokenizer header(longHeader);
  EXPECT_EQ(header.ReadBlockHeader(), kTokenUnusable);
  const std::string longJunk = tooLong + " { STANDARTCONF ";
  TextTokenizer junk(longJunk);
  EXPECT_EQ(junk.ReadBlockHeader(), kTokenUnusable);
}

TEST(Tokenizer, OneCharacterOfPushBack) {
  TextTokenizer tokenizer("ab");
  // Bytes come back as non-negative ints, so 0xFF reads as 255 and stays distinct from -1 at the
  // end.
  EXPECT_EQ(tokenizer.ReadFileChar(), 'a');
  tokenizer.UnreadFileChar('x');
  // Only one character is held, so 'x' is never read.
  tokenizer.UnreadFileChar(0xFF);  // replaces the first
  EXPECT_EQ(tokenizer.ReadFileChar(), 0xFF);
  EXPECT_EQ(tokenizer.ReadFileChar(), 'b');
  EXPECT_EQ(tokenizer.ReadFileChar(), -1);
}
