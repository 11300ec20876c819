// Any file loaded into the register-file analyzer, on the axes of any map type. The file reads, and
// every statistic of every cell is either empty (all zero) or has a minimum no greater than its mean,
// a mean no greater than its maximum, and a positive count.
//
// Input: one byte that chooses the map type, then the file.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "diagnosis/RegisterAnalyzer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  SelectMapAxes(data[0] % 7);
  ResetRegisterAnalysis();
  const std::string path = fuzz::WriteFile("input.csv", fuzz::Text(data + 1, size - 1));
  fuzz::Require(AnalyzeRegisterFile(path), "the file reads");
  for (const auto& row : RegisterGrid) {
    for (const RegisterCell& cell : row) {
      for (const RegisterStatistic& statistic : cell) {
        const MinMedMax record = statistic.AsMinMedMax();
        if (statistic.samples == 0) {
          fuzz::Require(record == MinMedMax{}, "a cell no sample reached is empty");
          continue;
        }
        fuzz::Require(record.count > 0, "a cell a sample reached counts it");
        fuzz::Require(record.min <= record.mean && record.mean <= record.max, "min <= mean <= max");
      }
    }
  }
  return 0;
}
