// The update check against a real HTTPS server on this machine, driven tick by tick.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/HttpsTestServer.h"
#include "support/UpdateTestSupport.h"
#include "upgrade/TInternetDownload.h"
#include "upgrade/UpdateCheckMachine.h"

namespace fs = std::filesystem;

namespace {

// Chooses how InfoText alters the served information. It can carry a good check value, one
// computed over different bytes, or a lower-cased one. It can also be padded with newlines to
// exactly 31,744 or 31,745 bytes, one byte either side of where the expected outcome changes.
enum class Info { Good, WrongCheck, LowerCaseCheck, Padded31744, Padded31745 };

// One server fault and the state and result numbers the check must end in. The cases list names
// fields with designated initializers, which C++ requires in declaration order, so each entry
// keeps the fields in this order.
struct Case {
  const char* what;
  std::string configured = "/files/info.txt";  // a path on the server, or a whole address
  std::string builtIn = "/files/none.txt";
  std::string installerPath = "/files/setup-1.6.59.bin";  // line 3's path on the server
  Info info = Info::Good;
  bool trust = true;
  // Zero leaves the installer cap at the 512 MiB default the loop sets; only the over-the-cap case
  // gives a value.
  std::uint64_t cap = 0;
  int state;
  int result;
};

// Each test gets its own HTTPS server. SetUp fails the test if the server is not running, and
// serves the installer at the path Case.installerPath defaults to.
class UpdateCheckLoopbackTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Running());
    server.Put("/files/setup-1.6.59.bin", installer);
  }
  // Text without "://" becomes an address on the test server. Whole addresses, such as the
  // closed-port and ftp ones, pass unchanged, so a case can point away from the server.
  std::string Address(const std::string& pathOrUrl) const {
    return pathOrUrl.find("://") == std::string::npos ? server.Url(pathOrUrl) : pathOrUrl;
  }
  // The check value is computed over the installer bytes, the version and the installer's full
  // address. WrongCheck computes it over the installer plus one extra byte, so it cannot match
  // what the server sends.
  std::string InfoText(const Case& c) const {
    const std::string url = Address(c.installerPath);
    std::string check = CheckValueOf(installer, "1.6.59.0", url);
    if (c.info == Info::WrongCheck) check = CheckValueOf(installer + "x", "1.6.59.0", url);
    if (c.info == Info::LowerCaseCheck)
      for (char& ch : check) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::string text = InfoFile("1.6.59.0", url, installer, &check);
    if (c.info == Info::Padded31744) text.resize(31744, '\n');
    if (c.info == Info::Padded31745) text.resize(31745, '\n');
    return text;
  }

  HttpsTestServer server;
  // 5,000 'i' bytes plus "end" make 5,003 bytes, above the 4,096-byte cap of the over-the-cap
  // case.
  const std::string installer = std::string(5000, 'i') + "end";
};

TEST_F(UpdateCheckLoopbackTest, ServerFaults) {
  const Case cases[] = {
      {.what = "newer version",
       .configured = "/files/info.txt",
       .builtIn = "/files/none.txt",
       .state = 6,
       .result = 0},
      {.what = "untrusted certificate",
       .configured = "/files/info.txt",
       .builtIn = "/files/info.txt",
       .trust = false,
       .state = 2,
       .result = 1},
      {.what = "configured on a closed port",
       .configured = "https://127.0.0.1:9/files/info.txt",
       .builtIn = "/files/info.txt",
       .state = 6,
       .result = 0},
      {.what = "configured answers 404",
       .configured = "/files/none.txt",
       .builtIn = "/files/info.txt",
       .state = 6,
       .result = 0},
      {.what = "configured not https",
       .configured = "ftp://127.0.0.1/files/info.txt",
       .builtIn = "/files/info.txt",
       .state = 6,
       .result = 0},
      {.what = "redirect to http",
       .configured = "/redirect-http/files/info.txt",
       .builtIn = "/files/none.txt",
       .state = 2,
       .result = 1},
      {.what = "installer redirected to http",
       .configured = "/files/info.txt",
       .installerPath = "/redirect-http/files/setup-1.6.59.bin",
       .state = 2,
       .result = 1},
      {.what = "installer missing",
       .configured = "/files/info.txt",
       .installerPath = "/files/gone.bin",
       .state = 2,
       .result = 1},
      {.what = "installer cut short",
       .configured = "/files/info.txt",
       .installerPath = "/short/files/setup-1.6.59.bin",
       .state = 2,
       .result = 3},
      {.what = "installer over the cap",
       .configured = "/files/info.txt",
       .cap = 4096,
       .state = 2,
       .result = 3},
      {.what = "wrong check value",
       .configured = "/files/info.txt",
       .info = Info::WrongCheck,
       .state = 2,
       .result = 5},
      {.what = "lower-case check value",
       .configured = "/files/info.txt",
       .info = Info::LowerCaseCheck,
       .state = 2,
       .result = 5},
      {.what = "31,744 bytes of information",
       .configured = "/files/info.txt",
       .info = Info::Padded31744,
       .state = 6,
       .result = 0},
      {.what = "31,745 bytes of information",
       .configured = "/files/info.txt",
       .info = Info::Padded31745,
       .state = 2,
       .result = 2},
      {.what = "last segment ..",
       .configured = "/files/info.txt",
       .installerPath = "/files/..",
       .state = 2,
       .result = 0},
      {.what = "last segment %2e%2e",
       .configured = "/files/info.txt",
       .installerPath = "/files/%2e%2e",
       .state = 2,
       .result = 0},
      {.what = "empty last segment",
       .configured = "/files/info.txt",
       .installerPath = "/files/",
       .state = 2,
       .result = 0},
      {.what = "backslash",
       .configured = "/files/info.txt",
       .installerPath = "/files/a\\b",
       .state = 2,
       .result = 0},
      {.what = "query",
       .configured = "/files/info.txt",
       .installerPath = "/files/x?y=z",
       .state = 2,
       .result = 0},
  };
  // Each case gets a fresh temporary home, and info.txt on the shared server is rewritten before
  // the check starts. A case therefore never sees an installer cached by an earlier one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir home;
    const fs::path cache = home.path().toStdString();
    const fs::path folder = cache / "updates";
    server.Put("/files/info.txt", InfoText(c));
    UpdateCheckSettings settings;
    settings.configuredUrl = Address(c.configured);
    settings.builtInUrl = Address(c.builtIn);
    if (c.trust) settings.authorityFile = server.AuthorityFile();
    settings.downloadFolder = folder;
    settings.ownVersion = "1.6.58.0";
    settings.checkWord = kTestWord;
    settings.agent = "Mervane/test";
    // 512u << 20 is 536,870,912 bytes.
    settings.installerCap = c.cap ? c.cap : 512u << 20;
    UpdateCheckMachine check(settings);
    // The loop is bounded at 500 ticks and stops at waiting or done. A case that never gets there
    // fails its state comparison instead of hanging.
    for (int tick = 0; tick < 500; ++tick) {
      check.Handle(kUpdateTick);
      const int state = check.GetStatus().state;
      if (state == kUpdateWaiting || state == kUpdateDone) break;
    }

    EXPECT_EQ(check.GetStatus().state, c.state);
    EXPECT_EQ(check.GetStatus().result, c.result);
    // Only the cases that expect state 6 expect a ready update, and only they expect the installer
    // kept on disk.
    EXPECT_EQ(check.UpdateReady(), c.state == 6);
    std::vector<std::string> left;
    // Collects every path left under the temporary home, relative to it, so a partial or rejected
    // download that survives shows up in the comparison.
    for (const auto& entry : fs::recursive_directory_iterator(cache))
      left.push_back(fs::relative(entry.path(), cache).string());
    if (c.state == 6) {
      EXPECT_EQ(left, (std::vector<std::string>{"updates", "updates/setup-1.6.59.bin"}));
    } else {
      // A failed case may never have made the download folder, or may have left it empty; anything
      // more fails.
      EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"updates"}) << left.size();
    }
  }
  // The server records each request, and any recorded as "PLAIN" fails the test. This is checked
  // once, after all cases have run.
  for (const std::string& line : server.Requests())
    EXPECT_NE(line, "PLAIN") << "nothing goes out unencrypted";
}

