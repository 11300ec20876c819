/*
 * Builds the program's settings from the build's fixed values and the default address and folder;
 * retry delay, authority file and client factory keep their struct defaults.
 */
#include "upgrade/UpdateCheckSettings.h"

#include "UpdateServer.h"
#include "Version.h"
#include "session/ProgramOptions.h"
#include "upgrade/DownloadFolder.h"

UpdateCheckSettings DefaultUpdateCheckSettings(const std::string& insUrl) {
  UpdateCheckSettings settings;
  settings.configuredUrl = insUrl;
  settings.builtInUrl = DefaultUpdateUrl();
  settings.downloadFolder = DefaultDownloadFolder();
  settings.ownVersion = MERVANE_VERSION_TEXT;
  settings.checkWord = MERVANE_UPDATE_CHECK_WORD;
  settings.agent = MERVANE_UPDATE_AGENT;
  settings.installerCap = MERVANE_UPDATE_INSTALLER_CAP;
  return settings;
}
