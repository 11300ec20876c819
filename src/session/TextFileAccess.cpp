#include "session/TextFileAccess.h"

#include <algorithm>

TextFileReadLock::TextFileReadLock(std::chrono::milliseconds slice, std::chrono::milliseconds bound)
    : mutex_(plat::namedMutex(kMutexName)) {
  slice = std::max(slice, std::chrono::milliseconds(1));
  for (std::chrono::milliseconds waited{0}; !owns_ && waited <= bound; waited += slice)
    owns_ = mutex_.try_lock_for(slice);
}

TextFileReadLock::~TextFileReadLock() {
  if (owns_) mutex_.unlock();
}
