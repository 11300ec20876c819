#pragma once
// The main window's drawing lock. The language switch holds it while it retranslates the windows; the
// dashboard's refresh only tries it and skips its tick while it is held at all, also when held further
// up the same thread. User-interface thread only.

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
