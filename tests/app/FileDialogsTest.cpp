// The rules for the paths chosen in the program's file dialogs, apart from the dialogs (the File menu
// tests drive them).
#include <gtest/gtest.h>

#include <filesystem>

#include "app/FileDialogs.h"
#include "support/TempFolder.h"

TEST(FileDialogs, AChosenPathIsTheBytesOfWhatTheProgramGaveTheDialogAsFarAsItReadsTheSame) {
  // A folder and a name in Latin-1, not valid UTF-8: the dialog shows replacement characters.
  const std::string folder = "/home/u/caf\xE9";
  const std::string proposal = folder + "/old\xFF.qzp";
  const std::vector<std::string> given = {folder, proposal};
  const auto shown = [](const std::string& bytes) { return ReadableText(bytes); };
  const struct {
    QString chosen;
    std::string bytes;
  } cases[] = {
      {shown(proposal), proposal},
      {shown(folder) + "/new.qzp", folder + "/new.qzp"},
      {shown(folder) + "/sub/" + shown("old\xFF.qzp"), folder + "/sub/old\xC3\xBF.qzp"},
      {"/home/u/other/x.qzp", "/home/u/other/x.qzp"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChosenPathBytes(c.chosen, given), c.bytes) << c.chosen.toStdString();

  // A folder whose UTF-8 name reads the same is another folder, which the dialog can show.
  TempFolder temp;
  const std::string latin1 = temp.Path() + "/caf\xE9", utf8 = temp.Path() + "/caf\xC3\xA9";
  std::filesystem::create_directory(utf8);
  EXPECT_EQ(ChosenPathBytes(ReadableText(utf8 + "/x.qzp"), {latin1}), utf8 + "/x.qzp");
  EXPECT_EQ(ChosenPathBytes(ReadableText(latin1 + "/y.qzp"), {latin1 + "/y.qzp"}), utf8 + "/y.qzp");
  std::filesystem::remove(utf8);
  EXPECT_EQ(ChosenPathBytes(ReadableText(utf8 + "/x.qzp"), {latin1}), latin1 + "/x.qzp");
}

TEST(FileDialogs, ANameThatIsNotUtf8ReadsAsItsLatin1Letters) {
  const struct {
    std::string bytes;
    QString shown;
  } cases[] = {
      {"caf\xE9.qzp", QString::fromUtf8("caf\xC3\xA9.qzp")},
      {"caf\xC3\xA9 \xE9t\xE9",
       QString::fromUtf8("caf\xC3\xA9 \xC3\xA9t\xC3\xA9")},                   // UTF-8 and Latin-1 mixed
      {"a\x81\x9F.qzp", QString::fromUtf8("a\xEF\xBF\xBD\xEF\xBF\xBD.qzp")},  // no letters
      {"\xE2\x82", QString::fromUtf8("\xC3\xA2\xEF\xBF\xBD")},                // a cut sequence
  };
  for (const auto& c : cases) EXPECT_EQ(ReadableText(c.bytes), c.shown) << c.bytes;
}
