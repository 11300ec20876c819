#pragma once
// The settings store of the program: an INI file whose values are read as written (the text after
// "=" to the end of the line), read and written by the program itself.

#include <memory>
#include <string>

#include "platform/SettingsStore.h"

namespace plat {

// The INI file of organisation/application in the user's configuration folder, values in group.
std::unique_ptr<SettingsStore> MakeUserSettingsStore(const std::string& organisation,
                                                     const std::string& application,
                                                     const std::string& group);
// An INI file at an explicit path, values in group.
std::unique_ptr<SettingsStore> MakeIniSettingsStore(const std::string& filePath, const std::string& group);

}  // namespace plat
