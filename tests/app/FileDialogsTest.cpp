// The rules for the paths chosen in the program's file dialogs, apart from the dialogs (the File menu
// tests drive them).
#include <gtest/gtest.h>

#include "app/FileDialogs.h"

TEST(FileDialogs, AChosenPathIsTheBytesOfWhatTheProgramGaveTheDialogAsFarAsItReadsTheSame) {
  // A folder and a name in Latin-1, not valid UTF-8: the dialog shows replacement characters.
  const std::string folder = "/home/u/caf\xE9";
  const std::string proposal = folder + "/old\xFF.qzp";
  const std::vector<std::string> given = {folder, proposal};
  const auto shown = [](const std::string& bytes) { return QString::fromStdString(bytes); };
  const struct {
    QString chosen;
    std::string bytes;
  } cases[] = {
      {shown(proposal), proposal},
      {shown(folder) + "/new.qzp", folder + "/new.qzp"},
      {shown(folder) + "/sub/" + shown("old\xFF.qzp"), folder + "/sub/old\xEF\xBF\xBD.qzp"},
      {"/home/u/other/x.qzp", "/home/u/other/x.qzp"},
      {QString::fromUtf8("/home/u/caf\xC3\xA9/x.qzp"), "/home/u/caf\xC3\xA9/x.qzp"},  // another folder
  };
  for (const auto& c : cases) EXPECT_EQ(ChosenPathBytes(c.chosen, given), c.bytes) << c.chosen.toStdString();
}
