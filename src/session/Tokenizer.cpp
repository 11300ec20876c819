/*
 * Turns a byte view into tokens one byte at a time, with a single byte of push-back so NextToken
 * can peek at a word's first byte and ReadWord can stop at the first byte that is not part of it.
 * NextToken skips blanks and comments, hands words to ReadWord and quoted text to ReadString, and
 * both fill tokenText_ up to kMaxTokenLength. ReadBlockHeader and NextInteger are built on
 * NextToken and use the text and value it leaves behind.
 */
#include "session/Tokenizer.h"

#include <charconv>
#include <cmath>

#include "session/KeywordTable.h"

namespace {

// ASCII only: bytes 0x80-0xFF are never part of a word, whatever the process locale says.
bool IsLetter(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(int c) {
  return c >= '0' && c <= '9';
}
bool IsAlphanumeric(int c) {
  return IsLetter(c) || IsDigit(c);
}

}  // namespace

int TextTokenizer::ReadFileChar() {
  // A pushed-back byte is read before the text. -1 means the slot is empty, which cannot clash
  // with a byte because bytes are 0-255.
  if (pushedBack_ != -1) {
    const int c = pushedBack_;
    pushedBack_ = -1;
    return c;
  }
  if (position_ >= text_.size()) return -1;
  // Going through unsigned char makes bytes 0x80-0xFF come out as 128-255, not as negative values
  // that would look like the end of the text.
  return static_cast<unsigned char>(text_[position_++]);
}

void TextTokenizer::UnreadFileChar(int c) {
  // The mask keeps the stored byte in 0-255. A negative argument empties the slot, so giving back
  // the end of the text has no effect.
  pushedBack_ = c < 0 ? -1 : (c & 0xFF);
}

int TextTokenizer::NextToken() {
  for (;;) {
    const int c = ReadFileChar();
    if (c == -1) return kTokenEnd;
    // '-' starts a word so that negative numbers reach ReadWord. The byte is given back so that
    // ReadWord reads the whole word.
    if (IsAlphanumeric(c) || c == '-') {
      UnreadFileChar(c);
      return ReadWord();
    }
    switch (c) {
      case ';':
        // A comment that runs to the end of the text ends the input. Otherwise the line feed is
        // used up and the loop goes on to the next token.
        for (int skipped = ReadFileChar(); skipped != '\n'; skipped = ReadFileChar())
          if (skipped == -1) return kTokenEnd;
        break;
      case '"':
        return ReadString();
      case '{':
        return kTokenOpenBrace;
      case '}':
        return kTokenCloseBrace;
      default:
        break;  // blanks, line ends, other punctuation, 8-bit bytes
    }
  }
}

int TextTokenizer::ReadWord() {
  tokenText_.clear();
  // Stays true until a letter or '_' is seen: "12ab" becomes the identifier "12ab", while "-1.5"
  // stays a number.
  bool numberMode = true;
  for (;;) {
    const int c = ReadFileChar();
    if (c == -1) return kTokenEnd;  // a word needs a byte after it; at the very end it is lost
    if (IsAlphanumeric(c) || c == '_') {
      if (IsLetter(c) || c == '_') numberMode = false;
    } else if (!(numberMode && (c == '-' || c == '.'))) {
      UnreadFileChar(c);
      break;
    }
    // The check comes before the append, so a word of exactly kMaxTokenLength bytes is kept and
    // one more byte makes it unusable.
    if (tokenText_.size() == kMaxTokenLength) return kTokenUnusable;
    tokenText_.push_back(static_cast<char>(c));
  }
  if (!numberMode) return kTokenIdentifier;

  // The value is the longest prefix that reads as a decimal number ("1-2" is 1, "1.5.3" is 1.5).
  double value = 0;
  const char* first = tokenText_.data();
  // With chars_format::fixed there is no exponent, and a leading '-' is accepted. Parsing stops at
  // the first byte that does not fit. "-" alone, or an out-of-range value, leaves tokenHasValue_
  // false.
  const auto result = std::from_chars(first, first + tokenText_.size(), value, std::chars_format::fixed);
  tokenHasValue_ = result.ec == std::errc() && std::isfinite(value);
  tokenValue_ = tokenHasValue_ ? value : 0;
  return kTokenNumber;
}

int TextTokenizer::ReadString() {
  tokenText_.clear();
  for (;;) {
    const int c = ReadFileChar();
    if (c == -1) return kTokenEnd;
    if (c == '"') return kTokenString;
    if (c == '\n') return kTokenLineInString;
    if (tokenText_.size() == kMaxTokenLength) return kTokenUnusable;
    tokenText_.push_back(static_cast<char>(c));
  }
}

int TextTokenizer::ReadBlockHeader() {
  for (;;) {
    const int token = NextToken();
    if (token == kTokenOpenBrace) break;
    if (token == kTokenEnd || token == kTokenUnusable) return token;
  }
  const int token = NextToken();
  if (token == kTokenUnusable) return token;
  if (token != kTokenIdentifier) return kHeaderNotIdentifier;
  return FindKeyword(tokenText_);
}

int TextTokenizer::NextInteger(std::int64_t& value) {
  const int token = NextToken();
  if (token != kTokenNumber) return token;
  // -2^63 and 2^63 are exact doubles; a value outside [-2^63, 2^63) has no int64 value.
  constexpr double kLimit = 9223372036854775808.0;
  // Example: -2^63 is accepted and 2^63 is refused.
  if (!tokenHasValue_ || !(tokenValue_ >= -kLimit && tokenValue_ < kLimit)) return kTokenUnusable;
  // Truncates toward zero: "-2.7" gives -2 and "3.9" gives 3.
  value = static_cast<std::int64_t>(std::trunc(tokenValue_));
  return kTokenNumber;
}
