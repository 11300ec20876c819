#pragma once
// What the program changed in a simulated ECU's configuration blocks and map pages, as the simulator
// tools print it for a person following a by-hand run: one line per word or cell that differs from
// the block as last seen, such as "CNF[12] 30 -> 31", "CNF2[3] 450 -> 500" or "map page 0 [3][4] 10
// -> 12" (row, column); configuration words signed.

#include <span>
#include <string>
#include <vector>

#include "sim/SimEcu.h"

namespace sim {

class EcuBlockWatch {
 public:
  explicit EcuBlockWatch(const SimEcu& ecu);

  // A whole block written: the lines of what differs from the block as last seen, which it then is.
  std::vector<std::string> cnfWritten(std::span<const std::int16_t, usb::kCnfWords> words);
  std::vector<std::string> cnf2Written(std::span<const std::int16_t, usb::kCnf2Words> words);
  std::vector<std::string> mapWritten(int page, const MapPage& cells);

  // Every block of the ECU against the blocks as last seen; then remembers the ECU as it is now.
  std::vector<std::string> changes(const SimEcu& ecu);

 private:
  std::array<std::int16_t, usb::kCnfWords> cnf_;
  std::array<std::int16_t, usb::kCnf2Words> cnf2_;
  std::array<MapPage, kMapPages> maps_;
};

}  // namespace sim
