/*
 * Reads and writes the fields of an analysis block held as raw little-endian bytes. The block
 * holds two 32-bit sample counts at byte 20, then a 16×16 grid of cells starting at byte 28. Each
 * cell holds kAnalysisRecordsPerCell records of min, mean, max, count and sum. Indices out of
 * range read as a default value and are ignored on write.
 */
#include "session/AnalysisBlock.h"

namespace {

constexpr std::size_t kSampleCountOffset = 20;
constexpr std::size_t kCellsOffset = 28;
// One row of 16 cells of 36 bytes each: 16 × 36 = 576.
constexpr std::size_t kRowBytes = 576;
constexpr std::size_t kCellBytes = 36;

bool ValidCell(int r, int c, int record) {
  return r >= 0 && r < 16 && c >= 0 && c < 16 && record >= 0 && record < kAnalysisRecordsPerCell;
}

std::size_t RecordOffset(int r, int c, int record) {
  // Example: row 1, cell 2, record 0 starts at 28 + 576 + 72 = 676.
  return kCellsOffset + kRowBytes * static_cast<std::size_t>(r) + kCellBytes * static_cast<std::size_t>(c) +
         static_cast<std::size_t>(kMinMedMaxBytes * record);
}

std::uint32_t Get(const std::uint8_t* at, int bytes) {
  std::uint32_t value = 0;
  // Least significant byte first: the bytes 0x34, 0x12 read as 0x1234.
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

void Put(std::uint8_t* at, int bytes, std::uint32_t value) {
  for (int i = 0; i < bytes; ++i, value >>= 8) at[i] = static_cast<std::uint8_t>(value);
}

}  // namespace

std::int32_t AnalysisBlock::SampleCount(int which) const {
  if (which < 0 || which > 1) return 0;
  return static_cast<std::int32_t>(Get(&bytes[kSampleCountOffset + 4 * static_cast<std::size_t>(which)], 4));
}

void AnalysisBlock::SetSampleCount(int which, std::int32_t value) {
  if (which < 0 || which > 1) return;
  Put(&bytes[kSampleCountOffset + 4 * static_cast<std::size_t>(which)], 4, static_cast<std::uint32_t>(value));
}

MinMedMax AnalysisBlock::Record(int r, int c, int record) const {
  if (!ValidCell(r, c, record)) return {};
  const std::uint8_t* at = &bytes[RecordOffset(r, c, record)];
  MinMedMax value;
  value.min = static_cast<std::int16_t>(Get(at, 2));
  value.mean = static_cast<std::int16_t>(Get(at + 2, 2));
  value.max = static_cast<std::int16_t>(Get(at + 4, 2));
  // Record layout: four 16-bit fields at offsets 0, 2, 4 and 6, then a 32-bit sum at offset 8; the
  // casts restore their signs.
  value.count = static_cast<std::int16_t>(Get(at + 6, 2));
  value.sum = static_cast<std::int32_t>(Get(at + 8, 4));
  return value;
}

void AnalysisBlock::SetRecord(int r, int c, int record, const MinMedMax& value) {
  if (!ValidCell(r, c, record)) return;
  std::uint8_t* at = &bytes[RecordOffset(r, c, record)];
  Put(at, 2, static_cast<std::uint16_t>(value.min));
  Put(at + 2, 2, static_cast<std::uint16_t>(value.mean));
  Put(at + 4, 2, static_cast<std::uint16_t>(value.max));
  Put(at + 6, 2, static_cast<std::uint16_t>(value.count));
  Put(at + 8, 4, static_cast<std::uint32_t>(value.sum));
}
