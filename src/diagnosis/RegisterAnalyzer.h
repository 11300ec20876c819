#pragma once
// The register-file analyzer: sorts the records of a register file (a drive logged line by line,
// fixed-width comma-separated fields) into the 16 x 16 cells of the correction map, by engine speed
// and manifold pressure on the current map axes, and keeps per cell the statistics of the injection
// times, the lambda and the two fuel trims, for petrol and for gas apart.
//
// A sample is shared among the (up to) four cells around it, so a cell keeps its weights in doubles:
// the record's integer add would drop every share below a whole sample. The view reads each
// statistic as a MinMedMax.
//
// User-interface thread only: the grid is one table of the program, as the map axes are.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "session/MapAxes.h"
#include "session/MinMedMax.h"

// The records kept per cell.
enum RegisterRecord : int {
  kRegisterGasTig = 0,
  kRegisterPetrolTin = 1,
  kRegisterPetrolLambda = 2,
  kRegisterPetrolShortTrim = 3,
  kRegisterPetrolLongTrim = 4,
  kRegisterGasTin = 5,
  kRegisterGasLambda = 6,
  kRegisterGasShortTrim = 7,
  kRegisterGasLongTrim = 8,
};
constexpr int kRegisterRecordsPerCell = 9;

// A record's characters before its line end; the column header has the same length.
constexpr std::size_t kRegisterLineLength = 173;

// The weighted samples that reached one record of one cell.
struct RegisterStatistic {
  double weightSum = 0;
  double weightedSum = 0;
  std::int32_t samples = 0;  // samples that reached the cell with a share above 0
  std::int16_t min = 0;
  std::int16_t max = 0;

  void Add(std::int16_t value, double weight);
  // min and max as kept, mean = weighted sum / weight sum toward zero, count = samples (at most
  // 32,767), sum = the weighted sum toward zero. Empty: all 0.
  MinMedMax AsMinMedMax() const;
};

using RegisterCell = std::array<RegisterStatistic, kRegisterRecordsPerCell>;
// Indexed [RPM point][load point].
using RegisterCells = std::array<std::array<RegisterCell, kMapAxisPoints>, kMapAxisPoints>;

// The program's one grid: zero at start, reset by every load.
extern RegisterCells RegisterGrid;

void ResetRegisterAnalysis();

// One line of a register file as read, with its line end ("\n" or "\r\n"). A line without its line
// end, or one whose text is not exactly kRegisterLineLength characters, is no record; nor is one
// with engine speed or manifold pressure 0 (the column header among them). Axes: the current ones.
void AnalyzeRegisterLine(std::string_view line);

// Passes every line of the file to AnalyzeRegisterLine. False, with nothing read, when the path is
// not a regular file that can be opened (a pipe or device is refused without waiting on it); false
// also when a read fails midway, with the lines before it already added.
bool AnalyzeRegisterFile(const std::string& path);

// Where a value lies on a 16-point axis: the lower point takes 1 - f and the upper one f, with f the
// value's position between them; below the first point or at or above the last one, that point takes
// it all (upper = lower, upperWeight 0).
struct AxisShare {
  int lower = 0;
  int upper = 0;
  double lowerWeight = 1;
  double upperWeight = 0;
};
template <typename Point>
AxisShare ShareOnAxis(double value, const std::array<Point, kMapAxisPoints>& axis) {
  if (!(value >= axis[0])) return {0, 0, 1, 0};
  for (int i = 1; i < kMapAxisPoints; ++i) {
    if (axis[i] > value) {
      const double f = (value - axis[i - 1]) / (axis[i] - axis[i - 1]);
      return {i - 1, i, 1 - f, f};
    }
  }
  return {kMapAxisPoints - 1, kMapAxisPoints - 1, 1, 0};
}
