#pragma once
// The statistics record kept per correction-map cell: minimum, mean, maximum and count of the samples
// and their running sum. 12 bytes little-endian where it is stored or received, fields in this order.

#include <cstdint>

struct MinMedMax {
  std::int16_t min = 0;
  std::int16_t mean = 0;
  std::int16_t max = 0;
  std::int16_t count = 0;  // 0 or negative: the record is empty, the next add starts it afresh
  std::int32_t sum = 0;

  bool operator==(const MinMedMax&) const = default;
};

constexpr int kMinMedMaxBytes = 12;

void MinMedMaxReset(MinMedMax& record);

// Adds value with a weight between 0 and 1 (a sample shared among neighbouring cells). Sum and count
// are truncated toward zero after every add, so only samples of weight 1 raise the count; a weight of
// 0 or less, or above 1, adds nothing.
void MinMedMaxAdd(MinMedMax& record, std::int16_t value, double weight);
