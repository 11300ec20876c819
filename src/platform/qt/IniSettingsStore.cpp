#include "platform/qt/IniSettingsStore.h"

#include <QFile>
#include <QSettings>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/RegularFile.h"

namespace plat {
namespace {

// Larger files are not the program's options.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

// --- The INI syntax of the options, kept simple so that a hand-edited value means what it shows: a
// line "name=text" gives the value the text after the first '=' to the end of the line, blanks,
// commas and semicolons included. Only a value written wholly in double quotes is read otherwise:
// without its quotes, with \\, \", \n, \r, \t and \xHHHH inside standing for a backslash, a
// quote, a line feed, a carriage return, a tab and any character. Earlier versions wrote values with
// commas or semicolons that way, and the writer uses it for the values a line cannot hold as they
// are.

std::string TrimmedLine(const std::string& line) {
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

// "[name]": the group's name.
std::optional<std::string> IniGroupName(const std::string& line) {
  const std::string trimmed = TrimmedLine(line);
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return std::nullopt;
  return trimmed.substr(1, trimmed.size() - 2);
}

// "name=text": the name (blanks around it removed) and the text as it stands (a carriage return
// that ends the line is the line end's).
std::optional<std::pair<std::string, std::string>> SplitIniEntry(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const auto equals = line.find('=');
  if (equals == std::string::npos) return std::nullopt;
  return std::pair{TrimmedLine(line.substr(0, equals)), line.substr(equals + 1)};
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsQuoted(const std::string& text) {
  return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

std::string ReadIniValue(const std::string& text) {
  if (!IsQuoted(text)) return text;
  std::string value;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] != '\\' || i + 2 >= text.size()) {
      value += text[i];
      continue;
    }
    const char escaped = text[++i];
    switch (escaped) {
      case 'n':
        value += '\n';
        break;
      case 'r':
        value += '\r';
        break;
      case 't':
        value += '\t';
        break;
      case 'x': {
        char16_t code = 0;
        for (int digits = 0; digits < 4 && i + 2 < text.size() && HexValue(text[i + 1]) >= 0; ++digits)
          code = static_cast<char16_t>(code * 16 + HexValue(text[++i]));
        value += QString(QChar(code)).toStdString();
        break;
      }
      default:
        value += escaped;  // \\ and \" and anything else: the character itself
    }
  }
  return value;
}

std::string WriteIniValue(const std::string& value) {
  const bool plain = !IsQuoted(value) && std::none_of(value.begin(), value.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 && c != '\t';
  });
  if (plain) return value;
  std::string text = "\"";
  for (const char c : value) {
    if (c == '\\' || c == '"') {
      text += '\\';
      text += c;
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '\r') {
      text += "\\r";
    } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      text += code;
    } else {
      text += c;
    }
  }
  return text + "\"";
}

// An editor may begin a UTF-8 file with a byte-order mark; it belongs to no line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct IniFile {
  std::vector<std::string> lines;  // as they stand, line feeds removed
  bool byteOrderMark = false;      // kept when the file is written again
};

