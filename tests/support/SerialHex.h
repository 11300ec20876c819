/*
 * Converts byte vectors to and from this text in both directions: Hex parses each
 * whitespace-separated word as base-16, and HexText writes each byte back as two capital digits.
 */
#pragma once
// Byte strings written as hex text ("03 10 EA"), for tables of wire bytes.

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::uint8_t> Hex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  std::istringstream in{std::string(text)};
  std::string word;
  while (in >> word) bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
  return bytes;
}

inline std::string HexText(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    // High nibble first, so the byte 0x3A gives "3A".
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}
