#pragma once
// The lock that the readers of the program's text files share (the files themselves are read and
// written through platform/RegularFile.h), and how a file's failure is told to the user.

#include <chrono>
#include <string>

#include "platform/NamedMutex.h"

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

// Why a file could not be read or written (an error of platform/RegularFile.h), as the user reads it
// in the current language: the system's reason, or the program's own.
std::string FileProblemText(int error);
