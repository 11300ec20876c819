#pragma once
// Register files as the interface device logs them: a column header, then one fixed-width record of
// 27 comma-separated fields per logged moment. The drive is deterministic: record i is the same in
// every run, so tests and benchmarks can work out what a file holds without reading it back.

#include <cstdint>
#include <string>

namespace sim {

enum class LineEnd { Lf, CrLf };

// The values of one logged moment that the analysis reads, and the few others a record carries.
struct RegisterSample {
  int rpm = 0;
  int map = 0;  // mbar
  int tin = 0;  // petrol injection time, µs
  int tig = 0;  // gas injection time, µs; 0 on petrol
  int lambda = 0;
  int shortTrim = 0;
  int longTrim = 0;
  bool closedLoop = false;  // the record's "L" mark: "C" when set, "N" otherwise
  int second = 0;           // of the drive, for the time field
};

// The column header, without its line end (173 characters).
std::string RegisterFileHeader();

// Record i of the drive: engine speed and manifold pressure sweep the whole map and beyond its
// axes on both sides, with stops (engine speed 0), phases on petrol and on gas, fuel cuts (injection
// time 0), open-loop stretches ("N") and trims of both signs.
RegisterSample DriveSample(int index);

// One record's text, without its line end (173 characters).
std::string RegisterLine(const RegisterSample& sample);

// The header and records 0 to records - 1 of the drive, every line ended by lineEnd.
std::string RegisterFileText(int records, LineEnd lineEnd);
// The same written to path; false when the file cannot be written.
bool WriteRegisterFile(const std::string& path, int records, LineEnd lineEnd);

}  // namespace sim
