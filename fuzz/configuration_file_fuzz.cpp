// Any file opened as a configuration file, loaded into an edited session that is not saved. The load
// ends in one of its documented results; one that fails changes nothing (words, map pages, modified
// flags, scheduled sends, the unsaved mark); one that succeeds ends saved, and the session then saves
// a file that loads again to the same words and map.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "TextFileResults.h"
#include "session/ConfigurationFile.h"
#include "session/NoMainWindow.h"
#include "support/SessionFileState.h"

namespace {

bool IsDocumentedResult(int result) {
  if (result == kFileOk || result == kFileHoldsNoConfiguration || fuzz::IsStoppingToken(result)) return true;
  return result >= 5 && result <= 72;  // a section of another kind of file
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteFile("input.qzp", fuzz::Text(data, size));
  NoMainWindow window;
  EcuSession session(window);
  session.LinkStateSource = [](int) { return 2; };  // an ECU on line: a load schedules sends
  EditedConfiguration(session);
  const SessionState before(session);

  const int result = LoadConfigurationFile(session, path);
  fuzz::Require(IsDocumentedResult(result), "the load ends in a documented result");
  if (result != kFileOk) {
    fuzz::Require(SessionState(session) == before, "a failed load changes nothing");
    return 0;
  }
  fuzz::Require(!session.ConfigUnsaved(), "a good load ends saved");

  const std::string saved = fuzz::TempFolder().File("saved.qzp");
  fuzz::Require(SaveConfigurationFile(session, saved) == kFileOk, "the loaded configuration saves");
  NoMainWindow otherWindow;
  EcuSession reloaded(otherWindow);
  fuzz::Require(LoadConfigurationFile(reloaded, saved) == kFileOk, "the saved file loads");
  fuzz::Require(session.WorkingCnf() == reloaded.WorkingCnf() &&
                    session.WorkingCnf2() == reloaded.WorkingCnf2() &&
                    session.WorkingMapPage(0) == reloaded.WorkingMapPage(0),
                "the saved file loads to the same words and map");
  return 0;
}
