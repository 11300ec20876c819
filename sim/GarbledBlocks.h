#pragma once
// A fault of a simulated ECU's boot loader: the frame blocks it receives arrive garbled, so it acts
// on none of their frames and answers each with the refusal, for a given number of blocks from a
// given one on. A host that sends such a block again sees it taken once the fault has passed.

#include <cstdint>
#include <vector>

namespace sim {

struct GarbledBlocks {
  int firstBlock = 0;  // counted from 0 over the blocks received since the fault was set
  int count = 0;       // 0: no fault
  int received = 0;

  // Whether the next block is garbled; counts it.
  bool take() {
    const int index = received++;
    return count > 0 && index >= firstBlock && index < firstBlock + count;
  }
  // The answer to a garbled block of `bytes` bytes: the refusal for every frame.
  static std::vector<std::uint8_t> answer(std::size_t bytes);
};

}  // namespace sim
