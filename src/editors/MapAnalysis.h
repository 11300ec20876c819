#pragma once
// What the map analysis view shows of the ECU's analysis block: per cell the petrol or gas injection
// time statistics or the error between them, and two summaries over all 16 x 16 cells.

#include <cstdint>

#include "session/AnalysisBlock.h"

// The radio groups of the view, in item order.
enum class AnalysisItem { Tin, Lam, Stf, Ltf };                  // "What to Show"
enum class AnalysisFuel { Petrol, Gas, Error };                  // "P/G"
enum class AnalysisStatistic { Minimum, Mean, Maximum, Count };  // "What (min/Max/Qty)"

// Record 1 holds the petrol injection times of a cell, record 2 the gas ones (µs).
constexpr int kPetrolRecord = kRecordTinn;
constexpr int kGasRecord = kRecordTing;

// (gas - petrol) / gas in percent; 0 when either is 0.
double AnalysisErrorPercent(std::int16_t petrol, std::int16_t gas);

struct AnalysisSummary {
  double error = 0.0;     // "Actual Error": the cells' mean error weighted by the smaller count
  int cellsWithInfo = 0;  // cells whose two counts are both above the threshold
};

// Only injection times ("TIN") have summaries. A cell enters the error with more than one sample on
// each side; `threshold` is the samples-to-analyse setting as the ECU reported it.
AnalysisSummary SummarizeAnalysis(const AnalysisBlock& block, AnalysisItem item, int threshold);

// The value of cell (rpmIndex, loadIndex): ms for times, percent for errors, samples for counts;
// 0 for the items the block does not hold.
double AnalysisCellValue(const AnalysisBlock& block, int rpmIndex, int loadIndex, AnalysisItem item,
                         AnalysisFuel fuel, AnalysisStatistic statistic);
