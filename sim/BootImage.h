#pragma once
// The records the simulated boot loaders take, and the images tests build from them. A record
// programs one flash word: its frame is the word's address and data, little-endian; the boot loader
// answers with the address and WordCrc32 of [address, data], little-endian. The link treats records
// as opaque, so this encoding is the simulator's own; link and upgrade tests build their images
// here, so that everyone uses the same one.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "sim/SimFlash.h"

namespace sim {

using BootAnswer = std::array<std::uint8_t, 8>;
using BootFrame = std::array<std::uint8_t, 8>;

struct BootRecord {
  std::uint32_t address = 0;
  std::uint32_t data = 0;
  BootFrame frame{};
  BootAnswer answer{};  // what the boot loader answers once it has programmed the word
};

BootRecord MakeBootRecord(std::uint32_t address, std::uint32_t data);

// The address and data a record frame carries.
struct RecordWord {
  std::uint32_t address;
  std::uint32_t data;
};
RecordWord ReadRecordFrame(const BootFrame& frame);

// One record for every word of a platform's application region (sim/SimPlatforms.h), in address
// order; record i programs the region's first word + 4i with data(i).
std::vector<BootRecord> BootImageRecords(int platform,
                                         const std::function<std::uint32_t(std::uint32_t)>& data);
// A data word for record i that differs from record to record and from an erased word; the first
// one, 0x0000xxxx, reads as the image's firmware version.
std::uint32_t SampleImageData(std::uint32_t index);

// The records as a firmware package holds them: four words each (address, data, and the two words
// of the expected answer).
std::vector<std::uint32_t> FirmwareWords(const std::vector<BootRecord>& records);

// What a boot loader does with a record frame: programs the word and answers as the record says, or
// answers the refusal when the address is outside the region or the word was not erased.
BootAnswer ProgramRecordFrame(SimFlash& flash, const BootFrame& frame);

}  // namespace sim
