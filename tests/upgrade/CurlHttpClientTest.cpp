/*
 * Exercises CurlHttpClient against a local HTTPS test server. Each test builds a client through
 * the fixture's Client helper, opens a URL the server serves, and drains the body with ReadAll. It
 * then checks either the result or what the server recorded about the requests it received. Every
 * client made in one test shares the fixture's single cancel flag, so another thread can set it
 * while a read is running.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/HttpsTestServer.h"
#include "upgrade/CurlHttpClient.h"

namespace {

class CurlHttpClientTest : public testing::Test {
 protected:
  // An ASSERT failure in SetUp skips the test body, so no test opens a URL against a server that
  // did not start.
  void SetUp() override { ASSERT_TRUE(server.Running()); }

  // With trustTestAuthority false, authorityFile stays unset, which the "untrusted certificate"
  // case relies on. Each client gets the same cancel pointer, so storing true into the fixture's
  // flag reaches every client made from it.
  CurlHttpClient Client(bool trustTestAuthority = true, std::uint64_t maxBody = 0) {
    HttpClientSettings settings;
    settings.agent = "Mervane/test";
    if (trustTestAuthority) settings.authorityFile = server.AuthorityFile();
    settings.maxBodyBytes = maxBody;
    settings.cancel = cancel;
    return CurlHttpClient(settings);
  }
  // The whole body, or none when a read fails.
  static std::optional<std::string> ReadAll(HttpClient& client) {
    std::string body;
    char chunk[512];
    for (;;) {
      // A negative count means the read failed, zero means the body ended, and a positive count is
      // the number of bytes placed in chunk.
      const std::int64_t count = client.Read(chunk, sizeof chunk);
      if (count < 0) return std::nullopt;
      if (count == 0) return body;
      body.append(chunk, static_cast<std::size_t>(count));
    }
  }

  HttpsTestServer server;
  // Held through a shared_ptr so the client and the test thread see one flag; it starts false, so
  // nothing is cancelled until a test sets it.
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(CurlHttpClientTest, FetchesOverVerifiedHttpsAndFollowsHttpsRedirects) {
  // At 200000 bytes with 512-byte chunks, ReadAll needs 391 reads with data before the final zero,
  // so the streaming path is exercised, not a single read.
  const std::string body(200000, 'b');
  server.Put("/files/info.txt", body);
  for (const char* path : {"/files/info.txt", "/redirect/files/info.txt"}) {
    CurlHttpClient client = Client();
    ASSERT_TRUE(client.Open(server.Url(path))) << path << ": " << client.LastError();
    EXPECT_EQ(ReadAll(client), body) << path;
  }
  // The direct pass and the redirected pass each end with a request for /files/info.txt, giving 2.
  EXPECT_EQ(server.CountRequests("/files/info.txt"), 2);
}

TEST_F(CurlHttpClientTest, RefusesWhatCannotBeTrustedOrFound) {
  server.Put("/files/info.txt", "info");
  // Only the first case distrusts the test authority; every other case trusts it, so it fails for
  // its URL alone.
  const struct {
    const char* what;
    std::string url;
    bool trust;
  } cases[] = {
      {"untrusted certificate", server.Url("/files/info.txt"), false},
      {"missing file", server.Url("/files/none.txt"), true},
      {"redirect to http", server.Url("/redirect-http/files/info.txt"), true},
      {"redirect that names no address", server.Url("/moved-nowhere/files/info.txt"), true},
      {"plain http", "http://127.0.0.1:" + std::to_string(server.Port()) + "/files/info.txt", true},
      {"another scheme", "ftp://127.0.0.1/files/info.txt", true},
      {"not an address", "https://[::1", true},
  };
  for (const auto& c : cases) {
    CurlHttpClient client = Client(c.trust);
    EXPECT_FALSE(client.Open(c.url)) << c.what;
    // After a failed Open, Read must still return -1 rather than 0, so a failed client cannot pass
    // for an empty body.
    EXPECT_EQ(client.Read(nullptr, 0), -1) << c.what;
  }
  // No recorded request may be marked PLAIN, so neither the http URL nor the redirect to http got
  // a request sent.
  for (const std::string& line : server.Requests())
    EXPECT_NE(line, "PLAIN") << "nothing goes out unencrypted";
}

TEST_F(CurlHttpClientTest, ABodyCutShortOrOverTheLimitFails) {
  server.Put("/files/setup.bin", std::string(5000, 's'));
  {
    CurlHttpClient client = Client();
    // Open succeeds here; the short body must make ReadAll fail instead of returning the part that
    // arrived.
    ASSERT_TRUE(client.Open(server.Url("/short/files/setup.bin")));
    EXPECT_EQ(ReadAll(client), std::nullopt);
  }
  for (const char* path : {"/files/setup.bin", "/endless"}) {  // a known length, and none
    // The 5000-byte file is over the 4096-byte limit, and /endless never ends, so both fail while
    // reading, after a successful Open.
    CurlHttpClient client = Client(true, 4096);
    ASSERT_TRUE(client.Open(server.Url(path))) << path;
    EXPECT_EQ(ReadAll(client), std::nullopt) << path;
  }
}

TEST_F(CurlHttpClientTest, ACancelEndsAReadThatWouldNeverEnd) {
  CurlHttpClient client = Client();
  ASSERT_TRUE(client.Open(server.Url("/endless")));
  // Without the flag set after 300 ms, ReadAll on /endless would never return; join comes after
  // ReadAll so the thread has finished.
  std::thread canceller([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel->store(true);
  });
  EXPECT_EQ(ReadAll(client), std::nullopt);
  canceller.join();
}

TEST_F(CurlHttpClientTest, AsksForAFreshCopyUnderItsAgentName) {
  server.Put("/files/info.txt", "info");
  CurlHttpClient client = Client();
  ASSERT_TRUE(client.Open(server.Url("/files/info.txt")));
  ReadAll(client);
  // Each header is matched with its trailing CRLF, so a longer value or a different name does not
  // count.
  const std::string headers = server.LastRequestHeaders();
  EXPECT_NE(headers.find("User-Agent: Mervane/test\r\n"), std::string::npos) << headers;
  EXPECT_NE(headers.find("Cache-Control: no-cache\r\n"), std::string::npos) << headers;
  EXPECT_NE(headers.find("Pragma: no-cache\r\n"), std::string::npos) << headers;
}

}  // namespace
