#pragma once
// Installers the update check downloaded and verified in this run. Only such an installer is
// started after the program ends, and only when its bytes still give its check value then.

#include <string>

struct VerifiedInstaller {
  std::string path;
  std::string versionLine;
  std::string addressLine;
  std::string checkValue;
  std::string word;
};

void RememberVerifiedInstaller(const VerifiedInstaller& installer);

// Whether `path` was verified in this run and still verifies now (read again, links not followed);
// then it is made executable for the user.
bool ReverifyInstaller(const std::string& path);

// Whether the file's bytes and the trailer give `checkValue`.
bool FileMatchesCheckValue(int descriptor, const VerifiedInstaller& installer);
