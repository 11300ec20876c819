#pragma once
// The ECU's map-analysis block as the link carries it: 9,244 bytes, little-endian. Bytes 0-19 are not
// interpreted; two int32 sample counts at 20 and 24; then 16 x 16 cells of 36 bytes, cell (r, c) at
// 28 + 576 r + 36 c (r the RPM index, c the load index), each three MinMedMax records.

#include <array>
#include <cstddef>
#include <cstdint>

#include "session/MinMedMax.h"

constexpr std::size_t kAnalysisBlockBytes = 9244;
constexpr std::size_t kAnalysisHeaderBytes = 20;  // not interpreted, not kept in files
constexpr int kAnalysisRecordsPerCell = 3;

// The three records of a cell, named after their labels in the analysis file.
enum AnalysisRecord : int { kRecordTig = 0, kRecordTinn = 1, kRecordTing = 2 };

struct AnalysisBlock {
  std::array<std::uint8_t, kAnalysisBlockBytes> bytes{};

  // which: 0 or 1. Out of range reads 0 and writes nothing.
  std::int32_t SampleCount(int which) const;
  void SetSampleCount(int which, std::int32_t value);

  // r, c: 0-15; record: an AnalysisRecord. Out of range reads an empty record and writes nothing.
  MinMedMax Record(int r, int c, int record) const;
  void SetRecord(int r, int c, int record, const MinMedMax& value);

  bool operator==(const AnalysisBlock&) const = default;
};
