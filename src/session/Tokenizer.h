#pragma once
// The scanner shared by the readers of the program's text files (configuration, analysis and firmware
// packages). Each read makes its own tokenizer over the file's bytes, so readers on different threads
// share nothing.
//
// Tokens: identifiers and numbers are words of ASCII letters, digits and '_'; a word that begins with
// a digit or '-' and holds only digits, '-' and '.' is a number. "..." is a string (no escapes, no
// line feed inside), '{' and '}' stand alone, ';' starts a comment to the end of the line. Every other
// byte between tokens is skipped.

#include <cstdint>
#include <string>
#include <string_view>

// Result codes of the text-file routines.
constexpr int kFileOk = 200;
constexpr int kFileCannotOpen = -1;

// Token codes of NextToken.
constexpr int kTokenIdentifier = 100;
constexpr int kTokenString = 101;
constexpr int kTokenNumber = 102;
constexpr int kTokenOpenBrace = 103;
constexpr int kTokenCloseBrace = 104;
constexpr int kTokenEnd = -3;           // end of input, also inside a token, string or comment
constexpr int kTokenLineInString = -8;  // a line feed before the closing quote
constexpr int kTokenUnusable = -9;      // a token longer than kMaxTokenLength, or a number no
                                        // 64-bit integer can hold

// Further results of ReadBlockHeader (besides a keyword index, kTokenEnd and kTokenUnusable).
constexpr int kHeaderNotIdentifier = -6;
constexpr int kHeaderUnknownKeyword = -7;

// The low 16 or 32 bits of a number, two's complement: how the readers store a number in a 16-bit or
// a 32-bit field (65535 is -1, 70000 is 4464).
inline std::int16_t Low16Bits(std::int64_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}
inline std::int32_t Low32Bits(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

class TextTokenizer {
 public:
  static constexpr std::size_t kMaxTokenLength = 1999;

  // The text must outlive the tokenizer.
  explicit TextTokenizer(std::string_view text) : text_(text) {}
  explicit TextTokenizer(const char* text) : text_(text) {}
  explicit TextTokenizer(std::string&&) = delete;  // would leave the tokenizer reading freed text

  // The next byte (0-255), or -1 at the end of the text.
  int ReadFileChar();
  // Gives one byte back; the next ReadFileChar returns it. A second call replaces the first.
  void UnreadFileChar(int c);

  // The next token's code. The token text and value stay valid until the next call.
  int NextToken();
  // Skips everything up to the next '{' and returns the index of the keyword after it, or
  // kTokenEnd, kHeaderNotIdentifier, kHeaderUnknownKeyword, kTokenUnusable.
  int ReadBlockHeader();
  // Reads a token where a number is due: kTokenNumber with the value truncated toward zero, or the
  // code of the token found instead. A number without a numeric prefix ("-", "--") or beyond the
  // 64-bit range gives kTokenUnusable.
  int NextInteger(std::int64_t& value);

  const std::string& TokenText() const { return tokenText_; }
  double TokenValue() const { return tokenValue_; }

 private:
  int ReadWord();
  int ReadString();

  std::string_view text_;
  std::size_t position_ = 0;
  int pushedBack_ = -1;
  std::string tokenText_;
  double tokenValue_ = 0;
  bool tokenHasValue_ = false;
};
