/*
 * Converts an AnalysisBlock to and from the MAPANALISYS text section. Saving labels each cell with
 * the load and RPM axis values of the session's map type, writes the text atomically, then selects
 * those axes. Loading reads the whole file under the text-file read lock and parses it into a
 * scratch block. Both walk the cells load index outer, RPM index inner, three records per cell, so
 * the two loops must keep the same order.
 */
#include "session/AnalysisFile.h"

#include <cstdio>

#include "platform/RegularFile.h"
#include "session/ConfigItems.h"
#include "session/KeywordTable.h"
#include "session/MapAxes.h"
#include "session/TextFileAccess.h"
#include "session/Tokenizer.h"

namespace {

// Indexed by AnalysisRecord, so the order must stay tig, tinn, ting.
constexpr const char* kRecordLabels[kAnalysisRecordsPerCell] = {"tig", "tinn", "ting"};

template <typename... Args>
void AppendFormatted(std::string& text, const char* format, Args... args) {
  char line[128];
  // snprintf returns the full length it wanted; a longer line is cut to the 127 characters the
  // buffer holds, and an error or empty result appends nothing.
  const int length = std::snprintf(line, sizeof line, format, args...);
  if (length > 0)
    text.append(line, static_cast<std::size_t>(length) < sizeof line ? length : sizeof line - 1);
}

// A line feed in the path would end the comment and let the rest of the path read as file content.
std::string CommentSafe(const std::string& text) {
  std::string safe = text;
  for (char& c : safe)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return safe;
}

// Reads the numbers of one MAPANALISYS section into block; kTokenNumber or the code that stopped it.
int ReadAnalysisSection(TextTokenizer& tokenizer, AnalysisBlock& block) {
  std::int64_t value = 0;
  int token = kTokenNumber;
  const auto next = [&]() {
    token = tokenizer.NextInteger(value);
    return token == kTokenNumber;
  };
  // Each number is checked, so a short or non-numeric file stops at the tokenizer's code with the
  // block partly filled.
  for (int which = 0; which < 2; ++which) {
    if (!next()) return token;
    block.SetSampleCount(which, Low32Bits(value));
  }
  for (int c = 0; c < 16; ++c) {
    for (int r = 0; r < 16; ++r) {
      for (int record = 0; record < kAnalysisRecordsPerCell; ++record) {
        std::int16_t fields[4];
        for (auto& field : fields) {
          if (!next()) return token;
          field = Low16Bits(value);
        }
        // The fifth number of a record is its 32-bit sum.
        if (!next()) return token;
        block.SetRecord(r, c, record,
                        MinMedMax{fields[0], fields[1], fields[2], fields[3], Low32Bits(value)});
      }
    }
  }
  return kTokenNumber;
}

}  // namespace

int SaveAnalysisFile(const EcuSession& session, const std::string& path, const AnalysisBlock& block) {
  const int mapType = session.WorkingCnf()[kCnfMapType];
  const RpmAxis& rpm = RpmAxisOf(mapType);
  const LoadAxis& load = LoadAxisOf(mapType);

  std::string text;
  text.reserve(48 * 1024);
  text += ";\r\n;\t" + CommentSafe(path) + "\r\n;\r\n{\tMAPANALISYS\r\n";
  AppendFormatted(text, "\t%d %d\t; Samples\r\n", block.SampleCount(0), block.SampleCount(1));
  for (int c = 0; c < 16; ++c) {
    for (int r = 0; r < 16; ++r) {
      AppendFormatted(text, "; Map = %d, RPM = %d\r\n", static_cast<int>(load[c]), static_cast<int>(rpm[r]));
      for (int record = 0; record < kAnalysisRecordsPerCell; ++record) {
        const MinMedMax value = block.Record(r, c, record);
        // %5.5d pads with zeros: 42 is written as 00042 and -42 as -00042.
        AppendFormatted(text, "\t%5.5d %5.5d %5.5d %5.5d %11.11d\t; %s\r\n", value.min, value.mean, value.max,
                        value.count, value.sum, kRecordLabels[record]);
      }
      text += "\r\n";
    }
  }
  text += "}\r\n\r\n";

  if (!plat::WriteFileAtomically(path, text)) return kFileCannotOpen;
  // Reached only after a successful write; a failed save leaves the current axes as they were.
  SelectMapAxes(mapType);
  return kFileOk;
}

int LoadAnalysisFile(const std::string& path, AnalysisBlock& block) {
  const TextFileReadLock lock;
  if (!lock.owns()) return kFileCannotOpen;
  std::string text;
  if (!plat::ReadRegularFile(path, kMaxAnalysisFileBytes, text)) return kFileCannotOpen;

  TextTokenizer tokenizer(text);
  // Starts zeroed. A later section overwrites every cell of an earlier one.
  AnalysisBlock loaded;
  for (;;) {
    const int header = tokenizer.ReadBlockHeader();
    if (header == kTokenEnd) break;
    if (header != kKeywordMapAnalisys) return header;
    const int result = ReadAnalysisSection(tokenizer, loaded);
    if (result != kTokenNumber) return result;
  }
  // The only write to the caller's block; every failure returns before it.
  block = loaded;
  return kFileOk;
}
