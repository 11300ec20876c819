#include "editors/SharedConfigReread.h"

#include <algorithm>

#include "editors/ConfigPage.h"
#include "session/ConfigRead.h"
#include "session/MainWindowAccess.h"

namespace {

void Remove(std::vector<ConfigPage*>& pages, ConfigPage* page) {
  std::erase(pages, page);
}

}  // namespace

SharedConfigReread& SharedConfigReread::Instance() {
  static SharedConfigReread instance;
  return instance;
}

void SharedConfigReread::Attach(ConfigPage* page) {
  if (std::ranges::find(attached_, page) == attached_.end()) attached_.push_back(page);
}

void SharedConfigReread::Detach(ConfigPage* page) {
  Remove(attached_, page);
  Remove(waiting_, page);
  if (attached_.empty() && !reading_) readThisLinkUp_ = false;
}

void SharedConfigReread::NoteOffLine() {
  if (!reading_) readThisLinkUp_ = false;
}

void SharedConfigReread::Request(ConfigPage* page) {
  if (reading_) {
    if (std::ranges::find(waiting_, page) == waiting_.end()) waiting_.push_back(page);
    return;
  }
  if (readThisLinkUp_) {
    page->ReloadAfterReread();
    return;
  }
  readThisLinkUp_ = true;
  waiting_ = {page};
  reading_ = true;
  Read();
  reading_ = false;
  const std::vector<ConfigPage*> reloading = std::move(waiting_);
  waiting_.clear();
  for (ConfigPage* waiting : reloading) waiting->ReloadAfterReread();
}

void SharedConfigReread::Read() {
  if (reader_) {
    reader_();
    return;
  }
  if (FMain && FMain->Comm) ReadConfigurationFromEcu(FMain->Session, *FMain->Comm);
}
