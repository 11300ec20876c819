/*
 * Decodes fixed fields of the raw OBD-II status record, reading 16-bit words low byte first and
 * single flag bits. It also turns trouble-code words and the protocol code into display text and
 * string-table ids. Each accessor reads the record afresh and keeps no state.
 */
#include "session/ObdStatus.h"

#include <cstdio>

namespace obd {

namespace {

constexpr std::size_t kProtocolOffset = 0;
constexpr std::size_t kConnectionOffset = 2;
constexpr std::size_t kLoopFlagsOffset = 8;
constexpr std::size_t kValidFlagsOffset = 9;
constexpr std::size_t kShortTermOffset = 11;
constexpr std::size_t kLongTermOffset = 12;
constexpr std::size_t kDtcOffset = 20;

std::uint16_t Word(const Record& record, std::size_t offset) {
  // Low byte first: bytes 0x33, 0x01 give 0x0133.
  return std::uint16_t(record[offset] | (record[offset + 1] << 8));
}

}  // namespace

std::uint16_t ProtocolCode(const Record& record) {
  return Word(record, kProtocolOffset);
}
std::uint16_t ConnectionKind(const Record& record) {
  return Word(record, kConnectionOffset);
}
bool LoopStateValid(const Record& record) {
  return record[kValidFlagsOffset] & 0x01;
}
bool ShortTermTrimValid(const Record& record) {
  return record[kValidFlagsOffset] & 0x02;
}
bool LongTermTrimValid(const Record& record) {
  return record[kValidFlagsOffset] & 0x04;
}
bool ClosedLoop(const Record& record) {
  return record[kLoopFlagsOffset] & 0x40;
}
std::uint8_t ShortTermTrim(const Record& record) {
  return record[kShortTermOffset];
}
std::uint8_t LongTermTrim(const Record& record) {
  return record[kLongTermOffset];
}

DtcList TroubleCodes(const Record& record) {
  DtcList codes{};
  // Sixteen words from byte 20 through byte 51; the cast keeps the bit pattern, so 0xC100 becomes
  // a negative code.
  for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = std::int16_t(Word(record, kDtcOffset + 2 * i));
  return codes;
}

std::string FormatTroubleCode(std::int16_t code) {
  static constexpr char kLetters[] = {'P', 'C', 'B', 'U'};
  const std::uint16_t bits = std::uint16_t(code);
  char text[8];
  // bits >> 14 is 0-3, so the letter index is always in range; the 14 remaining bits print as
  // exactly four hex digits, and text holds the letter, the four digits and the terminator.
  std::snprintf(text, sizeof text, "%c%4.4X", kLetters[bits >> 14], unsigned(bits & 0x3FFF));
  return text;
}

std::string TroubleCodeList(const DtcList& codes) {
  std::string list;
  for (std::int16_t code : codes) {
    // A 0 word ends the list; non-zero codes after it are not shown.
    if (code == 0) break;
    if (!list.empty()) list += ", ";
    list += FormatTroubleCode(code);
  }
  return list;
}

int ProtocolTextId(std::uint16_t protocol) {
  // Protocols 1-13 map to the consecutive ids 4465-4477.
  if (protocol >= 1 && protocol <= 13) return 4465 + protocol - 1;
  return kNotConnectedTextId;
}

int LambdaFromTrim(const Record& record) {
  if (ProtocolCode(record) == 0 || !ShortTermTrimValid(record)) return 500;
  // Example: a trim of 96 gives 500 + 32 * 1000 / 128 = 750; 128 gives 500; 0 gives 1500.
  return 500 + (128 - int(ShortTermTrim(record))) * 1000 / 128;
}

}  // namespace obd
