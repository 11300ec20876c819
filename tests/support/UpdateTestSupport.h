#pragma once
// What the update check's tests share: information files with their check values, and a scripted
// HTTP client.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "upgrade/CheckValue.h"
#include "upgrade/HttpClient.h"

inline constexpr const char* kTestWord = "abcdefg";

inline std::string CheckValueOf(const std::string& installer, const std::string& version,
                                const std::string& url, const std::string& word = kTestWord) {
  Md5 md5;
  md5.Add(installer);
  AddCheckTrailer(md5, version, url, word);
  return md5.FinishHex();
}

// A complete information file offering `installer` at `url`; `checkValue` replaces the right one.
inline std::string InfoFile(const std::string& version, const std::string& url, const std::string& installer,
                            const std::string* checkValue = nullptr) {
  char size[32];
  std::snprintf(size, sizeof size, "%lX", static_cast<unsigned long>(installer.size()));
  return "MERVANE_UPGRADE_INFO\r\n" + version + "\r\n" + url + "\r\n" + size + "\r\n" +
         (checkValue ? *checkValue : CheckValueOf(installer, version, url)) + "\r\n";
}

// Serves bodies by address; an address it does not know cannot be opened. Reads hand out at most
// `chunk` bytes.
class ScriptedHttp {
 public:
  std::map<std::string, std::string> bodies;
  std::size_t chunk = 1 << 20;
  std::vector<std::string> opened;  // every address asked for, in order
  std::function<void()> onOpen;     // runs at the start of every open, on the caller's thread

  HttpClientFactory Factory() {
    return [this] { return std::make_unique<Client>(*this); };
  }

 private:
  class Client : public HttpClient {
   public:
    explicit Client(ScriptedHttp& script) : script_(script) {}
    bool Open(const std::string& url) override {
      if (script_.onOpen) script_.onOpen();
      script_.opened.push_back(url);
      const auto found = script_.bodies.find(url);
      if (found == script_.bodies.end()) return false;
      body_ = found->second;
      at_ = 0;
      return true;
    }
    std::int64_t Read(char* buffer, std::size_t capacity) override {
      const std::size_t count = std::min({capacity, script_.chunk, body_.size() - at_});
      std::copy_n(body_.data() + at_, count, buffer);
      at_ += count;
      return static_cast<std::int64_t>(count);
    }
    void Close() override {}

   private:
    ScriptedHttp& script_;
    std::string body_;
    std::size_t at_ = 0;
  };
};
