/*
 * Keeps the region's words in a vector indexed by (address - first) / 4 and allocates that vector
 * on the first erase. program() and word() both map their address through indexOf(), which rejects
 * any address outside the region or off the 4-byte grid.
 */
#include "sim/SimFlash.h"

namespace sim {

SimFlash::SimFlash(std::uint32_t firstWordAddress, std::uint32_t lastWordAddress)
    : first_(firstWordAddress), last_(lastWordAddress), empty_(lastWordAddress < firstWordAddress) {}

std::size_t SimFlash::wordCount() const {
  return empty_ ? 0 : (last_ - first_) / 4 + 1;
}

std::optional<std::size_t> SimFlash::indexOf(std::uint32_t address) const {
  // For a region starting at 0x1000, address 0x1100 gives index 0x40, and 0x1002 is rejected as
  // unaligned.
  if (empty_ || address < first_ || address > last_ || (address - first_) % 4 != 0) return std::nullopt;
  return (address - first_) / 4;
}

void SimFlash::erase() {
  words_.assign(wordCount(), kErasedWord);
  written_.assign(wordCount(), false);
  programmed_ = 0;
  ++eraseCount_;
}

SimFlash::ProgramResult SimFlash::program(std::uint32_t address, std::uint32_t data) {
  const auto index = indexOf(address);
  if (!index) return ProgramResult::OutsideRegion;
  // The factory image fills every word: nothing takes a program before an erase.
  if (eraseCount_ == 0 || written_[*index]) return ProgramResult::NotErased;
  words_[*index] = data;
  written_[*index] = true;
  ++programmed_;
  return ProgramResult::Programmed;
}

std::optional<std::uint32_t> SimFlash::word(std::uint32_t address) const {
  const auto index = indexOf(address);
  if (!index) return std::nullopt;
  // Before the first erase the vectors are empty, and the unmodelled factory image reads as 0.
  return eraseCount_ == 0 ? 0 : words_[*index];
}

}  // namespace sim
