#pragma once
// The lock that the readers of the program's text files share (the files themselves are read and
// written through platform/RegularFile.h).

#include <chrono>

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
