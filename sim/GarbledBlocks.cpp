/*
 * Builds the reply to a garbled block by writing the refusal answer into each whole refusal-sized
 * slot.
 */
#include "sim/GarbledBlocks.h"

#include <algorithm>

#include "link/BootLoaderConstants.h"

namespace sim {

std::vector<std::uint8_t> GarbledBlocks::answer(std::size_t bytes) {
  std::vector<std::uint8_t> reply(bytes);
  // A tail shorter than the refusal stays zero, and so does a whole reply shorter than one
  // refusal.
  for (std::size_t at = 0; at + boot::kRefusedAnswer.size() <= bytes; at += boot::kRefusedAnswer.size())
    std::copy(boot::kRefusedAnswer.begin(), boot::kRefusedAnswer.end(), reply.begin() + static_cast<std::ptrdiff_t>(at));
  return reply;
}

}  // namespace sim
