#pragma once
// The re-read of the ECU's configuration that open pages ask for when the link comes on line, shared
// between them: one read per link-up, whichever page asks first. A page that asks while the read runs
// or waits (its waits let the pages' timers tick) starts no second one and is shown the result when it
// ends: a read that replaced the working copy reloads every open page by that replacement, one that
// failed reloads the waiting pages (the link is on line now). A page that asks after it reloads at
// once. The read waits its turn as every re-read does
// (session/ConfigReread.h): while a change is still to be sent, or another read runs, it is put off,
// and the pages' later ticks try it again. Its result is not looked at otherwise: a failed read
// leaves the session as it was, and the pages show that.
//
// User-interface thread only.

#include <functional>
#include <vector>

class ConfigPage;

class SharedConfigReread {
 public:
  // Reads the configuration into FMain's session and says whether it succeeded.
  using Reader = std::function<bool()>;

  static SharedConfigReread& Instance();

  // What a read does; by default ReadConfigurationFromEcu on FMain's session and link. Empty: the
  // default again.
  void SetReader(Reader reader) { reader_ = std::move(reader); }

  // A page's re-read timer started or stopped. With no page left, the next link-up is a new one
  // for whoever comes.
  void Attach(ConfigPage* page);
  void Detach(ConfigPage* page);
  // A page saw the link off line: the next time it is on line is a new link-up.
  void NoteOffLine();
  // The page saw the link come on line; it reloads after the read (or at once).
  void Request(ConfigPage* page);
  // A page's later tick on line: a read that was put off goes now if it may.
  void Retry();

  bool Reading() const { return reading_; }

 private:
  void TryRead();
  bool Read();

  Reader reader_;
  bool reading_ = false;
  bool readThisLinkUp_ = false;
  std::vector<ConfigPage*> attached_;
  std::vector<ConfigPage*> waiting_;  // the pages that reload when the read of this link-up ends
};
