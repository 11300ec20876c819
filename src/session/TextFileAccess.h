#pragma once
// Reading and replacing the program's own files, and the lock its file readers share.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/NamedMutex.h"

// Reads a whole regular file of at most maxBytes bytes. A device, pipe, folder or larger file fails
// at once, so a reader never waits on a path that is not a plain file. kFileOk or kFileCannotOpen.
int ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& contents);

// Replaces the file at path (or creates it) with contents: writes a temporary file in the same
// folder, flushes it to disk and renames it over the target; the new file keeps the old one's
// permissions. A file that cannot be opened for writing, that has no write permission bit at all
// (write-protected, even for root), or that is not a regular file (a pipe, a device) is refused. On
// any failure the old file stays as it was and no temporary file is left. A symbolic link is
// followed, so the file it names is replaced.
// When the folder takes no new file but the file there is writable, the file is written over in
// place instead: then a failure or a crash part-way can leave it damaged.
bool WriteFileAtomically(const std::string& path, std::string_view contents);

// The lock that the readers of the program's text files hold for a whole read. Waits in slices
// (100 ms on the user-interface thread, 50 ms on the firmware-upgrade threads) up to a bound.
class TextFileReadLock {
 public:
  static constexpr const char* kMutexName = "DOLVEX_MUTEX_MAN_ARCH";

  explicit TextFileReadLock(std::chrono::milliseconds slice = std::chrono::milliseconds(100),
                            std::chrono::milliseconds bound = std::chrono::seconds(10));
  ~TextFileReadLock();
  TextFileReadLock(const TextFileReadLock&) = delete;
  TextFileReadLock& operator=(const TextFileReadLock&) = delete;

  bool owns() const { return owns_; }

 private:
  plat::NamedMutex& mutex_;
  bool owns_ = false;
};
