#include "session/ConfigChanges.h"

#include <algorithm>

bool ConfigChange::Any() const {
  return replaced || std::find(blocks.begin(), blocks.end(), true) != blocks.end();
}

ConfigChangeNotice::Registration& ConfigChangeNotice::Registration::operator=(Registration&& other) noexcept {
  if (this == &other) return *this;
  if (notice_) notice_->Unlisten(id_);
  notice_ = std::exchange(other.notice_, nullptr);
  id_ = other.id_;
  return *this;
}

ConfigChangeNotice::Registration::~Registration() {
  if (notice_) notice_->Unlisten(id_);
}

ConfigChangeNotice::Registration ConfigChangeNotice::Listen(Listener listener) {
  const int id = nextId_++;
  listeners_.emplace_back(id, std::move(listener));
  return Registration(this, id);
}

void ConfigChangeNotice::Unlisten(int id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void ConfigChangeNotice::Publish(const ConfigChange& change) {
  if (!change.Any()) return;
  if (change.replaced) ++replacedRevision_;
  for (std::size_t i = 0; i < revisions_.size(); ++i)
    if (change.blocks[i]) ++revisions_[i];
  // A listener may register or leave while it is told: each one registered now is told once, unless
  // it left meanwhile.
  std::vector<int> ids;
  for (const auto& entry : listeners_) ids.push_back(entry.first);
  for (const int id : ids) {
    const auto found = std::find_if(listeners_.begin(), listeners_.end(),
                                    [id](const auto& entry) { return entry.first == id; });
    if (found == listeners_.end()) continue;
    const Listener listener = found->second;  // a copy: the list may change while it runs
    listener(change);
  }
}
