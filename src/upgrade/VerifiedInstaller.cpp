/*
 * Keeps a registry of installers keyed by path, held in a function-local map behind a mutex, where
 * a later entry for the same path replaces an earlier one. ReverifyInstaller copies the entry
 * while holding the lock, then hashes the file outside it. Through the same descriptor it makes
 * the file executable only when the hash matches.
 */
#include "upgrade/VerifiedInstaller.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

#include "upgrade/CheckValue.h"
#include "upgrade/DownloadFolder.h"

namespace {

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}
std::map<std::string, VerifiedInstaller>& Registry() {
  static std::map<std::string, VerifiedInstaller> installers;
  return installers;
}

}  // namespace

void RememberVerifiedInstaller(const VerifiedInstaller& installer) {
  std::lock_guard lock(RegistryMutex());
  Registry()[installer.path] = installer;
}

bool FileMatchesCheckValue(int descriptor, const VerifiedInstaller& installer) {
  // Rewinds so that the whole file is hashed even when the descriptor was already read. Any seek
  // result other than 0 fails.
  if (::lseek(descriptor, 0, SEEK_SET) != 0) return false;
  Md5 md5;
  std::vector<char> piece(1 << 16);
  for (;;) {
    const ssize_t count = ::read(descriptor, piece.data(), piece.size());
    // A read error fails the check; a read of 0 bytes marks the end.
    if (count < 0) return false;
    if (count == 0) break;
    md5.Add(piece.data(), static_cast<std::size_t>(count));
  }
  AddCheckTrailer(md5, installer.versionLine, installer.addressLine, installer.word);
  return CheckValueMatches(md5.FinishHex(), installer.checkValue);
}

bool ReverifyInstaller(const std::string& path) {
  VerifiedInstaller installer;
  {
    std::lock_guard lock(RegistryMutex());
    const auto found = Registry().find(path);
    if (found == Registry().end()) return false;
    installer = found->second;
  }
  const int descriptor = OpenExistingFile(path);
  if (descriptor < 0) return false;
  // Because of short-circuit evaluation, fchmod runs only after the bytes match.
  const bool good = FileMatchesCheckValue(descriptor, installer) && ::fchmod(descriptor, 0700) == 0;
  ::close(descriptor);
  return good;
}
