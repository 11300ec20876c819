#pragma once
// The program options: folders of configuration files, firmware packages and reference
// configurations, the language code and the address of the update information file. Kept per user in
// the settings store, one text value per option named like the option. A setter writes the options
// that changed, over the store as it is then, so that a value edited by hand meanwhile stays.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/MessageText.h"
#include "platform/SettingsStore.h"
#include "session/MainWindowServices.h"

// Where the program keeps its options.
constexpr const char* kOptionsOrganisation = "Corvana";
constexpr const char* kOptionsApplication = "Dolvex Tunning Tool";
constexpr const char* kOptionsGroup = "OpcionesAvanzadasW";

// The built-in address of the update information file, and the prefix every address of the maker's
// update server begins with.
std::string DefaultUpdateUrl();
std::string UpdateServerPrefix();

class TOpcionesAvanzadas {
 public:
  // The longest text an option holds, in characters.
  static constexpr std::size_t kMaxTextLength = 511;

  // startupFolder: the process's current folder when the program started. Loads at once.
  TOpcionesAvanzadas(plat::SettingsStore& store, std::string startupFolder);

  // Gives every option its default, then takes each stored value that can be read (one that is
  // missing or too long keeps its default; the others are read all the same). A store that may not
  // be written is read all the same. On first start the store is created with the defaults.
  void Load();
  // Writes the options changed since the last write that succeeded, and only those. 0 on success, -1
  // when the store cannot be written (it keeps what the last good write left, and the changes are
  // written with the next write that succeeds).
  int Save();
  // From now on the user hears, through the main window's message box, that the options could not be
  // read when they were loaded (at once, once), and of a write that failed: once, and again only after
  // a write succeeded in between. (The load's own writes lose nothing the user chose, so they come
  // before this.)
  void TellProblemsTo(MainWindowServices& mainWindow);

  // Each changes its own option and writes it. A text longer than kMaxTextLength is refused: nothing
  // changes and the result is -1.
  int SetPathEntrada(const std::string& text);
  int SetPathFirmware(const std::string& text);
  int SetLangCode(const std::string& text);

  // InsUrl does not begin with the maker's update-server prefix (exact, case-sensitive).
  bool IsForeignUpdateUrl() const;

  const std::string& PathEntrada() const { return pathEntrada_; }
  const std::string& PathFirmware() const { return pathFirmware_; }
  const std::string& PathConfs() const { return pathConfs_; }
  const std::string& LangCode() const { return langCode_; }
  const std::string& InsUrl() const { return insUrl_; }

 private:
  int SetOption(std::string& field, const std::string& text);
  // Tells the user `text`, the store's place and `error`, why it could not be read or written.
  void TellProblem(plat::MessageId text, int error);
  // The options by name, in the order they are written.
  std::vector<std::pair<const char*, std::string*>> Fields();

  plat::SettingsStore& store_;
  std::string startupFolder_;
  std::string pathEntrada_;
  std::string pathFirmware_;
  std::string pathConfs_;
  std::string langCode_;
  std::string insUrl_;
  MainWindowServices* mainWindow_ = nullptr;
  bool writeFailureTold_ = false;
  std::set<std::string*> unwritten_;  // fields changed since the last write that succeeded
  std::optional<int> readFailure_;    // why the store could not be read, until that is told
};
