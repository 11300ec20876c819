#include "diagnosis/RegisterAnalyzer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/FileDescriptor.h"

RegisterCells RegisterGrid{};

namespace {

// Field numbers, counted from 1 as the column header lists them.
constexpr int kFieldRpm = 5;
constexpr int kFieldMap = 6;
constexpr int kFieldTin = 7;
constexpr int kFieldTig = 8;
constexpr int kFieldLambda = 9;
constexpr int kFieldShortTrim = 17;
constexpr int kFieldLongTrim = 18;
constexpr int kFieldLambdaLoop = 24;  // "C": closed loop, the trims mean something
constexpr int kFields = 27;

constexpr double kInt16Low = std::numeric_limits<std::int16_t>::min();
constexpr double kInt16High = std::numeric_limits<std::int16_t>::max();

// A field as a number with C rules: blanks before it, an optional sign, digits with a '.' and an
// exponent; what follows the number is left. No number, or none that is finite, reads 0; the result
// is clamped to the 16-bit range the records hold.
double FieldNumber(std::string_view field) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || !std::isfinite(value)) return 0;
  return std::clamp(value, kInt16Low, kInt16High);
}

std::int16_t Truncated(double value) {
  return static_cast<std::int16_t>(std::trunc(value));
}

// The text's comma-separated fields, [1] the first; fields the text lacks stay empty.
std::array<std::string_view, kFields + 1> SplitFields(std::string_view text) {
  std::array<std::string_view, kFields + 1> fields{};
  for (int field = 1; field <= kFields && !text.empty(); ++field) {
    const auto comma = text.find(',');
    fields[static_cast<std::size_t>(field)] = text.substr(0, comma);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return fields;
}

// The text of a record line, or nothing (an empty view) when the line is no record.
std::string_view RecordText(std::string_view line) {
  if (line.empty() || line.back() != '\n') return {};
  line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line.size() == kRegisterLineLength ? line : std::string_view();
}

}  // namespace

void RegisterStatistic::Add(std::int16_t value, double weight) {
  if (!(weight > 0)) return;
  if (samples == 0) {
    min = max = value;
  } else {
    min = std::min(min, value);
    max = std::max(max, value);
  }
  weightSum += weight;
  weightedSum += value * weight;
  if (samples < std::numeric_limits<std::int32_t>::max()) ++samples;
}

MinMedMax RegisterStatistic::AsMinMedMax() const {
  if (samples == 0 || !(weightSum > 0)) return {};
  double mean = weightedSum / weightSum;
  // The shares of one value sum to it only up to rounding (880 × 0.1 / 0.1 may come out just below
  // 880); a mean that close to a whole number is that number before it is truncated.
  if (const double whole = std::round(mean); std::abs(mean - whole) < 1e-6) mean = whole;
  MinMedMax record;
  record.min = min;
  record.max = max;
  record.mean = Truncated(std::clamp(mean, kInt16Low, kInt16High));
  record.count = static_cast<std::int16_t>(std::min<std::int32_t>(samples, kInt16High));
  record.sum = static_cast<std::int32_t>(std::trunc(std::clamp<double>(
      weightedSum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
  return record;
}

void ResetRegisterAnalysis() {
  RegisterGrid = {};
}

void AnalyzeRegisterLine(std::string_view line) {
  const std::string_view text = RecordText(line);
  if (text.empty()) return;
  const auto fields = SplitFields(text);
  const double rpm = FieldNumber(fields[kFieldRpm]);
  const double map = FieldNumber(fields[kFieldMap]);
  if (rpm == 0 || map == 0) return;
  const std::int16_t tin = Truncated(FieldNumber(fields[kFieldTin]));
  const std::int16_t tig = Truncated(FieldNumber(fields[kFieldTig]));
  const std::int16_t lambda = Truncated(FieldNumber(fields[kFieldLambda]));
  const std::int16_t shortTrim = Truncated(FieldNumber(fields[kFieldShortTrim]));
  const std::int16_t longTrim = Truncated(FieldNumber(fields[kFieldLongTrim]));
  const bool trimsValid = fields[kFieldLambdaLoop].substr(0, 1) == "C";

  const AxisShare rpmShare = ShareOnAxis(rpm, CurrentRpmAxis());
  const AxisShare loadShare = ShareOnAxis(map, CurrentLoadAxis());
  const auto add = [&](int record, std::int16_t value) {
    if (value == 0) return;
    const std::array<std::pair<int, double>, 2> rpmPoints{
        {{rpmShare.lower, rpmShare.lowerWeight}, {rpmShare.upper, rpmShare.upperWeight}}};
    const std::array<std::pair<int, double>, 2> loadPoints{
        {{loadShare.lower, loadShare.lowerWeight}, {loadShare.upper, loadShare.upperWeight}}};
    for (const auto& [r, rpmWeight] : rpmPoints)
      for (const auto& [m, loadWeight] : loadPoints)
        RegisterGrid[static_cast<std::size_t>(r)][static_cast<std::size_t>(m)]
                    [static_cast<std::size_t>(record)]
                        .Add(value, rpmWeight * loadWeight);
  };

  const bool gas = tig != 0;
  if (gas) add(kRegisterGasTig, tig);
  add(gas ? kRegisterGasTin : kRegisterPetrolTin, tin);
  add(gas ? kRegisterGasLambda : kRegisterPetrolLambda, lambda);
  if (trimsValid) {
    add(gas ? kRegisterGasShortTrim : kRegisterPetrolShortTrim, shortTrim);
    add(gas ? kRegisterGasLongTrim : kRegisterPetrolLongTrim, longTrim);
  }
}

bool AnalyzeRegisterFile(const std::string& path) {
  if (path.empty()) return false;
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
  const plat::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) return false;
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;

  // Lines are gathered whole; one that grows past a record's length is dropped up to its line end,
  // never cut into pieces that could pass for records.
  constexpr std::size_t kLongestLine = kRegisterLineLength + 2;
  std::string pending;
  bool overlong = false;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
    while (!chunk.empty()) {
      const auto end = chunk.find('\n');
      const std::string_view piece = chunk.substr(0, end == std::string_view::npos ? chunk.size() : end + 1);
      chunk.remove_prefix(piece.size());
      if (!overlong) {
        if (pending.empty() && end != std::string_view::npos) {
          AnalyzeRegisterLine(piece);  // the common case: a whole line inside the chunk
          continue;
        }
        pending.append(piece);
        overlong = pending.size() > kLongestLine;
      }
      if (end == std::string_view::npos) continue;
      if (!overlong) AnalyzeRegisterLine(pending);
      pending.clear();
      overlong = false;
    }
  }
  // A last line without its line end stays unread: it was not written whole.
  return true;
}
