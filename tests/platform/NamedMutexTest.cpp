#include <gtest/gtest.h>

#include <thread>

#include "platform/NamedMutex.h"

// namedMutex returns one shared, recursive mutex per name: its owner may lock it again, while any
// other thread's try_lock fails.
TEST(NamedMutex, OneNameIsOneMutexRecursiveForItsOwner) {
  plat::NamedMutex& a = plat::namedMutex("TimeOut");
  plat::NamedMutex& b = plat::namedMutex("TimeOut");
  plat::NamedMutex& other = plat::namedMutex("SerialTimeOut");
  EXPECT_EQ(&a, &b);
  EXPECT_NE(&a, &other);

  std::lock_guard held(a);
  EXPECT_TRUE(b.try_lock());  // the owner may enter again
  b.unlock();
  bool otherThreadGotIt = true;
  // The temporary thread is joined at once, so the flag is written before it is read.
  std::jthread([&] { otherThreadGotIt = b.try_lock(); }).join();
  EXPECT_FALSE(otherThreadGotIt);
}
