/*
 * Reads the petrol and gas records of each cell of the 16 x 16 analysis block and turns them into
 * view values: times in ms, error percentages, or sample counts. The summary averages the cells'
 * error, weighting each cell by its smaller sample count. Only the TIN item has data here; every
 * other item yields zero.
 */
#include "editors/MapAnalysis.h"

#include <algorithm>

namespace {

constexpr int kAxisPoints = 16;

std::int16_t StatisticOf(const MinMedMax& record, AnalysisStatistic statistic) {
  switch (statistic) {
    case AnalysisStatistic::Minimum:
      return record.min;
    case AnalysisStatistic::Mean:
      return record.mean;
    case AnalysisStatistic::Maximum:
      return record.max;
    case AnalysisStatistic::Count:
      return record.count;
  }
  // Reached only for a value outside the four named statistics.
  return 0;
}

}  // namespace

double AnalysisErrorPercent(std::int16_t petrol, std::int16_t gas) {
  // A zero on either side counts as no error and also keeps the division off a zero gas time.
  if (petrol == 0 || gas == 0) return 0.0;
  // Example: petrol 4000 and gas 5000 give (5000 - 4000) / 5000 * 100 = 20; petrol 6000 and gas
  // 5000 give -20.
  return double(gas - petrol) / gas * 100.0;
}

AnalysisSummary SummarizeAnalysis(const AnalysisBlock& block, AnalysisItem item, int threshold) {
  AnalysisSummary summary;
  if (item != AnalysisItem::Tin) return summary;
  double sum = 0.0;
  double weight = 0.0;
  for (int i = 0; i < kAxisPoints; ++i)
    for (int j = 0; j < kAxisPoints; ++j) {
      const MinMedMax petrol = block.Record(i, j, kPetrolRecord);
      const MinMedMax gas = block.Record(i, j, kGasRecord);
      // A cell with petrol count 10 and gas count 4 adds its error four times; a cell with one
      // sample on either side adds nothing.
      if (petrol.count > 1 && gas.count > 1) {
        const int samples = std::min(petrol.count, gas.count);
        sum += samples * AnalysisErrorPercent(petrol.mean, gas.mean);
        weight += samples;
      }
      // This test is separate from the error test: a cell can count as having info without
      // entering the error, and the reverse.
      if (petrol.count > threshold && gas.count > threshold) ++summary.cellsWithInfo;
    }
  // When no cell has enough samples on both sides, the error is 0.
  summary.error = weight > 0 ? sum / weight : 0.0;
  return summary;
}

double AnalysisCellValue(const AnalysisBlock& block, int rpmIndex, int loadIndex, AnalysisItem item,
                         AnalysisFuel fuel, AnalysisStatistic statistic) {
  if (item != AnalysisItem::Tin) return 0.0;
  const MinMedMax petrol = block.Record(rpmIndex, loadIndex, kPetrolRecord);
  const MinMedMax gas = block.Record(rpmIndex, loadIndex, kGasRecord);
  const bool count = statistic == AnalysisStatistic::Count;
  switch (fuel) {
    case AnalysisFuel::Petrol:
      // Records hold µs, so multiplying by 0.001 gives ms: 4000 shows as 4.0.
      return count ? petrol.count : StatisticOf(petrol, statistic) * 0.001;
    case AnalysisFuel::Gas:
      return count ? gas.count : StatisticOf(gas, statistic) * 0.001;
    case AnalysisFuel::Error:
      // For counts, Error shows petrol's sample count minus gas's.
      return count ? double(petrol.count - gas.count)
                   : AnalysisErrorPercent(StatisticOf(petrol, statistic), StatisticOf(gas, statistic));
  }
  return 0.0;
}
