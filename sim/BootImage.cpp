/*
 * Builds and plays back the simulator's boot-loader records. MakeBootRecord fixes both a record's
 * frame and its expected answer from one address and data word. BootImageRecords lays such records
 * over a platform's application region, and FirmwareWords flattens them for a package.
 * ProgramRecordFrame is the boot loader's side: it decodes a frame, programs the simulated flash
 * and rebuilds the same answer.
 */
#include "sim/BootImage.h"

#include "link/BootLoaderConstants.h"
#include "link/WordCrc32.h"
#include "link/usb/ByteOrder.h"
#include "sim/SimPlatforms.h"

namespace sim {

BootRecord MakeBootRecord(std::uint32_t address, std::uint32_t data) {
  BootRecord record;
  record.address = address;
  record.data = data;
  usb::PutLe32(record.frame.data(), address);
  usb::PutLe32(record.frame.data() + 4, data);
  const std::uint32_t words[2] = {address, data};
  usb::PutLe32(record.answer.data(), address);
  // The check is computed over the two words as host integers, not over the frame's bytes.
  usb::PutLe32(record.answer.data() + 4, WordCrc32(words, 2));
  return record;
}

RecordWord ReadRecordFrame(const BootFrame& frame) {
  return {usb::Le32(frame.data()), usb::Le32(frame.data() + 4)};
}

std::vector<BootRecord> BootImageRecords(int platform,
                                         const std::function<std::uint32_t(std::uint32_t)>& data) {
  const SimPlatform& layout = SimPlatformOf(platform);
  std::vector<BootRecord> records;
  const std::uint32_t count = layout.recordCount();
  records.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i)
    records.push_back(MakeBootRecord(layout.appStart + 4 * i, data(i)));
  return records;
}

std::uint32_t SampleImageData(std::uint32_t index) {
  // The multiplication wraps modulo 2^32 before the XOR.
  return index == 0 ? 0x0000047A : 0x5A000000u ^ (index * 0x9E3779B1u);
}

std::vector<std::uint32_t> FirmwareWords(const std::vector<BootRecord>& records) {
  std::vector<std::uint32_t> words;
  words.reserve(4 * records.size());
  for (const BootRecord& record : records) {
    words.push_back(record.address);
    words.push_back(record.data);
    // Each answer's two words are read back little-endian.
    words.push_back(usb::Le32(record.answer.data()));
    words.push_back(usb::Le32(record.answer.data() + 4));
  }
  return words;
}

BootAnswer ProgramRecordFrame(SimFlash& flash, const BootFrame& frame) {
  const RecordWord record = ReadRecordFrame(frame);
  // Any flash result other than Programmed yields the refusal.
  if (flash.program(record.address, record.data) != SimFlash::ProgramResult::Programmed)
    return boot::kRefusedAnswer;
  return MakeBootRecord(record.address, record.data).answer;
}

}  // namespace sim
