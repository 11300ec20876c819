/*
 * Drives UpdateCheckMachine one event at a time against ScriptedHttp, whose bodies map answers
 * each address and whose opened list records addresses in the order they were opened. It checks
 * the states, results and files the check leaves in its private download folder. Each test fills
 * the scripted answers, with Offer or by hand, and only then calls Make, because the machine takes
 * its settings, scripted client factory included, when it is built. Further tests run the same
 * check on the TInternetDownload thread, compute ProgressPercent, and start an installer through
 * VerifiedInstallerStarter.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/UpdateTestSupport.h"
#include "upgrade/InstallerStart.h"
#include "upgrade/TInternetDownload.h"
#include "upgrade/UpdateCheckMachine.h"
#include "upgrade/VerifiedInstaller.h"

namespace fs = std::filesystem;

namespace {

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Write(const fs::path& file, const std::string& content) {
  std::ofstream(file, std::ios::binary) << content;
}

// Uses lstat, so a link reports its own mode rather than its target's. The mask keeps the
// permission, setuid, setgid and sticky bits.
unsigned Mode(const fs::path& file) {
  struct stat status {};
  ::lstat(file.c_str(), &status);
  return status.st_mode & 07777;
}

// The check driven event by event, on a scripted server.
class UpdateCheckMachineTest : public testing::Test {
 protected:
  const std::string infoUrl = "https://updates.test/info.txt";
  const std::string builtInUrl = "https://builtin.test/files/upn/Corvana.txt";
  const std::string installerUrl = "https://updates.test/files/setup-1.6.59.bin";

  // makeClient sends every request the check makes to the scripted http, whose bodies decide what
  // each address answers.
  UpdateCheckSettings Settings() {
    UpdateCheckSettings settings;
    settings.configuredUrl = infoUrl;
    settings.builtInUrl = builtInUrl;
    settings.downloadFolder = folder;
    settings.ownVersion = "1.6.58.0";
    settings.checkWord = kTestWord;
    settings.makeClient = http.Factory();
    return settings;
  }
  // Builds a fresh machine from the current settings. A test that changes the answers for a new
  // run calls it again.
  void Make() { check = std::make_unique<UpdateCheckMachine>(Settings()); }
  // Serves information naming the given version and the installer address, and serves the
  // installer body as it stands.
  void Offer(const std::string& version = "1.6.59.0") {
    http.bodies[infoUrl] = InfoFile(version, installerUrl, installer);
    http.bodies[installerUrl] = installer;
  }
  int State() const { return check->GetStatus().state; }
  int Result() const { return check->GetStatus().result; }
  // Ticks until the check is in `state`; false when it is not after many ticks.
  bool TickUntil(int state) {
    for (int i = 0; i < 1000 && State() != state; ++i) check->Handle(kUpdateTick);
    return State() == state;
  }
  int OpenedCount(const std::string& url) const {
    return static_cast<int>(std::count(http.opened.begin(), http.opened.end(), url));
  }
  fs::path Installed() const { return folder / "setup-1.6.59.bin"; }
  std::vector<std::string> FolderFiles() const {
    std::vector<std::string> names;
    if (fs::exists(folder))
      for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
  }

  QTemporaryDir home;
  // The fixture never creates the folder; the check makes it. Tests that plant files create it
  // themselves first.
  fs::path folder = fs::path(home.path().toStdString()) / "cache" / "updates";
  // opened keeps growing until http is replaced, so counts taken after several Make calls include
  // every run.
  ScriptedHttp http;
  std::string installer = "hello installer\n";
  std::unique_ptr<UpdateCheckMachine> check;
};

TEST_F(UpdateCheckMachineTest, ANewerVersionIsDownloadedVerifiedAndPublished) {
  Offer();
  Make();
  ASSERT_TRUE(TickUntil(kUpdateDone));
  EXPECT_EQ(Result(), kUpdateNoFailure);
  EXPECT_TRUE(check->UpdateReady());
  EXPECT_EQ(check->InstallerFile(), Installed().string());
  EXPECT_EQ(check->NewVersionText(), "1.6.59.0");
  EXPECT_EQ(check->GetStatus().percent, 100);
  EXPECT_EQ(Contents(Installed()), installer);
  EXPECT_EQ(FolderFiles(), std::vector<std::string>{"setup-1.6.59.bin"});  // no part file left
  EXPECT_EQ(Mode(folder), 0700u);
  EXPECT_EQ(Mode(Installed()), 0600u);  // not executable before it is started
  // Exactly one request each, with the information before the installer.
  EXPECT_EQ(http.opened, (std::vector<std::string>{infoUrl, installerUrl}));
}

TEST_F(UpdateCheckMachineTest, NothingNewerWaitsAndAsksAgainWhenTheDelayRunsOut) {
  for (const char* version : {"1.6.58", "1.6.58.9", "1.6", "1.x.3"}) {
    Offer(version);
    Make();
    ASSERT_TRUE(TickUntil(kUpdateWaiting)) << version;
    EXPECT_EQ(Result(), kUpdateNoFailure) << version;
    EXPECT_EQ(check->CountdownTicks(), 240) << version;  // 60 s of 250 ms ticks
    EXPECT_FALSE(check->UpdateReady());
    EXPECT_TRUE(FolderFiles().empty()) << version;
  }
  // CountDown is false 239 times and true on the 240th call, which ends the wait.
  int ticks = 0;
  while (!check->CountDown()) ++ticks;
  EXPECT_EQ(ticks, 239);
  check->Handle(kUpdateRetry);
  EXPECT_EQ(State(), kUpdateConnecting);
  check->Handle(kUpdateTick);
  // Four runs opened the information once each, and the tick after the retry opens it again,
  // making five.
  EXPECT_EQ(OpenedCount(infoUrl), 5);
}

// Every state against every event, as the check's table gives them.
// A newer version with no private folder to put it in is a failure to write the installer, never
// "no new version".
TEST_F(UpdateCheckMachineTest, AnUnusableDownloadFolderEndsWithResult4) {
  const fs::path base = folder.parent_path();
  // Each setup returns false when it cannot be made for this user, and that case is skipped. The
  // chown to another user id succeeds only with privilege.
  const std::function<bool()> spoil[] = {
      [&] {  // a file in its place
        std::ofstream(folder) << "x";
        return true;
      },
      [&] {  // a link in its place, to a folder of the user's
        fs::create_directory(base / "elsewhere");
        fs::create_directory_symlink(base / "elsewhere", folder);
        return true;
      },
      [&] {  // another user's folder
        fs::create_directory(folder);
        return ::chown(folder.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) == 0;
      },
      [&] {  // a read-only home: the folder cannot be made
        fs::permissions(base, fs::perms(0500));
        return ::geteuid() != 0;  // the file permissions do not bind the superuser
      },
  };
  // Permissions go back to 0700 before remove_all, because the previous case may have left base
  // read-only.
  for (std::size_t i = 0; i < std::size(spoil); ++i) {
    fs::create_directories(base);
    fs::permissions(base, fs::perms(0700));
    fs::remove_all(base);
    fs::create_directories(base);
    if (!spoil[i]()) continue;
    Offer();
    Make();
    EXPECT_TRUE(TickUntil(kUpdateWaiting)) << i;
    EXPECT_EQ(Result(), kUpdateFileFailed) << i;
    EXPECT_EQ(check->CountdownTicks(), 240) << i;  // retried like any failure
    // The folder is rejected before the installer address is ever opened.
    EXPECT_EQ(OpenedCount(installerUrl), 0) << i;
    // Restores write access so the next case, and the temporary home's own removal, can delete
    // what is inside.
    fs::permissions(base, fs::perms(0700));
  }
}

// On the update thread, ticks that queued while a step was under way are dropped: after a slow
// connect the information is read on the next tick that comes while the thread waits, not by the
// late ones one after another.
TEST_F(UpdateCheckMachineTest, TheThreadDropsTicksThatQueuedBehindASlowStep) {
  Offer();
  std::atomic<bool> entered{false}, release{false};
  // Holds the worker inside its first open until release is set, so later events can only queue
  // behind that step.
  http.onOpen = [&] {
    entered = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  TInternetDownload thread(nullptr, Settings());
  thread.PostEvent(kUpdateRetry);  // connecting takes any event; a tick might be dropped at the start
  // Waits up to about 30 seconds for the worker to reach the open.
  for (int i = 0; i < 30000 && !entered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(entered);
  for (int i = 0; i < 4; ++i) thread.PostEvent(kUpdateTick);
  release = true;
  ASSERT_TRUE(thread.WaitIdle(plat::Ms(30000)));
  EXPECT_EQ(thread.GetStatus().state, kUpdateReadingInfo);
  EXPECT_EQ(http.opened, std::vector<std::string>{infoUrl});
  // From here one tick at a time: the information is read, then its end found.
  for (int i = 0; i < 2; ++i) {
    thread.PostEvent(kUpdateTick);
    ASSERT_TRUE(thread.WaitIdle(plat::Ms(30000)));
  }
  EXPECT_EQ(thread.GetStatus().state, kUpdateOpeningDownload);
}

TEST_F(UpdateCheckMachineTest, StateAndEventTable) {
  struct Outcome {
    int state;
    int result;
  };
  const struct {
    int state;
    Outcome after[4];  // events 1 tick, 2 retry, 3 proceed, 4 cancel
  } rows[] = {
      {kUpdateConnecting, {{1, 0}, {1, 0}, {1, 0}, {1, 0}}},
      {kUpdateReadingInfo, {{1, 0}, {1, 0}, {1, 0}, {6, 6}}},
      {kUpdateWaiting, {{2, 1}, {0, 0}, {0, 0}, {2, 1}}},
      {kUpdateOpeningDownload, {{4, 0}, {4, 0}, {4, 0}, {4, 0}}},
      {kUpdateDownloading, {{4, 0}, {4, 0}, {4, 0}, {6, 6}}},
      {kUpdateVerifyingCached, {{5, 0}, {5, 0}, {5, 0}, {6, 6}}},
      {kUpdateDone, {{6, 6}, {6, 6}, {0, 0}, {6, 6}}},
  };
  // Long enough that one tick neither downloads nor verifies all of it.
  installer = std::string(4 << 20, 'i');
  // Rebuilds from nothing each time: an empty folder, a fresh scripted http and a new machine.
  // Connecting needs nothing more. 16-byte chunks leave the information half read after one tick.
  // No bodies makes the open fail, so the check waits. A planted installer sends it to verify that
  // copy, and a cancel during the download gives done.
  const auto reach = [&](int state) {
    fs::remove_all(folder);
    http = ScriptedHttp();
    Offer();
    Make();
    switch (state) {
      case kUpdateReadingInfo:
        http.chunk = 16;
        check->Handle(kUpdateTick);
        break;
      case kUpdateWaiting:
        http.bodies.clear();
        check->Handle(kUpdateTick);
        break;
      case kUpdateOpeningDownload:
        TickUntil(kUpdateOpeningDownload);
        break;
      case kUpdateDownloading:
        TickUntil(kUpdateDownloading);
        break;
      case kUpdateVerifyingCached:
        fs::create_directories(folder);
        Write(Installed(), installer);
        TickUntil(kUpdateVerifyingCached);
        break;
      case kUpdateDone:
        TickUntil(kUpdateDownloading);
        check->Handle(kUpdateCancel);
        break;
    }
  };
  for (const auto& row : rows) {
    // Events run from kUpdateTick to kUpdateCancel, and after is indexed from zero, so after[0]
    // holds the tick's outcome.
    for (int event = kUpdateTick; event <= kUpdateCancel; ++event) {
      reach(row.state);
      ASSERT_EQ(State(), row.state);
      check->Handle(event);
      const Outcome expected = row.after[event - 1];
      EXPECT_EQ(State(), expected.state) << "state " << row.state << ", event " << event;
      EXPECT_EQ(Result(), expected.result) << "state " << row.state << ", event " << event;
      // After a cancel there is no retry countdown, and no .part file remains.
      if (expected.state == kUpdateDone && expected.result == kUpdateCancelled) {
        EXPECT_EQ(check->CountdownTicks(), 0) << "a cancel never retries";
        for (const std::string& name : FolderFiles()) EXPECT_FALSE(name.ends_with(".part")) << name;
      }
      // Confirmed is true only after a proceed, and is checked only in waiting and done.
      if (row.state == kUpdateWaiting || row.state == kUpdateDone) {
        EXPECT_EQ(check->Confirmed(), event == kUpdateProceed)
            << "state " << row.state << ", event " << event;
      }
    }
  }
}

TEST_F(UpdateCheckMachineTest, InformationUpTo31744BytesIsTakenOneMoreFails) {
  Offer();
  const std::string info = http.bodies[infoUrl];
  for (const std::size_t size : {std::size_t(31744), std::size_t(31745)}) {
    // Pads with empty lines to the exact size. This needs the offered information to be shorter
    // than 31,744 bytes.
    http.bodies[infoUrl] = info + std::string(size - info.size(), '\n');  // empty lines do not count
    Make();
    // The first tick opens the information; further ticks read it while the state stays at
    // reading, at most 100 more.
    check->Handle(kUpdateTick);
    int ticks = 0;
    while (State() == kUpdateReadingInfo && ticks++ < 100) check->Handle(kUpdateTick);
    if (size == 31744) {
      EXPECT_EQ(State(), kUpdateOpeningDownload);
    } else {
      EXPECT_EQ(State(), kUpdateWaiting);
      EXPECT_EQ(Result(), kUpdateInfoUnreadable);
    }
  }
}

TEST_F(UpdateCheckMachineTest, AnInstallerThatFailsItsCheckIsNotKept) {
  // The expected value and a lower-cased copy are computed first, together with one made with
  // another check word. Both altered values must be rejected.
  const std::string lowerCase = CheckValueOf(installer, "1.6.59.0", installerUrl);
  std::string lower;
  for (const char c : lowerCase) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string wrongWord = CheckValueOf(installer, "1.6.59.0", installerUrl, "zzzzzzz");
  for (const std::string& value : {lower, wrongWord}) {
    http.bodies[infoUrl] = InfoFile("1.6.59.0", installerUrl, installer, &value);
    http.bodies[installerUrl] = installer;
    Make();
    ASSERT_TRUE(TickUntil(kUpdateWaiting));
    EXPECT_EQ(Result(), kUpdateCheckFailed) << value;
    EXPECT_FALSE(check->UpdateReady());
    EXPECT_TRUE(FolderFiles().empty()) << value;
  }
}

TEST_F(UpdateCheckMachineTest, TheBuiltInAddressIsTriedWhenTheConfiguredOneCannotBeOpened) {
  Offer();
  // The configured address has no body, so opening it fails, and the same information is moved to
  // the built-in address.
  http.bodies[builtInUrl] = http.bodies[infoUrl];
  http.bodies.erase(infoUrl);
  Make();
  ASSERT_TRUE(TickUntil(kUpdateDone));
  EXPECT_TRUE(check->UpdateReady());
  EXPECT_EQ(http.opened, (std::vector<std::string>{infoUrl, builtInUrl, installerUrl}));

  // With no bodies left, a proceed from done starts over, and its first tick already ends waiting
  // with an open failure.
  http.bodies.clear();
  check->Handle(kUpdateProceed);
  check->Handle(kUpdateTick);
  EXPECT_EQ(State(), kUpdateWaiting);
  EXPECT_EQ(Result(), kUpdateOpenFailed);
}

TEST_F(UpdateCheckMachineTest, AVerifiedCachedInstallerEndsTheCheckWithoutOfferingItUntilTheUserAsks) {
  Offer();
  fs::create_directories(folder);
  // The planted installer matches the offer, so it verifies and the check ends done without
  // opening the installer address. It is still not offered as ready.
  Write(Installed(), installer);
  Make();
  ASSERT_TRUE(TickUntil(kUpdateDone));
  EXPECT_EQ(Result(), kUpdateNoFailure);
  EXPECT_FALSE(check->UpdateReady());
  EXPECT_EQ(OpenedCount(installerUrl), 0);

  check->Handle(kUpdateProceed);  // the update dialog's restart
  ASSERT_TRUE(TickUntil(kUpdateDone));
  EXPECT_TRUE(check->UpdateReady());
  EXPECT_EQ(OpenedCount(installerUrl), 1);
}

TEST_F(UpdateCheckMachineTest, ABadCachedInstallerIsDeletedAndTheRetryDownloadsItAnew) {
  Offer();
  fs::create_directories(folder);
  // The planted bytes fail verification: the file is deleted and the check waits with a cached
  // failure until the retry downloads it again.
  Write(Installed(), "planted");
  Make();
  ASSERT_TRUE(TickUntil(kUpdateWaiting));
  EXPECT_EQ(Result(), kUpdateCachedFailed);
  EXPECT_FALSE(fs::exists(Installed()));

  check->Handle(kUpdateRetry);
  ASSERT_TRUE(TickUntil(kUpdateDone));
  EXPECT_TRUE(check->UpdateReady());
  EXPECT_EQ(Contents(Installed()), installer);
}

TEST_F(UpdateCheckMachineTest, ALinkInPlaceOfTheCachedInstallerIsNeitherFollowedNorKept) {
  Offer();
  fs::create_directories(folder);
  const fs::path target = fs::path(home.path().toStdString()) / "elsewhere";
  Write(target, installer);
  // A link at the installer's name, pointing to a file with the right bytes, is still rejected,
  // and only the link is removed.
  fs::create_symlink(target, Installed());
  Make();
  ASSERT_TRUE(TickUntil(kUpdateWaiting));
  EXPECT_EQ(Result(), kUpdateCachedFailed);
  EXPECT_FALSE(fs::is_symlink(Installed()));
  EXPECT_EQ(Contents(target), installer);  // what it pointed to is untouched
}

TEST(UpdateProgress, PercentIsComputedIn64BitsAndNeverAbove100) {
  EXPECT_EQ(ProgressPercent(0, 0), 0);
  EXPECT_EQ(ProgressPercent(10, 0), 0);
  EXPECT_EQ(ProgressPercent(50, 100), 50);
  // 42,949,673 × 100 = 4,294,967,300, above 4,294,967,295, the largest 32-bit unsigned value.
  EXPECT_EQ(ProgressPercent(42949673, 85899346), 50);  // bytes x 100 exceeds 32 bits
  EXPECT_EQ(ProgressPercent(3000000000u, 4000000000u), 75);
  EXPECT_EQ(ProgressPercent(4000000000u, 4000000000u), 100);
  EXPECT_EQ(ProgressPercent(5000, 4000), 100);  // a size line that was too small
}

TEST_F(UpdateCheckMachineTest, OnlyAnInstallerVerifiedInThisRunAndUnchangedSinceIsStarted) {
  Offer();
  Make();
  ASSERT_TRUE(TickUntil(kUpdateDone));
  std::vector<QString> started;
  // The stub launcher records the program and reports success; it is reached only when the
  // starter's own checks pass.
  const InstallerStarter start = VerifiedInstallerStarter([&](const QString& program) {
    started.push_back(program);
    return true;
  });
  const QString path = QString::fromStdString(Installed().string());

  const fs::path stranger = folder / "stranger.bin";
  Write(stranger, installer);
  // Same bytes as the installer, but not verified in this run, so it is refused.
  EXPECT_FALSE(start(QString::fromStdString(stranger.string())));

  std::string changed = installer;
  // Flips the low bit of the fourth byte.
  changed[3] ^= 1;
  Write(Installed(), changed);
  EXPECT_FALSE(start(path));
  // A refused start leaves the owner-execute bit clear.
  EXPECT_EQ(Mode(Installed()) & 0100, 0u);

  Write(Installed(), installer);
  // With the verified bytes restored, the start succeeds and the launcher gets exactly this path.
  EXPECT_TRUE(start(path));
  EXPECT_EQ(started, std::vector<QString>{path});
  EXPECT_EQ(Mode(Installed()) & 0100, 0100u);  // executable only now
}

}  // namespace
