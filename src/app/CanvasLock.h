#pragma once
// The main window's drawing lock. The language switch holds it while it retranslates the windows; the
// dashboard's refresh only tries it and skips its tick while it is held at all, also when held further
// up the same thread. User-interface thread only. Take it through CanvasHold, which gives it back.

#include <utility>

class CanvasLock {
 public:
  // Fails whenever the lock is held, by anyone.
  bool TryLock() {
    if (depth_ > 0) return false;
    ++depth_;
    return true;
  }
  // Always succeeds: the only holder is this thread, further up.
  void Lock() { ++depth_; }
  void Unlock() {
    if (depth_ > 0) --depth_;
  }
  int depth() const { return depth_; }

 private:
  int depth_ = 0;
};

// Holds the canvas lock for a scope and gives it back when the scope ends, however it ends.
class CanvasHold {
 public:
  // Takes the lock, also when it is held further up.
  explicit CanvasHold(CanvasLock& lock) : lock_(&lock) { lock.Lock(); }
  // Takes the lock only when nobody holds it; test the hold before drawing.
  static CanvasHold Try(CanvasLock& lock) { return CanvasHold(lock.TryLock() ? &lock : nullptr); }

  CanvasHold(CanvasHold&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
  CanvasHold& operator=(CanvasHold&&) = delete;
  CanvasHold(const CanvasHold&) = delete;
  CanvasHold& operator=(const CanvasHold&) = delete;
  ~CanvasHold() {
    if (lock_) lock_->Unlock();
  }

  explicit operator bool() const { return lock_ != nullptr; }

 private:
  explicit CanvasHold(CanvasLock* taken) : lock_(taken) {}
  CanvasLock* lock_;
};
