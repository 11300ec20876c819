#pragma once
// What the update check needs to know: where to ask, whom to trust, where to put the download, how
// long to wait before asking again, and the build's fixed values. The program takes the defaults;
// tests give their own server, its authority and a folder of their own.

#include <cstdint>
#include <filesystem>
#include <string>

#include "upgrade/HttpClient.h"

struct UpdateCheckSettings {
  std::string configuredUrl;  // the options' InsUrl
  std::string builtInUrl;     // tried when the configured address cannot be opened
  std::string authorityFile;  // empty: the system's certificate authorities
  std::filesystem::path downloadFolder;
  int retryDelayMs = 60000;
  std::string ownVersion;
  std::string checkWord;
  std::string agent;
  std::uint64_t installerCap = 0;
  // Makes the HTTP client; empty: libcurl's, with the settings above.
  HttpClientFactory makeClient;
};

// The program's settings for the configured address `insUrl`.
UpdateCheckSettings DefaultUpdateCheckSettings(const std::string& insUrl);