// The file, or nothing when it cannot be read (with why in `error`). A file that is not there has
// no lines.
std::optional<IniFile> ReadIniFile(const std::string& path, int* error = nullptr) {
  std::string bytes;
  if (!ReadRegularFile(path, kMaxFileBytes, bytes, error)) {  // never a pipe, a device or a huge file
    if (NoFileAt(path)) return IniFile();
    return std::nullopt;
  }
  IniFile file;
  std::string_view text(bytes);
  if (text.starts_with(kByteOrderMark)) {
    file.byteOrderMark = true;
    text.remove_prefix(kByteOrderMark.size());
  }
  while (!text.empty()) {
    const auto end = text.find('\n');
    file.lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return file;
}

// The INI file of the options, read and written by the rules of IniValueText.h: a value is the text
// after '=' to the end of its line. Lines of other groups, and other lines of the group, are kept as
// they are whenever the values are written.
class IniSettingsStore : public SettingsStore {
 public:
  IniSettingsStore(std::string filePath, const std::string& group)
      : path_(std::move(filePath)), group_(group) {}

  OpenResult Open() override {
    openError_ = 0;
    const auto file = ReadIniFile(path_, &openError_);
    if (!file) return OpenResult::Failed;
    openError_ = 0;
    return FindGroup(file->lines).found ? OpenResult::Opened : OpenResult::Created;
  }
  std::string Location() const override { return path_; }
  int OpenError() const override { return openError_; }

  std::optional<std::string> Value(const std::string& name) override {
    const auto file = ReadIniFile(path_);
    if (!file) return std::nullopt;
    const GroupLines group = FindGroup(file->lines);
    for (std::size_t i = group.first; i < group.end; ++i) {
      const auto entry = SplitIniEntry(file->lines[i]);
      if (entry && entry->first == name) return ReadIniValue(entry->second);
    }
    return std::nullopt;
  }

  WriteResult WriteValues(const std::vector<std::pair<std::string, std::string>>& values) override {
    int error = 0;
    auto file = ReadIniFile(path_, &error);
    if (!file) return {error};
    std::vector<std::string>& lines = file->lines;
    GroupLines group = FindGroup(lines);
    if (!group.found) {
      if (!lines.empty() && !lines.back().empty()) lines.push_back(std::string());
      lines.push_back("[" + group_ + "]");
      group = {true, lines.size(), lines.size()};
    }
    // New names go after the group's last line that is not empty.
    std::size_t insertAt = group.end;
    while (insertAt > group.first && TrimmedLine(lines[insertAt - 1]).empty()) --insertAt;
    for (const auto& [name, text] : values) {
      const std::string line = name + "=" + WriteIniValue(text);
      bool replaced = false;
      for (std::size_t i = group.first; i < group.end && !replaced; ++i) {
        const auto entry = SplitIniEntry(lines[i]);
        if (entry && entry->first == name) {
          lines[i] = line;
          replaced = true;
        }
      }
      if (replaced) continue;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
      ++insertAt;
      ++group.end;
    }
    return WriteIniFile(*file);
  }

 private:
  struct GroupLines {
    bool found = false;
    std::size_t first = 0;  // the line after the group's header
    std::size_t end = 0;    // the next group's header, or the end of the file
  };

  GroupLines FindGroup(const std::vector<std::string>& lines) const {
    GroupLines group;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto name = IniGroupName(lines[i]);
      if (!name) continue;
      if (group.found) {
        group.end = i;
        return group;
      }
      if (*name == group_) group = {true, i + 1, lines.size()};
    }
    return group;
  }

  // Replaces the file as the program's other files are replaced: a failed write keeps it as it was.
  WriteResult WriteIniFile(const IniFile& file) const {
    std::error_code madeFolder;
    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, madeFolder);
    if (madeFolder) return {madeFolder.value()};
    std::string bytes(file.byteOrderMark ? kByteOrderMark : std::string_view());
    for (const std::string& line : file.lines) bytes.append(line).append(1, '\n');
    int error = 0;
    WriteFileAtomically(path_, bytes, &error);
    return {error};
  }

  std::string path_;  // as the file system spells it
  std::string group_;
  int openError_ = 0;
};

}  // namespace

std::unique_ptr<SettingsStore> MakeUserSettingsStore(const std::string& organisation,
                                                     const std::string& application,
                                                     const std::string& group) {
  // QSettings names the file (the user's configuration folder, or the one QSettings::setPath gave the
  // INI format), but an INI QSettings reads its file as it is made: a pipe there would hang the start
  // and a huge file be read whole before the program's own reader refuses it. A format of its own, whose
  // files nobody has, is placed where the INI files are and gives the name without reading anything.
  static const QSettings::Format nameOnly = QSettings::registerFormat(
      QStringLiteral("mervane-name"), [](QIODevice&, QSettings::SettingsMap&) { return false; },
      [](QIODevice&, const QSettings::SettingsMap&) { return false; });
  const QSettings where(nameOnly, QSettings::UserScope, QString::fromStdString(organisation),
                        QString::fromStdString(application));
  QString name = where.fileName();
  name.chop(QStringLiteral("mervane-name").size());
  return std::make_unique<IniSettingsStore>(QFile::encodeName(name + QStringLiteral("ini")).toStdString(),
                                            group);
}

std::unique_ptr<SettingsStore> MakeIniSettingsStore(const std::string& filePath, const std::string& group) {
  return std::make_unique<IniSettingsStore>(filePath, group);
}

}  // namespace plat
