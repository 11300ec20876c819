#pragma once
// Register files for the analyzer's tests: the example file kept under fixtures/, variants of it
// written into a private temporary folder, and single record lines with one field changed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "diagnosis/RegisterAnalyzer.h"
#include "support/TempFolder.h"

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The example drive: nine lines ended by LF, the seventh one character short.
inline std::string ExampleRegisterText() {
  return ReadWholeFile(MERVANE_DIAGNOSIS_FIXTURES "/register-example.csv");
}
inline std::string ExampleRegisterPath() {
  return MERVANE_DIAGNOSIS_FIXTURES "/register-example.csv";
}

inline std::string WithCrLf(const std::string& text) {
  std::string converted;
  for (const char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  return converted;
}

// The example's second line (RPM 2000, MAP 400, petrol, closed loop), without its line end.
inline std::string TemplateRecord() {
  const std::string text = ExampleRegisterText();
  const auto first = text.find('\n') + 1;
  return text.substr(first, text.find('\n', first) - first);
}

// The record with field `number` (from 1) replaced by `value`, right-aligned in the field's width.
inline std::string WithField(std::string record, int number, const std::string& value) {
  std::size_t start = 0;
  for (int field = 1; field < number; ++field) start = record.find(',', start) + 1;
  const std::size_t width = record.find(',', start) - start;
  EXPECT_LE(value.size(), width) << "field " << number;
  record.replace(start, width, std::string(width - std::min(width, value.size()), ' ') + value);
  return record;
}

// The statistics of record `record` in cell (rpm point, load point).
inline MinMedMax CellRecord(int rpmPoint, int loadPoint, int record) {
  return RegisterGrid[std::size_t(rpmPoint)][std::size_t(loadPoint)][std::size_t(record)].AsMinMedMax();
}

// How many statistics of the grid hold a sample.
inline int FilledStatistics() {
  int filled = 0;
  for (const auto& column : RegisterGrid)
    for (const RegisterCell& cell : column)
      for (const RegisterStatistic& statistic : cell) filled += statistic.samples > 0 ? 1 : 0;
  return filled;
}
