/*
 * Keeps one mutex per name in a process-wide map guarded by its own lock; entries are never
 * removed, so the returned references stay valid.
 */
#include "platform/NamedMutex.h"

#include <map>
#include <memory>

namespace plat {

NamedMutex& namedMutex(const std::string& name) {
  static std::mutex registryMutex;
  static std::map<std::string, std::unique_ptr<NamedMutex>> registry;
  std::lock_guard lock(registryMutex);
  auto& slot = registry[name];
  if (!slot) slot = std::make_unique<NamedMutex>();
  return *slot;
}

}  // namespace plat