// The update thread against the same server: this thread plays the timer and reads the status
// while the worker runs the check, as the user-interface thread does.
TEST_F(UpdateCheckLoopbackTest, TheUpdateThreadChecksOnItsWorkerAndACancelReachesATransfer) {
  QTemporaryDir home;
  UpdateCheckSettings settings;
  settings.builtInUrl = server.Url("/files/none.txt");
  settings.authorityFile = server.AuthorityFile();
  settings.downloadFolder = fs::path(home.path().toStdString()) / "updates";
  settings.ownVersion = "1.6.58.0";
  settings.checkWord = kTestWord;
  settings.agent = "Mervane/test";
  settings.installerCap = 512u << 20;
  // Ticks until `done`; the bound only keeps a broken check from hanging the suite.
  const auto tickUntil = [](TInternetDownload& check, const std::function<bool()>& done) {
    for (int i = 0; i < 20000 && !done(); ++i) {
      check.OnTimerTick();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  };

  // InfoText reads only installerPath and info from a Case, so the state and result given here are
  // not compared.
  const Case offer{.what = "newer version", .state = kUpdateDone, .result = kUpdateNoFailure};
  server.Put("/files/info.txt", InfoText(offer));
  settings.configuredUrl = server.Url("/files/info.txt");
  {
    TInternetDownload check(nullptr, settings);
    // This thread only delivers timer ticks and polls GetStatus; the transfer and verification
    // happen on the update thread.
    ASSERT_TRUE(tickUntil(check, [&] { return check.GetStatus().state == kUpdateDone; }));
    EXPECT_EQ(check.GetStatus().result, kUpdateNoFailure);
    EXPECT_TRUE(check.UpdateReady());
    EXPECT_EQ(fs::path(check.InstallerFile()).filename(), "setup-1.6.59.bin");
    // Stop is expected to report success before the check is destroyed at the end of the block.
    EXPECT_TRUE(check.Stop());
  }

  // 200 KiB at 512 bytes every 100 ms: the cancel finds the transfer well under way.
  fs::remove_all(settings.downloadFolder);
  const std::string big(200 << 10, 'b');
  server.Put("/files/big.bin", big);
  // The information names the slow path, so the transfer is still under way when the state first
  // shows downloading.
  server.Put("/files/info.txt", InfoFile("1.6.59.0", server.Url("/slow/files/big.bin"), big));
  TInternetDownload check(nullptr, settings);
  ASSERT_TRUE(tickUntil(check, [&] { return check.GetStatus().state == kUpdateDownloading; }));
  // The cancel is sent as soon as downloading is seen. The check must still end in done, with a
  // cancelled result and no update ready.
  check.Cancel();
  ASSERT_TRUE(tickUntil(check, [&] { return check.GetStatus().state == kUpdateDone; }));
  EXPECT_EQ(check.GetStatus().result, kUpdateCancelled);
  EXPECT_FALSE(check.UpdateReady());
  EXPECT_TRUE(check.Stop());
}

}  // namespace
