#include "upgrade/DownloadFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace fs = std::filesystem;

fs::path DefaultDownloadFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  fs::path base;
  // Only an absolute XDG_CACHE_HOME is taken; an empty or relative one falls back to HOME.
  if (cache && *cache == '/') {
    base = cache;
  } else {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME gives "/nonexistent/.cache" rather than a path relative to the
    // working folder.
    base = fs::path(home && *home ? home : "/nonexistent") / ".cache";
  }
  return base / "mervane" / "updates";
}

bool PreparePrivateFolder(const fs::path& folder) {
  std::error_code error;
  if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), error);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat status {};
  // lstat does not follow a link, so a symbolic link in the folder's place fails the S_ISDIR test
  // below.
  if (::lstat(folder.c_str(), &status) != 0) return false;
  if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) return false;
  if ((status.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return false;
  return true;
}

fs::path PartFileOf(const fs::path& file) {
  fs::path part = file;
  part += ".part";
  return part;
}

int CreatePartFile(const fs::path& file) {
  const fs::path part = PartFileOf(file);
  ::unlink(part.c_str());  // removes a link itself, never what it points to
  // O_EXCL makes the open fail if anything, even a link, has taken the name since the unlink.
  return ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool CommitPartFile(int descriptor, const fs::path& file) {
  const fs::path part = PartFileOf(file);
  // fsync and close both run before either result is looked at, so the descriptor is closed on
  // every path.
  const bool synced = ::fsync(descriptor) == 0;
  const bool closed = ::close(descriptor) == 0;
  if (synced && closed && ::rename(part.c_str(), file.c_str()) == 0) return true;
  ::unlink(part.c_str());
  return false;
}

void DiscardPartFile(int descriptor, const fs::path& file) {
  if (descriptor >= 0) ::close(descriptor);
  ::unlink(PartFileOf(file).c_str());
}

int OpenExistingFile(const fs::path& file) {
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return -1;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

bool NameExists(const fs::path& file) {
  struct stat status {};
  return ::lstat(file.c_str(), &status) == 0;
}

void RemoveFile(const fs::path& file) {
  ::unlink(file.c_str());
}

bool WriteAll(int descriptor, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, data, size);
    if (written < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, so the loop cannot spin forever.
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}
