/*
 * Produces the simulated register log. DriveSample computes record i's values as a pure function
 * of i, and RegisterLine formats them into the fixed-width, comma-terminated columns of kHeader.
 * RegisterFileText joins the header and records 0 to n-1 with the chosen line end, and
 * WriteRegisterFile writes that text to disk in one go.
 */
#include "sim/SimRegisterFile.h"

#include <array>
#include <cstdio>
#include <fstream>

namespace sim {

namespace {

// Each column name is padded to the field width that RegisterLine uses and followed by a comma, so
// the header and every record have the same length.
constexpr const char* kHeader =
    "TYPE      ,DATE      ,TIME    ,OBDII-BRAND         ,RPM   ,MAP   ,TIN   ,TIG   ,LAM1,LAM2,TENG,TPS ,"
    "TECU,OPAC,PGAS  ,TGAS  ,STF ,LTF ,ELV ,IMAP,TADV,D,M,L,DTC1 ,DTC2 ,DTC3 ,";

// A number right-aligned in its field.
void AppendNumber(std::string& line, int value, int width) {
  char text[16];
  // The comma follows the field, so every field, the last one included, ends with a comma. A value
  // wider than its field is not cut and makes the line longer.
  std::snprintf(text, sizeof text, "%*d,", width, value);
  line += text;
}

// A text left-aligned in its field.
void AppendText(std::string& line, const char* text, int width) {
  char padded[32];
  // The same rule for text: "REG" in width 10 becomes "REG" plus seven spaces and a comma.
  std::snprintf(padded, sizeof padded, "%-*s,", width, text);
  line += padded;
}

// A triangle wave between low and high with the given period in records.
int Sweep(int index, int period, int low, int high) {
  // period must be at least 2; otherwise half is 0 and the division below fails.
  const int half = period / 2;
  const int phase = index % period;
  const int rising = phase < half ? phase : period - phase;
  // Example from the rpm sweep: at index 300 with period 1198, half is 599 and rising is 300,
  // giving 700 + 8500 * 300 / 599 = 4957. The wave peaks at 9200 at index 599 and is back at 700
  // at 1198.
  return low + (high - low) * rising / half;
}

}  // namespace

std::string RegisterFileHeader() {
  return kHeader;
}

RegisterSample DriveSample(int index) {
  RegisterSample sample;
  sample.second = index;
  // Two sweeps of co-prime periods, so the pairs cover the whole grid, below its first points and
  // above its last ones included.
  sample.rpm = Sweep(index, 1198, 700, 9200);
  sample.map = Sweep(index, 854, 150, 2800);
  // Applies at indices 996, 1993 and so on; it comes after the sweep, so it overrides it.
  if (index % 997 == 996) sample.rpm = 0;  // a stop at the lights
  // Records 2500-4999, 7500-9999 and so on run on gas; the rest run on petrol.
  const bool gas = (index / 2500) % 2 == 1;
  const bool fuelCut = index % 41 == 40;
  // Example for index 2540: no cut, since 2540 % 41 is 39, so tin = 1500 + 93980 % 9000 = 5480.
  // The record is in a gas phase, so tig = 5480 + 200 + 33020 % 1500 = 5700.
  sample.tin = fuelCut ? 0 : 1500 + (index * 37) % 9000;
  sample.tig = gas && !fuelCut ? sample.tin + 200 + (index * 13) % 1500 : 0;
  // Every 53rd record has lambda 0; the others lie in 700-1299.
  sample.lambda = index % 53 == 52 ? 0 : 700 + (index * 11) % 600;
  // Records 450-599 of every 600 are open loop.
  sample.closedLoop = (index / 150) % 4 != 3;
  // shortTrim runs from -25 to 25 and longTrim from -11 to 11, so both signs appear.
  sample.shortTrim = (index % 51) - 25;
  sample.longTrim = (index % 23) - 11;
  return sample;
}

std::string RegisterLine(const RegisterSample& sample) {
  std::string line;
  line.reserve(180);
  char time[16];
  // The time of day wraps every 24 hours: second 3725 gives 01:02:05, and second 90000 gives
  // 01:00:00.
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", (sample.second / 3600) % 24, (sample.second / 60) % 60,
                sample.second % 60);
  AppendText(line, "REG", 10);
  AppendText(line, "2024/01/15", 10);
  AppendText(line, time, 8);
  AppendText(line, "GENERIC", 20);
  AppendNumber(line, sample.rpm, 6);
  AppendNumber(line, sample.map, 6);
  AppendNumber(line, sample.tin, 6);
  AppendNumber(line, sample.tig, 6);
  AppendNumber(line, sample.lambda, 4);
  AppendNumber(line, 0, 4);                      // LAM2
  AppendNumber(line, 85, 4);                     // TENG
  AppendNumber(line, sample.map / 30, 4);        // TPS
  AppendNumber(line, 40, 4);                     // TECU
  AppendNumber(line, 0, 4);                      // OPAC
  // Gas pressure and temperature are non-zero only while gas is injected, that is, while tig is
  // non-zero.
  AppendNumber(line, sample.tig ? 1200 : 0, 6);  // PGAS
  AppendNumber(line, sample.tig ? 35 : 0, 6);    // TGAS
  AppendNumber(line, sample.shortTrim, 4);
  AppendNumber(line, sample.longTrim, 4);
  AppendNumber(line, 1, 4);                            // ELV
  AppendNumber(line, 0, 4);                            // IMAP
  AppendNumber(line, 12, 4);                           // TADV
  AppendText(line, "0", 1);                            // D
  AppendText(line, sample.closedLoop ? "C" : "N", 1);  // M
  AppendText(line, sample.closedLoop ? "C" : "N", 1);  // L
  // The three trouble-code fields are left blank, five spaces each.
  for (int code = 0; code < 3; ++code) AppendText(line, "", 5);
  return line;
}

std::string RegisterFileText(int records, LineEnd lineEnd) {
  const char* end = lineEnd == LineEnd::CrLf ? "\r\n" : "\n";
  std::string text = RegisterFileHeader() + end;
  // Reserving 176 bytes per record covers the 173-character line plus either line end.
  text.reserve(text.size() + static_cast<std::size_t>(records) * 176);
  for (int i = 0; i < records; ++i) {
    text += RegisterLine(DriveSample(i));
    text += end;
  }
  return text;
}

bool WriteRegisterFile(const std::string& path, int records, LineEnd lineEnd) {
  // Binary mode keeps "\n" and "\r\n" exactly as built on every platform, and trunc replaces any
  // earlier file.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  const std::string text = RegisterFileText(records, lineEnd);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.close();
  // close flushes the stream, so a failed write or flush shows up here as false.
  return !file.fail();
}

}  // namespace sim
