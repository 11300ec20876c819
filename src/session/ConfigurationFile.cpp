#include "session/ConfigurationFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <span>

#include "platform/RegularFile.h"
#include "session/ConfigSend.h"
#include "session/FactoryDefaults.h"
#include "session/KeywordTable.h"
#include "session/TextFileAccess.h"
#include "session/Tokenizer.h"

namespace {

template <typename Integer>
void AppendNumber(std::string& text, Integer value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

void AppendTwoDigits(std::string& text, int value) {
  if (value < 10) text += '0';
  AppendNumber(text, value);
}

// One line per word: the word widened with its sign and printed unsigned (-1 is 4294967295).
void AppendWords(std::string& text, std::span<const std::int16_t> words, const char* label) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    text += '\t';
    AppendNumber(text, static_cast<std::uint32_t>(static_cast<std::int32_t>(words[i])));
    text += "\t; ";
    text += label;
    AppendTwoDigits(text, static_cast<int>(i));
    text += "\r\n";
  }
}

std::string ConfigurationText(const EcuSession::FileContent& content) {
  std::string text;
  text.reserve(4096);
  text += ";\r\n;\r\n;\r\n{\tSTANDARTCONF\r\n";
  AppendWords(text, content.cnf, "CNF_ITEM_");
  text += "\r\n}\r\n\r\n{\tSTANDARTCONF2\r\n";
  AppendWords(text, content.cnf2, "CNF2_ITEM_");
  text += "\r\n}\r\n\r\n{\tMAPINGCONF\r\n";
  // Stored transposed: line r lists bytes r, 16 + r, ..., 240 + r, each as a signed byte.
  const MapPage& map = content.map;
  for (int r = 0; r < 16; ++r) {
    for (int k = 0; k < 16; ++k) {
      text += '\t';
      AppendNumber(text,
                   static_cast<int>(static_cast<std::int8_t>(map[static_cast<std::size_t>(16 * k + r)])));
    }
    text += "\r\n";
  }
  text += "\r\n}\r\n\r\n";
  return text;
}

// What a file holds, read into copies so that the session changes only after a fault-free read.
struct ConfigurationCopy {
  CnfBlock cnf{};
  Cnf2Block cnf2{};
  std::array<MapPage, kMapPages> pages{};
  bool cnfRead = false;
  bool cnf2Read = false;
  bool pageRead[kMapPages] = {};

  bool HoldsAnything() const {
    return cnfRead || cnf2Read ||
           std::find(std::begin(pageRead), std::end(pageRead), true) != std::end(pageRead);
  }
};

int ReadWords(TextTokenizer& tokenizer, std::span<std::int16_t> words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::int64_t value = 0;
    const int token = tokenizer.NextInteger(value);
    if (token != kTokenNumber) return token;
    words[i] = Low16Bits(value);
  }
  return kTokenNumber;
}

int ReadMapPage(TextTokenizer& tokenizer, MapPage& page) {
  for (int n = 0; n < kMapPageBytes; ++n) {
    std::int64_t value = 0;
    const int token = tokenizer.NextInteger(value);
    if (token != kTokenNumber) return token;
    page[static_cast<std::size_t>(16 * (n % 16) + n / 16)] = static_cast<std::uint8_t>(value);
  }
  return kTokenNumber;
}

int ReadConfigurationText(std::string_view text, ConfigurationCopy& copy) {
  TextTokenizer tokenizer(text);
  for (;;) {
    const int header = tokenizer.ReadBlockHeader();
    int result = kTokenNumber;
    if (header == kTokenEnd) return copy.HoldsAnything() ? kFileOk : kFileHoldsNoConfiguration;
    if (header == kHeaderUnknownKeyword) continue;  // a section of no known kind is skipped whole
    if (header == kKeywordStandartConf) {
      result = ReadWords(tokenizer, copy.cnf);
      copy.cnfRead = true;
    } else if (header == kKeywordStandartConf2) {
      result = ReadWords(tokenizer, copy.cnf2);
      copy.cnf2Read = true;
    } else if (header >= kKeywordMapingConf && header < kKeywordMapingConf + kMapPages) {
      const int page = header - kKeywordMapingConf;
      result = ReadMapPage(tokenizer, copy.pages[static_cast<std::size_t>(page)]);
      copy.pageRead[page] = true;
    } else {
      return header;  // no identifier after "{", a section of another kind of file, or an unusable token
    }
    if (result != kTokenNumber) return result;
  }
}

// Replaces the blocks the file held, as one change: listeners hear of it once.
void Apply(EcuSession& session, const ConfigurationCopy& copy) {
  EcuSession::ConfigOperation operation(session);
  session.TakeOtherConfiguration();
  if (copy.cnfRead) {
    session.WriteCnf(copy.cnf);
    SanitizeConfiguration(session);
    MarkConfigChanged(session);
    session.NoteReplaced({ConfigBlock::Cnf});
  }
  if (copy.cnf2Read) {
    session.WriteCnf2(copy.cnf2);
    MarkConfigChanged(session);
    session.NoteReplaced({ConfigBlock::Cnf2});
  }
  for (int page = 0; page < kMapPages; ++page) {
    if (!copy.pageRead[page]) continue;
    session.WriteMapPage(static_cast<std::size_t>(page), copy.pages[static_cast<std::size_t>(page)]);
    MarkMapChanged(session, page);
    session.NoteReplaced({MapPageBlock(page)});
  }
}

// A file just written or read counts as saved; the panels are redrawn even when it was saved already.
// The file holds the working copy from now on, and a notice of what replaced earlier work is over.
void EndSaved(EcuSession& session, const std::string& path, const EcuSession::FileContent& content) {
  session.FileHolds(path, content, plat::StampOfFile(path, kMaxConfigurationFileBytes));
  session.mainWindow().ShowNotice({});
}

}  // namespace

EcuSession::FileContent ContentToSave(const EcuSession& session) {
  if (session.ReadsUnderWay().empty()) return session.ContentForFile();
  const EcuSession::WorkingCopyAtRead& start = *session.ReadsUnderWay().front();
  return {start.cnf, start.cnf2, start.maps[0]};
}

int SaveConfigurationFile(EcuSession& session, const std::string& path, int* error,
                          const std::optional<EcuSession::FileContent>& content) {
  const EcuSession::FileContent saved = content ? *content : ContentToSave(session);
  if (!plat::WriteFileAtomically(path, ConfigurationText(saved), error)) return kFileCannotOpen;
  EndSaved(session, path, saved);
  // A read that ended while the save waited (in its dialog) left the ECU's configuration in the
  // working copy: the file holds the user's work, not what is on screen, and is named no more.
  if (session.ReadsUnderWay().empty() && saved != session.ContentForFile())
    session.ForgetFileNotHoldingWorkingCopy(saved);
  return kFileOk;
}

int LoadConfigurationFile(EcuSession& session, const std::string& path, int* error) {
  ConfigurationCopy copy;
  {
    const TextFileReadLock lock;
    if (!lock.owns()) {
      if (error) *error = EBUSY;  // another reader kept the files' lock
      return kFileCannotOpen;
    }
    std::string text;
    if (!plat::ReadRegularFile(path, kMaxConfigurationFileBytes, text, error)) return kFileCannotOpen;
    const int result = ReadConfigurationText(text, copy);
    if (result != kFileOk) return result;
  }
  Apply(session, copy);
  EndSaved(session, path, session.ContentForFile());
  return kFileOk;
}
