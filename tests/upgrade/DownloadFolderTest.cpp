/*
 * Checks the download-folder helpers on temporary folders. It tests the default location under
 * XDG_CACHE_HOME and PreparePrivateFolder, which makes or tightens a folder to mode 0700 and
 * refuses links, plain files and folders owned by another user. It also checks that a part file is
 * made new with mode 0600 and, once committed, leaves only the installer.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "upgrade/DownloadFolder.h"

namespace fs = std::filesystem;

namespace {

// lstat reports the link itself rather than its target; the mask 07777 keeps the permission and
// special bits and drops the file-type bits.
unsigned Mode(const fs::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

TEST(DownloadFolder, LivesUnderTheUsersCacheFolder) {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // Asserting first keeps the comparison below from building a path out of a null pointer.
  ASSERT_NE(cache, nullptr);  // the test home's, never the user's own
  EXPECT_EQ(DefaultDownloadFolder(), fs::path(cache) / "mervane" / "updates");
}

TEST(DownloadFolder, IsMadePrivateAndRefusedWhenItIsNotAFolderOfTheUsers) {
  QTemporaryDir home;
  const fs::path base = home.path().toStdString();

  const fs::path made = base / "cache" / "updates";
  // Neither cache nor updates exists yet, so preparation has to make both levels.
  ASSERT_TRUE(PreparePrivateFolder(made));
  EXPECT_EQ(Mode(made), 0700u);
  EXPECT_TRUE(PreparePrivateFolder(made));  // the same folder from run to run

  const fs::path open = base / "open";
  fs::create_directory(open);
  // An existing folder that is too open is narrowed to 0700 rather than refused.
  fs::permissions(open, fs::perms(0755));
  EXPECT_TRUE(PreparePrivateFolder(open));
  EXPECT_EQ(Mode(open), 0700u);

  const fs::path elsewhere = base / "elsewhere";
  fs::create_directory(elsewhere);
  const fs::path link = base / "link";
  fs::create_directory_symlink(elsewhere, link);
  // The link points at a real folder of the user's own, yet it is still refused.
  EXPECT_FALSE(PreparePrivateFolder(link));

  const fs::path file = base / "file";
  std::ofstream(file) << "x";
  EXPECT_FALSE(PreparePrivateFolder(file));
}

TEST(DownloadFolder, AFolderOfAnotherUserIsRefused) {
  QTemporaryDir home;
  const fs::path folder = fs::path(home.path().toStdString()) / "updates";
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms(0700));
  // Another user's id; chown succeeds only with the privilege to give files away, so otherwise the
  // test is skipped.
  if (::chown(folder.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) != 0)
    GTEST_SKIP() << "giving a folder away needs the right to";
  EXPECT_FALSE(PreparePrivateFolder(folder));
}

TEST(DownloadFolder, APartFileIsMadeAfreshAndNeverThroughALink) {
  QTemporaryDir home;
  const fs::path base = home.path().toStdString();
  const fs::path victim = base / "victim";
  std::ofstream(victim) << "keep";
  const fs::path installer = base / "setup.bin";
  // A link planted where the part file will go; CreatePartFile must not open victim through it.
  fs::create_symlink(victim, PartFileOf(installer));

  const int part = CreatePartFile(installer);
  ASSERT_GE(part, 0);
  EXPECT_EQ(Mode(PartFileOf(installer)), 0600u);
  ASSERT_TRUE(WriteAll(part, "new", 3));
  ASSERT_TRUE(CommitPartFile(part, installer));
  // The part file is gone, victim still reads keep, and the installer holds the 3 written bytes.
  EXPECT_FALSE(fs::exists(PartFileOf(installer)));
  std::ifstream in(victim);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");
  EXPECT_EQ(fs::file_size(installer), 3u);
}

}  // namespace
