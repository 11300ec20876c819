#pragma once
// The application region of a simulated device's flash: 32-bit words from a first to a last word
// address, both included. An erase sets every word to 0xFFFFFFFF; after that each word takes one
// program until the next erase, as real flash does. The factory image the device came with is not
// modelled: before the first erase it reads as zeros, and it counts as intact.

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

inline constexpr std::uint32_t kErasedWord = 0xFFFFFFFF;

class SimFlash {
 public:
  SimFlash() = default;  // an empty region: nothing can be programmed
  SimFlash(std::uint32_t firstWordAddress, std::uint32_t lastWordAddress);

  enum class ProgramResult { Programmed, OutsideRegion, NotErased };

  void erase();
  ProgramResult program(std::uint32_t address, std::uint32_t data);

  // The word at `address`, or nothing outside the region.
  std::optional<std::uint32_t> word(std::uint32_t address) const;
  // Intact: never erased, or every word programmed since the last erase.
  bool intact() const { return eraseCount_ == 0 || programmed_ == wordCount(); }
  bool everErased() const { return eraseCount_ > 0; }
  int eraseCount() const { return eraseCount_; }
  std::size_t programmedCount() const { return programmed_; }
  std::size_t wordCount() const;
  std::uint32_t firstWordAddress() const { return first_; }
  std::uint32_t lastWordAddress() const { return last_; }

 private:
  std::optional<std::size_t> indexOf(std::uint32_t address) const;

  std::uint32_t first_ = 0;
  std::uint32_t last_ = 0;
  bool empty_ = true;
  // Allocated at the first erase, so that a device that is never programmed costs nothing.
  std::vector<std::uint32_t> words_;
  std::vector<bool> written_;
  std::size_t programmed_ = 0;
  int eraseCount_ = 0;
};

}  // namespace sim
