#pragma once
// The interface's OBD-II status record as the dashboard reads it: which engine computer answered
// and over which pins, the fuel trims, the loop state and the stored trouble codes. The record
// stays raw, as the link copied it (128 bytes, little-endian); these read its fields.

#include <array>
#include <cstdint>
#include <string>

namespace obd {

constexpr std::size_t kRecordSize = 128;
constexpr int kDtcCount = 16;

using Record = std::array<std::uint8_t, kRecordSize>;
using DtcList = std::array<std::int16_t, kDtcCount>;

// 0: no OBD-II data; 1-13 the protocol or engine-computer make; others count as present.
std::uint16_t ProtocolCode(const Record& record);
// 1 CAN (pins 6 and 14), 2 ISO (pins 7 and 15), anything else unknown.
std::uint16_t ConnectionKind(const Record& record);
constexpr std::uint16_t kConnectionCan = 1;
constexpr std::uint16_t kConnectionIso = 2;

bool LoopStateValid(const Record& record);      // valid flags bit 0
bool ShortTermTrimValid(const Record& record);  // bit 1
bool LongTermTrimValid(const Record& record);   // bit 2
bool ClosedLoop(const Record& record);          // loop flags bit 6
std::uint8_t ShortTermTrim(const Record& record);
std::uint8_t LongTermTrim(const Record& record);
DtcList TroubleCodes(const Record& record);

// A raw trim (128 = 0 %) in percent, truncated toward zero: -100 to +99.
constexpr int TrimPercent(std::uint8_t raw) {
  return (int(raw) - 128) * 100 / 128;
}

// A trouble code as written on the car: letter P, C, B or U from bits 15-14, then bits 13-0 as four
// upper-case hex digits (0x0133 "P0133", 0xC100 "U0100").
std::string FormatTroubleCode(std::int16_t code);
// The codes up to the first 0 word, joined by ", "; empty when the first word is 0.
std::string TroubleCodeList(const DtcList& codes);

// The string-table id of a protocol code's name ("Not Connected" for 0 and unknown codes).
int ProtocolTextId(std::uint16_t protocol);
constexpr int kCanTextId = 4448;
constexpr int kIsoTextId = 4449;
constexpr int kUnknownConnectionTextId = 4450;
constexpr int kNoCodesTextId = 4455;
constexpr int kNotConnectedTextId = 4464;

// The lambda the short-term trim stands for (500 a balanced mixture, 1000 for a raw trim of 64):
// 500 + (128 - trim) * 1000 / 128, truncated, while there is OBD-II data with a valid short-term
// trim; 500 otherwise.
int LambdaFromTrim(const Record& record);

}  // namespace obd
