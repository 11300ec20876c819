#pragma once
// Named mutexes, local to this process. The program uses names such as "TimeOut" or
// "DOLVEX_MUTEX_MAN_ARCH" to let unrelated objects share one lock; nothing outside the process can
// take them. Like their Windows counterparts they are recursive for the owning thread.

#include <mutex>
#include <string>

namespace plat {

using NamedMutex = std::recursive_timed_mutex;

// The mutex with this name, created on first use. The reference stays valid for the life of the
// process.
NamedMutex& namedMutex(const std::string& name);

}  // namespace plat
