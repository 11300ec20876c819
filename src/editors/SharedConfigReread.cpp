/*
 * Coordinates one configuration re-read per link-up among the open pages, through a single
 * process-wide instance. Pages attach, then Request when they see the link come on line. The first
 * request runs the read, later requests join the waiting list or reload at once, and Retry replays
 * a read that was put off. reading_ guards against the read's own waits re-entering TryRead, and
 * readThisLinkUp_ marks that this link-up's read is already done or owed.
 */
#include "editors/SharedConfigReread.h"

#include <algorithm>

#include "editors/ConfigPage.h"
#include "session/ConfigReread.h"
#include "session/MainWindowAccess.h"

namespace {

void Remove(std::vector<ConfigPage*>& pages, ConfigPage* page) {
  std::erase(pages, page);
}

}  // namespace

SharedConfigReread& SharedConfigReread::Instance() {
  // A function-local static: created on first use, shared by every page.
  static SharedConfigReread instance;
  return instance;
}

void SharedConfigReread::Attach(ConfigPage* page) {
  // A page attached twice stays listed once.
  if (std::ranges::find(attached_, page) == attached_.end()) attached_.push_back(page);
}

void SharedConfigReread::Detach(ConfigPage* page) {
  Remove(attached_, page);
  Remove(waiting_, page);
  // While a read runs, the flag is left standing so that the running read still counts for this
  // link-up.
  if (attached_.empty() && !reading_) readThisLinkUp_ = false;
}

void SharedConfigReread::NoteOffLine() {
  if (!reading_) readThisLinkUp_ = false;
}

void SharedConfigReread::Request(ConfigPage* page) {
  // Fast path: this link-up was already read, nobody is queued and nothing runs, so the page
  // reloads straight away.
  if (readThisLinkUp_ && waiting_.empty() && !reading_) {
    page->ReloadAfterReread();
    return;
  }
  // Set before the attempt, so a read that is put off still marks this link-up as owed and later
  // requests queue behind it.
  readThisLinkUp_ = true;
  if (std::ranges::find(waiting_, page) == waiting_.end()) waiting_.push_back(page);
  TryRead();
}

void SharedConfigReread::Retry() {
  if (!waiting_.empty()) TryRead();
}

void SharedConfigReread::TryRead() {
  // Re-entry guard: the read's waits let page timers tick, and their Request or Retry calls land
  // here while reading_ is true.
  if (reading_ || !FMain) return;
  reading_ = true;
  const RereadResult result = RereadConfiguration(FMain->Session, [this] { return Read(); });
  reading_ = false;
  // waiting_ is left intact, so the next Retry from a page tick attempts the read again.
  if (result == RereadResult::PutOff || result == RereadResult::Busy) return;  // a later tick tries again
  const std::vector<ConfigPage*> reloading = std::move(waiting_);
  // Cleared explicitly because a moved-from vector is only valid, not guaranteed empty. A page
  // that asks during the reloads below starts a fresh list.
  waiting_.clear();
  // A read that replaced the working copy has reloaded every open page already.
  if (result == RereadResult::Read) return;
  // Any other result, a failed read among them, reloads only the pages that were waiting.
  for (ConfigPage* waiting : reloading) waiting->ReloadAfterReread();
}

bool SharedConfigReread::Read() {
  // An empty reader, set through SetReader({}), falls back to the main window's own read.
  if (reader_) return reader_();
  return FMain->ReadConfiguration();
}
