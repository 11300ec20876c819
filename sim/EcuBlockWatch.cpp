/*
 * Keeps a copy of an ECU's CNF and CNF2 words and every map page, taken when the watch is built,
 * and turns each written block into change lines against that copy, which it then updates. The
 * per-block calls handle single writes. changes runs all of them over a whole SimEcu: CNF lines
 * first, then CNF2, then the pages in order.
 */
#include "sim/EcuBlockWatch.h"

#include <algorithm>

namespace sim {
namespace {

// The lines for the entries of `written` that differ from `seen`, named by `name(index)`; `seen` then
// holds `written`.
template <class Seen, class Written, class Name>
std::vector<std::string> Differences(Seen& seen, const Written& written, const Name& name) {
  std::vector<std::string> lines;
  // The loop walks the length of seen, so written must hold at least as many entries. Each
  // differing entry gives one line with the old value first, e.g. 30 -> 31.
  for (std::size_t i = 0; i < seen.size(); ++i)
    if (seen[i] != written[i])
      lines.push_back(name(i) + " " + std::to_string(seen[i]) + " -> " + std::to_string(written[i]));
  // The copy comes after the comparison so that the lines can show the old values.
  std::copy(written.begin(), written.end(), seen.begin());
  return lines;
}

std::string Indexed(const char* block, std::size_t index) {
  return std::string(block) + "[" + std::to_string(index) + "]";
}

}  // namespace

EcuBlockWatch::EcuBlockWatch(const SimEcu& ecu) : cnf_(ecu.cnf), cnf2_(ecu.cnf2), maps_(ecu.maps) {}

std::vector<std::string> EcuBlockWatch::cnfWritten(std::span<const std::int16_t, usb::kCnfWords> words) {
  return Differences(cnf_, words, [](std::size_t i) { return Indexed("CNF", i); });
}

std::vector<std::string> EcuBlockWatch::cnf2Written(std::span<const std::int16_t, usb::kCnf2Words> words) {
  return Differences(cnf2_, words, [](std::size_t i) { return Indexed("CNF2", i); });
}

std::vector<std::string> EcuBlockWatch::mapWritten(int page, const MapPage& cells) {
  // A page outside 0..kMapPages-1 yields no lines and leaves every copy unchanged.
  if (page < 0 || page >= kMapPages) return {};
  // Cells are numbered row by row, 16 to a row: cell 52 prints as [3][4].
  return Differences(maps_[static_cast<std::size_t>(page)], cells, [page](std::size_t i) {
    return "map page " + std::to_string(page) + " [" + std::to_string(i / 16) + "][" +
           std::to_string(i % 16) + "]";
  });
}

std::vector<std::string> EcuBlockWatch::changes(const SimEcu& ecu) {
  std::vector<std::string> lines = cnfWritten(ecu.cnf);
  std::ranges::move(cnf2Written(ecu.cnf2), std::back_inserter(lines));
  for (int page = 0; page < kMapPages; ++page)
    std::ranges::move(mapWritten(page, ecu.maps[static_cast<std::size_t>(page)]), std::back_inserter(lines));
  return lines;
}

}  // namespace sim
