// The options file as a user or another program may have left it, and a write of some of the
// options into it. Whatever the file held: every value written reads back equal, the options not
// written read as before, every other line of the file survives in order (only the written
// options' lines, and the group's header when the file had none, are new), a leading byte-order mark
// stays, and the group is found whenever the file holds its header.
//
// Input: one byte whose low five bits choose the options written (in the program's order), then each
// chosen option's text ended by a zero byte, then the file.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "platform/qt/IniSettingsStore.h"
#include "session/ProgramOptions.h"

namespace {

constexpr std::array<const char*, 5> kOptionNames = {"PathEntrada", "PathFirmware", "PathConfs", "LangCode",
                                                     "InsUrl"};
constexpr const char* kOtherName = "Other";  // a value the program never writes
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view WithoutMark(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

// The file's lines without their line feeds, as an editor shows them.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool IsGroupHeader(std::string_view line) {
  return Trimmed(line) == std::string("[") + kOptionsGroup + "]";
}

// Whether the line is an entry "name=..." of the option (blanks around the name allowed).
bool IsEntryOf(std::string_view line, std::string_view name) {
  const auto equals = line.find('=');
  return equals != std::string_view::npos && Trimmed(line.substr(0, equals)) == name;
}

std::size_t HeaderCount(const std::vector<std::string>& lines) {
  std::size_t count = 0;
  for (const std::string& line : lines) count += IsGroupHeader(line);
  return count;
}

std::vector<std::optional<std::string>> ValuesOf(plat::SettingsStore& store) {
  std::vector<std::optional<std::string>> values;
  for (const char* name : kOptionNames) values.push_back(store.Value(name));
  values.push_back(store.Value(kOtherName));
  return values;
}

// Every old line is in the new file, in order, but for an entry of a written option, which may be
// rewritten in its place; a new line is an empty line, the group's header or a written option's entry.
void RequireOldLinesKept(const std::vector<std::string>& before, const std::vector<std::string>& after,
                         const std::vector<std::pair<std::string, std::string>>& written) {
  const auto writtenName = [&](std::string_view line) -> const std::string* {
    for (const auto& [name, text] : written)
      if (IsEntryOf(line, name)) return &name;
    return nullptr;
  };
  const auto isNew = [&](std::string_view line) {
    return Trimmed(line).empty() || IsGroupHeader(line) || writtenName(line) != nullptr;
  };
  std::size_t at = 0;
  for (const std::string& line : before) {
    for (;;) {
      fuzz::Require(at < after.size(), "every line of the file survives the write");
      if (after[at] == line) break;
      const std::string* name = writtenName(line);
      if (name != nullptr && IsEntryOf(after[at], *name)) break;  // the option's entry, rewritten
      fuzz::Require(isNew(after[at]), "the write adds only the options' entries and their group");
      ++at;
    }
    ++at;
  }
  for (; at < after.size(); ++at)
    fuzz::Require(isNew(after[at]), "the write adds only the options' entries and their group");
  fuzz::Require(after.size() <= before.size() + written.size() + 2, "the write adds no more than it must");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned chosen = data[0];
  std::string_view rest = fuzz::Text(data + 1, size - 1);
  std::vector<std::pair<std::string, std::string>> written;
  for (std::size_t i = 0; i < kOptionNames.size(); ++i) {
    if ((chosen & (1u << i)) == 0) continue;
    const auto end = rest.find('\0');
    written.emplace_back(kOptionNames[i], std::string(rest.substr(0, end)));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  const std::string oldFile(rest);
  const std::string path = fuzz::WriteFile("options.ini", oldFile);
  const std::vector<std::string> oldLines = Lines(WithoutMark(oldFile));

  std::vector<std::optional<std::string>> expected;
  {
    const auto store = plat::MakeIniSettingsStore(path, kOptionsGroup);
    const auto opened = store->Open();
    fuzz::Require(opened == (HeaderCount(oldLines) > 0 ? plat::SettingsStore::OpenResult::Opened
                                                       : plat::SettingsStore::OpenResult::Created),
                  "the options' group is found where the file holds its header");
    expected = ValuesOf(*store);
    fuzz::Require(store->WriteValues(written).ok(), "the options can be written");
  }
  for (std::size_t i = 0, w = 0; i < kOptionNames.size(); ++i)
    if (chosen & (1u << i)) expected[i] = written[w++].second;

  const auto reread = plat::MakeIniSettingsStore(path, kOptionsGroup);
  fuzz::Require(reread->Open() == plat::SettingsStore::OpenResult::Opened, "the written group is found");
  fuzz::Require(ValuesOf(*reread) == expected, "written options read back equal and the others as before");

  const std::string newFile = fuzz::ReadFile(path);
  fuzz::Require(newFile.starts_with(kByteOrderMark) == oldFile.starts_with(kByteOrderMark),
                "a byte-order mark is kept, and none is added");
  const std::vector<std::string> newLines = Lines(WithoutMark(newFile));
  RequireOldLinesKept(oldLines, newLines, written);
  fuzz::Require(HeaderCount(newLines) == std::max<std::size_t>(HeaderCount(oldLines), 1),
                "the write adds the group's header only to a file without it");
  return 0;
}
