// Any file loaded into the register-file analyzer, on the axes of any map type. The file reads as
// its lines: the grid it gives is the grid its whole lines give, passed one by one (a last line
// without its line end left out), wherever the pieces in which the file is read begin and end. And
// every statistic of every cell is either empty (all zero) or has a minimum no greater than its mean,
// a mean no greater than its maximum, and a positive count.
//
// Input: one byte that chooses the map type, one byte that places the text, then the text. The
// file holds lines of filler (no records) before the text, 64 KiB less twice the second byte, so
// that the text's lines cross the place where a reader of 64 KiB pieces takes its next piece.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "diagnosis/RegisterAnalyzer.h"

namespace {

constexpr std::size_t kPiece = 64 * 1024;
constexpr std::size_t kFillerLine = 64;

// Lines of filler of a piece's length; its last `bytes` bytes are lines as well (the first cut).
std::string_view Filler(std::size_t bytes) {
  static const std::string filler = [] {
    std::string lines;
    while (lines.size() < kPiece) lines.append(kFillerLine - 1, 'x').push_back('\n');
    return lines;
  }();
  return std::string_view(filler).substr(filler.size() - bytes);
}

bool SameStatistic(const RegisterStatistic& a, const RegisterStatistic& b) {
  return a.weightSum == b.weightSum && a.weightedSum == b.weightedSum && a.samples == b.samples &&
         a.min == b.min && a.max == b.max;
}

bool SameGrid(const RegisterCells& a, const RegisterCells& b) {
  for (std::size_t r = 0; r < a.size(); ++r)
    for (std::size_t m = 0; m < a[r].size(); ++m)
      for (std::size_t k = 0; k < a[r][m].size(); ++k)
        if (!SameStatistic(a[r][m][k], b[r][m][k])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  SelectMapAxes(data[0] % 7);
  const std::string_view text = fuzz::Text(data + 2, size - 2);

  // The grid of the text's whole lines, each passed as it stands.
  static RegisterCells expected;
  ResetRegisterAnalysis();
  for (std::string_view rest = text;;) {
    const auto end = rest.find('\n');
    if (end == std::string_view::npos) break;
    AnalyzeRegisterLine(rest.substr(0, end + 1));
    rest.remove_prefix(end + 1);
  }
  expected = RegisterGrid;

  ResetRegisterAnalysis();
  static std::string file;
  file.assign(Filler(kPiece - 2 * std::size_t{data[1]})).append(text);
  const std::string path = fuzz::WriteFile("input.csv", file);
  fuzz::Require(AnalyzeRegisterFile(path), "a regular file reads");
  fuzz::Require(SameGrid(RegisterGrid, expected), "the file reads as its whole lines, one by one");
  for (const auto& row : RegisterGrid) {
    for (const RegisterCell& cell : row) {
      for (const RegisterStatistic& statistic : cell) {
        const MinMedMax record = statistic.AsMinMedMax();
        if (statistic.samples == 0) {
          fuzz::Require(record == MinMedMax{}, "a cell no sample reached is empty");
          continue;
        }
        fuzz::Require(record.count > 0, "a cell a sample reached counts it");
        fuzz::Require(record.min <= record.mean && record.mean <= record.max, "min <= mean <= max");
      }
    }
  }
  return 0;
}
