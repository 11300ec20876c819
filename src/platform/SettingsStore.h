#pragma once
// A per-user store of named text values, as the program options keep them. The program uses an INI
// file in the user's configuration folder (platform/qt/IniSettingsStore.h); tests use the in-memory
// store below.

#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plat {

class SettingsStore {
 public:
  enum class OpenResult { Opened, Created, Failed };

  virtual ~SettingsStore() = default;
  // Opens the store for reading: Opened when it holds the values, Created when it does not exist yet
  // (the values are written with the first write). Failed: it cannot be read at all. Whether it may
  // be written shows only when a write fails.
  virtual OpenResult Open() = 0;
  // Where the store is, and why the last Open failed (an error of platform/RegularFile.h, or 0), for
  // telling the user.
  virtual std::string Location() const { return {}; }
  virtual int OpenError() const { return 0; }
  // The stored text of a value, or nothing when it is missing or the store cannot be read.
  virtual std::optional<std::string> Value(const std::string& name) = 0;
  // Why a write failed (an error of platform/RegularFile.h), or 0 when it did not.
  struct WriteResult {
    int error = 0;
    bool ok() const { return error == 0; }
  };
  // Writes the values in this order and makes them durable at once.
  virtual WriteResult WriteValues(const std::vector<std::pair<std::string, std::string>>& values) = 0;
};

// Values in memory; a test can make opening or writing fail.
class MemorySettingsStore : public SettingsStore {
 public:
  OpenResult Open() override {
    ++openCalls;
    if (failOpen) return OpenResult::Failed;
    if (exists) return OpenResult::Opened;
    exists = true;
    return OpenResult::Created;
  }
  std::optional<std::string> Value(const std::string& name) override {
    const auto it = values.find(name);
    if (!exists || it == values.end()) return std::nullopt;
    return it->second;
  }
  WriteResult WriteValues(const std::vector<std::pair<std::string, std::string>>& written) override {
    if (failOpen || failWrite) return {EACCES};
    exists = true;
    for (const auto& [name, text] : written) values[name] = text;
    writes.push_back(written);
    return {};
  }

  bool exists = false;
  bool failOpen = false;
  bool failWrite = false;
  int openCalls = 0;
  std::map<std::string, std::string> values;
  std::vector<std::vector<std::pair<std::string, std::string>>> writes;  // every WriteValues, in order
};

}  // namespace plat
