#pragma once
// A part of one configuration word as a page control edits it: the whole word (signed or unsigned),
// one bit, or any other run of bits given by a mask. Writing a part keeps the word's other bits.

#include <bit>
#include <cstdint>

#include "session/ConfigChanges.h"
#include "session/EcuSession.h"

struct WordRef {
  ConfigBlock block = ConfigBlock::Cnf;  // Cnf or Cnf2
  int index = 0;
  std::uint16_t mask = 0xFFFF;
  bool isUnsigned = false;  // the whole word read as 0..65535

  int Shift() const { return std::countr_zero(mask); }
  bool IsWholeWord() const { return mask == 0xFFFF; }
};

constexpr WordRef CnfWord(int index) {
  return {ConfigBlock::Cnf, index};
}
constexpr WordRef UnsignedCnfWord(int index) {
  return {ConfigBlock::Cnf, index, 0xFFFF, true};
}
constexpr WordRef CnfBits(int index, std::uint16_t mask) {
  return {ConfigBlock::Cnf, index, mask};
}
constexpr WordRef Cnf2Word(int index) {
  return {ConfigBlock::Cnf2, index};
}
constexpr WordRef Cnf2Bits(int index, std::uint16_t mask) {
  return {ConfigBlock::Cnf2, index, mask};
}

inline std::int16_t SessionWord(const EcuSession& session, const WordRef& ref) {
  return session.WorkingWord(ref.block, ref.index);
}

// The part's value: the word, or the masked bits shifted down.
inline int ReadPart(EcuSession& session, const WordRef& ref) {
  const std::int16_t word = SessionWord(session, ref);
  if (ref.IsWholeWord()) return ref.isUnsigned ? static_cast<std::uint16_t>(word) : word;
  return (static_cast<std::uint16_t>(word) & ref.mask) >> ref.Shift();
}

// The word with the part replaced by `value`.
inline std::int16_t WithPart(std::int16_t word, const WordRef& ref, int value) {
  const auto bits = static_cast<std::uint16_t>((static_cast<unsigned>(value) << ref.Shift()) & ref.mask);
  return static_cast<std::int16_t>((static_cast<std::uint16_t>(word) & ~ref.mask) | bits);
}
