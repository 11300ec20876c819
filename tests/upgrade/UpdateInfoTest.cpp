/*
 * Tests the update-information rules the upgrader relies on. It compares offered version text
 * against the running version, parses the five-line information file into an UpdateInfo, and
 * derives a local installer file name from its https address. It also checks the check value, a
 * 32-character uppercase hex digest. A fuzz test feeds damaged and random text to the parser and
 * holds every accepted result to the same file-name and version rules that the exact cases set.
 */
#include <gtest/gtest.h>

#include <random>

#include "support/UpdateTestSupport.h"
#include "upgrade/CheckValue.h"
#include "upgrade/UpdateInfo.h"

namespace {

TEST(UpdateVersion, OnlyAStrictlyNewerMajorMinorOrReleaseCounts) {
  const struct {
    const char* offered;
    bool newer;
  } cases[] = {
      {"1.6.59", true},   {"1.7.0", true},    {"2,0,0,0", true},          {"01.006.059", true},
      {"1.6.59.0", true}, {"1.6.58", false},  {"1.6.58.9", false},        {"1.6", false},
      {"1.5.99", false},  {"0.9.100", false}, {"1.x.3", false},           {"", false},
      {"1..59", false},   {"1.6.59 ", false}, {"99999999999.0.0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsNewerVersion(c.offered, "1.6.58.0"), c.newer) << c.offered;
}

TEST(UpdateVersion, MissingFieldsCountAsZeroAndBadFieldsMakeTheLineInvalid) {
  EXPECT_EQ(ParseVersion("1.6"), (VersionNumbers{1, 6, 0}));
  EXPECT_EQ(ParseVersion("7"), (VersionNumbers{7, 0, 0}));
  EXPECT_EQ(ParseVersion("2,0,0,x"), (VersionNumbers{2, 0, 0}));  // only three are read
  EXPECT_FALSE(ParseVersion("1.x.3"));
  EXPECT_FALSE(ParseVersion("1.-6.3"));
  // 4294967296 is 2^32, and a field that large makes the whole text invalid.
  EXPECT_FALSE(ParseVersion("4294967296.0.0"));
}

TEST(UpdateInfoFile, ReadsFiveLinesWhateverTheLineEnds) {
  // The tag line may carry extra text and blank lines are skipped. A line may end in \r\n, \n or
  // \n\r, and the last line needs no end at all.
  const std::string text =
      "MERVANE_UPGRADE_INFO "
      "extra\r\n\r\n\n1.6.59.0\n\rhttps://127.0.0.1:8443/files/setup-1.6.59.bin\r\n10\r\n"
      "2EFCFAA39635D6438B7024A262DBC107";
  const std::optional<UpdateInfo> info = ParseUpdateInfo(text);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->versionText, "1.6.59.0");
  EXPECT_EQ(info->installerUrl, "https://127.0.0.1:8443/files/setup-1.6.59.bin");
  // The size line is hexadecimal: 10 reads as 16.
  EXPECT_EQ(info->installerSize, 16u);
  EXPECT_EQ(info->checkValue, "2EFCFAA39635D6438B7024A262DBC107");
  // installerName is the last path segment of the address.
  EXPECT_EQ(info->installerName, "setup-1.6.59.bin");
}

TEST(UpdateInfoFile, RefusesWhatIsNotAnInformationFile) {
  const std::string good = "MERVANE_UPGRADE_INFO\r\n1.6.59\r\nhttps://h/a.bin\r\n10\r\nX\r\n";
  EXPECT_TRUE(ParseUpdateInfo(good));
  // Each of these is refused: empty text, a wrong tag line, a missing fifth line, and the three
  // marked bad fields.
  const char* bad[] = {
      "",
      "OTHER_INFO\r\n1.6.59\r\nhttps://h/a.bin\r\n10\r\nX\r\n",
      "MERVANE_UPGRADE_INFO\r\n1.6.59\r\nhttps://h/a.bin\r\n10\r\n",         // no check value
      "MERVANE_UPGRADE_INFO\r\n1.6.59\r\nhttps://h/a.bin\r\nsize\r\nX\r\n",  // size not hexadecimal
      "MERVANE_UPGRADE_INFO\r\n1.6.59\r\nhttp://h/a.bin\r\n10\r\nX\r\n",     // not https
      "MERVANE_UPGRADE_INFO\r\n1.6.59\r\nhttps://a.bin\r\n10\r\nX\r\n",      // a host, no file
  };
  for (const char* text : bad) EXPECT_FALSE(ParseUpdateInfo(text)) << text;
}

TEST(UpdateInfoFile, TheLocalNameIsAPlainFileNameOrNothing) {
  const struct {
    const char* url;
    const char* name;  // nullptr: refused
  } cases[] = {
      {"https://h/files/setup-1.6.59.bin", "setup-1.6.59.bin"},
      {"https://h/other/path/setup-1.6.59.bin", "setup-1.6.59.bin"},  // same name, other path
      {"https://h/files/Setup_2.run", "Setup_2.run"},
      {"https://h/files/..", nullptr},
      {"https://h/files/.", nullptr},
      {"https://h/files/%2e%2e", nullptr},
      {"https://h/files/", nullptr},
      {"https://h/files/a\\b", nullptr},
      {"https://h/files/x?y=z", nullptr},
      {"https://h/files/.hidden", nullptr},
      {"https://h/files/a b", nullptr},
      {"https://h/files/a\tb", nullptr},
  };
  for (const auto& c : cases) {
    // Only the part after the last slash is kept, so the path before it does not matter. A name
    // that is empty, starts with a dot, or holds a percent sign, backslash, question mark, space
    // or tab gives no name at all.
    const std::optional<std::string> name = InstallerFileName(c.url);
    if (c.name)
      EXPECT_EQ(name, std::string(c.name)) << c.url;
    else
      EXPECT_FALSE(name) << c.url;
  }
  // The name may be at most 128 characters long.
  EXPECT_TRUE(InstallerFileName("https://h/" + std::string(128, 'a')));
  EXPECT_FALSE(InstallerFileName("https://h/" + std::string(129, 'a')));
}

// Random damage to a good file, and random bytes: the parser never fails abruptly, and whatever it
// takes names a safe file.
TEST(UpdateInfoFile, SurvivesDamagedInput) {
  const std::string good = InfoFile("1.6.59.0", "https://127.0.0.1/files/setup.bin", "hello installer\n");
  // A fixed seed replays the same inputs on each run, so a failure can be repeated.
  std::mt19937 random(20261213);
  static constexpr char kAlphabet[] = "\r\n./,%?\\:0123456789ABCDEFabcdefxhtps\0\xff ";
  // Subtracting one from sizeof drops only the terminating null, so the NUL written inside the
  // literal stays in the alphabet along with byte 0xff.
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  for (int round = 0; round < 20000; ++round) {
    std::string text = good;
    // Each round makes one to eight edits, each a replacement, a deletion of one to four
    // characters, or an insertion.
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = random() % text.size();
      switch (random() % 3) {
        case 0:
          text[at] = alphabet[random() % alphabet.size()];
          break;
        case 1:
          text.erase(at, 1 + random() % 4);
          break;
        default:
          text.insert(at, 1, alphabet[random() % alphabet.size()]);
      }
    }
    // Every fourth round throws the edited text away and uses up to 63 random bytes instead.
    if (round % 4 == 0) {
      text.resize(random() % 64);
      for (char& c : text) c = static_cast<char>(random());
    }
    const std::optional<UpdateInfo> info = ParseUpdateInfo(text);
    if (!info) continue;
    // An accepted file must name the same file that the address alone yields, and never a name
    // with a slash in it.
    EXPECT_EQ(InstallerFileName(info->installerUrl), info->installerName);
    EXPECT_EQ(info->installerName.find('/'), std::string::npos);
    // The result is ignored; the call only has to return on any version text the parser accepted.
    IsNewerVersion(info->versionText, "1.6.58.0");
  }
}

TEST(InstallerCheckValue, Md5IsRfc1321) {
  const struct {
    const char* text;
    const char* digest;
  } vectors[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  // One Md5 is reused for all vectors, so FinishHex must leave it ready for a new message; digests
  // come out as uppercase hex.
  Md5 md5;
  for (const auto& v : vectors) {
    md5.Add(v.text);
    EXPECT_EQ(md5.FinishHex(), v.digest) << v.text;  // each starts afresh
  }
}

TEST(InstallerCheckValue, CoversInstallerVersionAddressWordAndStop) {
  // The digest covers the installer bytes, the version text, the address and the word, and it
  // equals the check value in the file parsed above.
  EXPECT_EQ(CheckValueOf("hello installer\n", "1.6.59.0", "https://127.0.0.1:8443/files/setup-1.6.59.bin",
                         "abcdefg"),
            "2EFCFAA39635D6438B7024A262DBC107");
  const std::string right = "2EFCFAA39635D6438B7024A262DBC107";
  EXPECT_TRUE(CheckValueMatches(right, right));
  EXPECT_TRUE(CheckValueMatches(right, right + " trailing text"));  // only 32 characters count
  // Case matters: the lowercase form of the same digest is refused, and so is a digest one
  // character too short.
  EXPECT_FALSE(CheckValueMatches(right, "2efcfaa39635d6438b7024a262dbc107"));
  EXPECT_FALSE(CheckValueMatches(right, right.substr(0, 31)));
}

}  // namespace
