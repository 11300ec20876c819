#include "session/MinMedMax.h"

namespace {

// Truncates toward zero and keeps the low bits the field holds, as the stored record does.
std::int32_t TruncateToInt32(double value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(value)));
}
std::int16_t LowInt16(std::int32_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

}  // namespace

void MinMedMaxReset(MinMedMax& record) {
  record = MinMedMax{};
}

void MinMedMaxAdd(MinMedMax& record, std::int16_t value, double weight) {
  if (!(weight > 0.0 && weight <= 1.0)) return;
  const double weighted = value * weight;
  if (record.count > 0) {
    record.sum = TruncateToInt32(record.sum + weighted);
    record.count = LowInt16(TruncateToInt32(record.count + weight));
    record.mean = LowInt16(record.sum / record.count);  // count is non-zero: it only grew or wrapped
    if (value > record.max) record.max = value;
    if (value < record.min) record.min = value;
    return;
  }
  record.sum = TruncateToInt32(weighted);
  record.count = LowInt16(TruncateToInt32(weight));
  if (record.count == 0) return;  // a share of a sample does not start a record
  record.min = record.mean = record.max = LowInt16(record.sum / record.count);
}
