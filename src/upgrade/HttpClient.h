#pragma once
// The update check's view of HTTP: open an address, read the body a chunk at a time, close. The
// program's client is CurlHttpClient; tests put in scripted ones.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Opens `url` and waits until the response has begun. False when the address cannot be opened:
  // not an https address, no connection, a certificate that does not verify, a redirect that is not
  // https, or a status of 400 or above.
  virtual bool Open(const std::string& url) = 0;
  // Copies up to `capacity` bytes of the body: the count, 0 at the end of the body, -1 on failure
  // (broken or stalled transfer, cancel, a body larger than allowed).
  virtual std::int64_t Read(char* buffer, std::size_t capacity) = 0;
  virtual void Close() = 0;
};

struct HttpClientSettings {
  std::string agent;
  // A certificate authority file to trust instead of the system's; only tests pass one.
  std::string authorityFile;
  std::uint64_t maxBodyBytes = 0;  // 0: no limit
  long connectTimeoutSeconds = 20;
  long lowSpeedSeconds = 60;  // a transfer slower than 1 byte/s over this long fails
  // Set from another thread to give up whatever the client is doing; shared with its owner.
  std::shared_ptr<std::atomic<bool>> cancel;
};

using HttpClientFactory = std::function<std::unique_ptr<HttpClient>()>;

// libcurl's process-wide set-up, done once before the first client (also from main at start).
void InitialiseHttp();
