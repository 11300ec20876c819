/*
 * Tests FileCommands' open, reference open, save, save-as, closing question and command-line open
 * against a FakeMainWindow that plays back scripted dialog paths and message answers and records
 * every dialog and message it shows. Each test starts from a fixture holding a loadable file, an
 * unloadable one, an EcuSession bound to the fake window, options kept in a memory settings store
 * with "/start" as the starting folder, and the FileCommands under test built over both. Scripted
 * answers are used in the order the questions come, so each test lines them up with the exact
 * sequence of questions it expects. Checks cover the session's current path, unsaved flag and
 * working words, the file-name panel, the remembered folder, the bytes on disk and the exact text
 * of each refusal.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "TextFileTestSupport.h"
#include "session/ConfigSend.h"
#include "session/ConfigurationFile.h"
#include "session/FileCommands.h"
#include "support/AnotherUser.h"
#include "support/FakeMainWindow.h"
#include "support/FileSizeLimit.h"

using texttest::ReadBytes;
using texttest::WriteBytes;

namespace {

class FileCommandsTest : public ::testing::Test {
 protected:
  // The good file holds kCnf2Words words, each 7, so loading it sets WorkingCnf2()[0] to 7; the
  // bad one holds only two words and is refused as "not a configuration file".
  FileCommandsTest() {
    std::string words;
    for (int i = 0; i < int(kCnf2Words); ++i) words += " 7";
    WriteBytes(good, "{ STANDARTCONF2" + words + " }\n");
    WriteBytes(bad, "{ STANDARTCONF2 1 2 }\n");
  }

  // A change after which closing asks to save.
  void Change() {
    // Word 1 of the second block becomes 99; later checks look for it as "\t99\t; CNF2_ITEM_01" in
    // a saved file or as WorkingCnf2()[1] after a reload.
    session.WriteWord(ConfigBlock::Cnf2, 1, 99);
    // The word is paired with MarkConfigChanged so that ConfigUnsaved() reads true afterwards and
    // CloseQuery has something to ask about.
    MarkConfigChanged(session);
  }

  // Calls back() on the message list, so it may only be used after at least one message was shown.
  const ShownMessage& LastMessage() const { return mainWindow.messages.back(); }

  // Members are built in declaration order: folder must come before good and bad, which take their
  // paths from it, and mainWindow, session, store and options before the members constructed from
  // them.
  TempFolder folder;
  const std::string good = folder.File("good.qzp");
  const std::string bad = folder.File("bad.qzp");
  FakeMainWindow mainWindow;
  EcuSession session{mainWindow};
  plat::MemorySettingsStore store;
  // "/start" reappears as the open dialog's starting folder and, with "/Reference" added, as the
  // reference dialog's.
  TOpcionesAvanzadas options{store, "/start"};
  FileCommands files{session, options};
};

}  // namespace

TEST_F(FileCommandsTest, OpenLoadsTheChosenFileAsTheCurrentOne) {
  mainWindow.scriptedOpenPaths = {good};
  files.Open();
  ASSERT_EQ(mainWindow.openDialogs.size(), 1u);
  EXPECT_EQ(mainWindow.openDialogs[0].title, "Open Dolvex Settings File");
  EXPECT_EQ(mainWindow.openDialogs[0].initialFolder, "/start");
  EXPECT_EQ(mainWindow.openDialogs[0].filter, "Dolvex Configuration Files (*.qzp) |*.qzp");
  EXPECT_EQ(session.WorkingCnf2()[0], 7);
  EXPECT_EQ(session.CurrentFilePath(), good);
  EXPECT_EQ(mainWindow.panel(StatusPanel::SPNombreArchivo), "good.qzp");
  // A successful open remembers the opened file's folder, with a trailing slash, as the new entry
  // path.
  EXPECT_EQ(options.PathEntrada(), folder.Path() + "/");
  EXPECT_TRUE(mainWindow.messages.empty());

  // A file that does not load: a message; the current file, its panel and the configuration stay.
  Change();
  mainWindow.scriptedOpenPaths = {bad};
  files.Open();
  ASSERT_EQ(mainWindow.messages.size(), 1u);
  EXPECT_EQ(LastMessage().text, "Can not open selected file!! (not a configuration file)");
  EXPECT_EQ(LastMessage().title, mainWindow.windowTitle);
  EXPECT_EQ(session.CurrentFilePath(), good);
  EXPECT_EQ(mainWindow.panel(StatusPanel::SPNombreArchivo), "good.qzp");
  // The failed open also left the edit of word 1 and the unsaved flag in place.
  EXPECT_EQ(session.WorkingCnf2()[1], 99);
  EXPECT_TRUE(session.ConfigUnsaved());

  // Cancelling the dialog changes nothing.
  files.Open();
  EXPECT_EQ(session.CurrentFilePath(), good);
  EXPECT_EQ(mainWindow.messages.size(), 1u);
}

TEST_F(FileCommandsTest, AReferenceConfigurationNeverBecomesTheCurrentFile) {
  // SetPathEntrada answers 0 here; the reference dialog below still opens under
  // "/start/Reference", and the reference does not change the entry path.
  ASSERT_EQ(options.SetPathEntrada("/confs/"), 0);
  mainWindow.scriptedOpenPaths = {good};
  files.OpenReference();
  EXPECT_EQ(mainWindow.openDialogs[0].title, "Open Reference Dolvex Configuration File");
  EXPECT_EQ(mainWindow.openDialogs[0].initialFolder, "/start/Reference");
  EXPECT_EQ(session.WorkingCnf2()[0], 7);
  EXPECT_EQ(mainWindow.panel(StatusPanel::SPNombreArchivo), "Ref-good.qzp");
  EXPECT_EQ(session.CurrentFilePath(), "");
  EXPECT_EQ(options.PathEntrada(), "/confs/");
  // Loading a reference leaves nothing marked unsaved, yet Save still asks for a name because no
  // current file is set.
  EXPECT_FALSE(session.ConfigUnsaved());

  // Save has no current file: it asks, proposing the reference name...
  files.Save();
  ASSERT_EQ(mainWindow.saveDialogs.size(), 1u);
  EXPECT_EQ(mainWindow.saveDialogs[0].proposedName, "Ref-good.qzp");
  EXPECT_EQ(mainWindow.saveDialogs[0].initialFolder, "/confs/");
  EXPECT_EQ(mainWindow.saveDialogs[0].filter, "Dolvex Configuration File (*.qzp) |*.qzp");
  // ...until the first change clears the name.
  Change();
  files.Save();
  // The change cleared the reference name from the panel, so the second save dialog proposes an
  // empty name.
  EXPECT_EQ(mainWindow.saveDialogs[1].proposedName, "");

  // A reference that does not load leaves the current file as it was.
  session.SetCurrentFilePath(good);
  mainWindow.scriptedOpenPaths = {bad};
  files.OpenReference();
  EXPECT_EQ(LastMessage().text, "Can not open selected file!! (not a configuration file)");
  EXPECT_EQ(session.CurrentFilePath(), good);
}

TEST_F(FileCommandsTest, SaveAsAsksBeforeReplacingAFile) {
  Change();
  const std::string existing = folder.File("existing.qzp");
  WriteBytes(existing, "keep me");

  mainWindow.scriptedSavePaths = {existing};
  // No to the replace question leaves the existing bytes and sets no current file.
  mainWindow.scriptedAnswers = {MrNo};
  files.SaveAs();
  EXPECT_EQ(LastMessage().text, "Selected file already exist, replace?");
  EXPECT_EQ(LastMessage().buttons, MbYes | MbNo);
  EXPECT_EQ(ReadBytes(existing), "keep me");
  EXPECT_EQ(session.CurrentFilePath(), "");
  EXPECT_EQ(options.PathEntrada(), folder.Path() + "/");  // the folder is kept all the same
  EXPECT_TRUE(session.ConfigUnsaved());

  mainWindow.scriptedSavePaths = {existing};
  mainWindow.scriptedAnswers = {MrYes};
  files.SaveAs();
  EXPECT_NE(ReadBytes(existing), "keep me");
  EXPECT_EQ(session.CurrentFilePath(), existing);
  EXPECT_EQ(mainWindow.panel(StatusPanel::SPNombreArchivo), "existing.qzp");
  EXPECT_FALSE(session.ConfigUnsaved());

  // Save now writes the current file without asking; a failing save says so and stays unsaved.
  Change();
  // Counting the messages first shows that Save with a current file writes without a dialog or
  // question.
  const std::size_t questions = mainWindow.messages.size();
  files.Save();
  EXPECT_EQ(mainWindow.messages.size(), questions);
  EXPECT_FALSE(session.ConfigUnsaved());
  Change();
  // A path inside a folder that does not exist makes the write fail.
  session.SetCurrentFilePath(folder.File("gone/car.qzp"));
  files.Save();
  EXPECT_EQ(LastMessage().text, "Can not save selected file !! (no such file or folder)");
  EXPECT_TRUE(session.ConfigUnsaved());
}

TEST_F(FileCommandsTest, SavingOverAWriteProtectedFileIsRefused) {
  const std::string locked = folder.File("locked.qzp");
  WriteBytes(locked, "keep me");
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);

  Change();
  session.SetCurrentFilePath(locked);
  files.Save();
  EXPECT_EQ(LastMessage().text, "Can not save selected file !! (permission denied)");
  EXPECT_EQ(ReadBytes(locked), "keep me");
  EXPECT_TRUE(session.ConfigUnsaved());

  // Replacing it through "save as" is refused the same way, after the user agreed to replace it.
  mainWindow.scriptedSavePaths = {locked};
  mainWindow.scriptedAnswers = {MrYes};
  files.SaveAs();
  EXPECT_EQ(LastMessage().text, "Can not save selected file !! (permission denied)");
  EXPECT_EQ(ReadBytes(locked), "keep me");
  EXPECT_TRUE(session.ConfigUnsaved());
  // The permission bits are unchanged afterwards, so a refused save leaves the file as it was.
  EXPECT_EQ(std::filesystem::status(locked).permissions(), std::filesystem::perms(0444));
}

TEST_F(FileCommandsTest, SaveAsOntoAPipeIsRefusedEvenAfterTheUserAgreedToReplaceIt) {
  const std::string pipe = folder.File("pipe.qzp");
  // Because the pipe exists, the replace question comes first; the refusal follows, and the pipe
  // is still a pipe afterwards.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  Change();
  mainWindow.scriptedSavePaths = {pipe};
  mainWindow.scriptedAnswers = {MrYes};
  files.SaveAs();
  ASSERT_EQ(mainWindow.messages.size(), 2u);
  EXPECT_EQ(mainWindow.messages[0].text, "Selected file already exist, replace?");
  EXPECT_EQ(LastMessage().text, "Can not save selected file !! (not a regular file)");
  EXPECT_EQ(std::filesystem::status(pipe).type(), std::filesystem::file_type::fifo);
  EXPECT_TRUE(session.ConfigUnsaved());
}

TEST_F(FileCommandsTest, SaveAsOntoALinkThatCannotBeFollowedAsksAndThenSaysItCannotSave) {
  // A loop of links: something is there, though no file can be seen through it.
  const std::string a = folder.File("a.qzp"), b = folder.File("b.qzp");
  // The two links point at each other, so a.qzp exists as an entry but cannot be resolved to a
  // file.
  std::filesystem::create_symlink(b, a);
  std::filesystem::create_symlink(a, b);
  Change();
  mainWindow.scriptedSavePaths = {a};
  mainWindow.scriptedAnswers = {MrYes};
  files.SaveAs();
  ASSERT_EQ(mainWindow.messages.size(), 2u);
  EXPECT_EQ(mainWindow.messages[0].text, "Selected file already exist, replace?");
  EXPECT_EQ(LastMessage().text, "Can not save selected file !! (the link cannot be followed)");
  EXPECT_TRUE(std::filesystem::is_symlink(a));
  EXPECT_TRUE(session.ConfigUnsaved());
}

TEST_F(FileCommandsTest, ACurrentPathOfOneCharacterCountsAsNone) {
  // A path of a single character is handled as no current file, so Save opens a dialog proposing
  // an empty name.
  session.SetCurrentFilePath("x");
  files.Save();
  ASSERT_EQ(mainWindow.saveDialogs.size(), 1u);
  EXPECT_EQ(mainWindow.saveDialogs[0].proposedName, "");
}

TEST_F(FileCommandsTest, ClosingWithUnsavedChanges) {
  // With nothing unsaved, closing is allowed and nothing is asked.
  EXPECT_TRUE(files.CloseQuery());  // nothing to save: no question
  EXPECT_TRUE(mainWindow.messages.empty());

  Change();
  session.SetCurrentFilePath(good);
  mainWindow.scriptedAnswers = {MrCancel};
  EXPECT_FALSE(files.CloseQuery());
  EXPECT_EQ(LastMessage().text, "Settings changes not saved, Save?");
  EXPECT_EQ(LastMessage().buttons, MbYes | MbNo | MbCancel);

  mainWindow.scriptedAnswers = {MrNo};
  EXPECT_TRUE(files.CloseQuery());

  mainWindow.scriptedAnswers = {MrYes};  // and the save dialog is cancelled
  // Yes leads to a save dialog that proposes the full current path; no scripted path is left for
  // it, so it counts as cancelled and closing is refused.
  EXPECT_FALSE(files.CloseQuery());
  EXPECT_EQ(mainWindow.saveDialogs.back().proposedName, good);

  mainWindow.scriptedAnswers = {MrYes};
  mainWindow.scriptedSavePaths = {folder.File("gone/car.qzp")};
  EXPECT_FALSE(files.CloseQuery());  // the save failed: closing would lose the changes
  EXPECT_EQ(LastMessage().text, "Can not save selected file !! (no such file or folder)");
  EXPECT_TRUE(session.ConfigUnsaved());

  const std::string goodBytes = ReadBytes(good);
  // Yes answers the close question and No answers the replace question for the existing good file,
  // so nothing is written and closing is refused.
  mainWindow.scriptedAnswers = {MrYes, MrNo};
  mainWindow.scriptedSavePaths = {good};
  EXPECT_FALSE(files.CloseQuery());
  EXPECT_EQ(LastMessage().text, "Selected file already exist, replace?");
  EXPECT_EQ(ReadBytes(good), goodBytes);

  const std::string fresh = folder.File("sub/fresh.qzp");
  // The subfolder must exist for the save to succeed; afterwards the remembered folder is that
  // subfolder with a trailing slash.
  std::filesystem::create_directory(folder.File("sub"));
  mainWindow.scriptedAnswers = {MrYes};
  mainWindow.scriptedSavePaths = {fresh};
  EXPECT_TRUE(files.CloseQuery());
  EXPECT_FALSE(session.ConfigUnsaved());
  EXPECT_EQ(session.CurrentFilePath(), fresh);
  EXPECT_EQ(options.PathEntrada(), folder.File("sub/"));
  FakeMainWindow otherWindow;
  EcuSession reloaded(otherWindow);
  // Reloading through a separate session confirms the bytes on disk carry the change, not just the
  // session's state.
  ASSERT_EQ(LoadConfigurationFile(reloaded, fresh), kFileOk);
  EXPECT_EQ(reloaded.WorkingCnf2()[1], 99);
}

TEST_F(FileCommandsTest, TheCommandLineFileOpensWithoutADialog) {
  // The surrounding quotes are removed before opening; opening from the command line leaves the
  // remembered folder at "/start".
  files.OpenCommandLineFile("\"" + good + "\"");
  EXPECT_EQ(session.CurrentFilePath(), good);
  EXPECT_EQ(mainWindow.panel(StatusPanel::SPNombreArchivo), "good.qzp");
  EXPECT_TRUE(mainWindow.openDialogs.empty());
  EXPECT_EQ(options.PathEntrada(), "/start");

  files.OpenCommandLineFile(bad);
  // Only on the command-line path does the message name the file, placing the path between the
  // text and the reason.
  EXPECT_EQ(LastMessage().text, "Can not open selected file!! " + bad + " (not a configuration file)");
  EXPECT_EQ(session.CurrentFilePath(), good);
}

TEST_F(FileCommandsTest, EveryRefusalKeepsItsTextAndSaysWhy) {
  Change();
  const std::string folderChosen = folder.File("a folder.qzp");
  std::filesystem::create_directory(folderChosen);
  const std::string huge = folder.File("huge.qzp");
  // The file exceeds kMaxConfigurationFileBytes by the length of good's content, so the size check
  // refuses it before parsing.
  WriteBytes(huge, ReadBytes(good) + std::string(kMaxConfigurationFileBytes, ' '));
  const std::string readme = folder.File("README.qzp");
  WriteBytes(readme, "Mervane\n=======\n\nHow to build and run it.\n");
  const struct {
    std::string chosen;
    std::string told;
  } opens[] = {
      {folder.File("missing.qzp"), "Can not open selected file!! (no such file or folder)"},
      {folderChosen, "Can not open selected file!! (it is a folder)"},
      {huge, "Can not open selected file!! (larger than 4 MiB)"},
      {readme, "Can not open selected file!! (not a configuration file)"},
  };
  for (const auto& open : opens) {
    mainWindow.scriptedOpenPaths = {open.chosen};
    files.Open();
    EXPECT_EQ(LastMessage().text, open.told);
  }

  // As on a full disk: the file may not grow to what it must hold.
  session.SetCurrentFilePath(good);
  {
    // The limit lives only inside this block, so later writes in the test are not held to 10
    // bytes; set() must succeed or the test stops.
    const FileSizeLimit limit(10);
    ASSERT_TRUE(limit.set());
    files.Save();
  }
  EXPECT_EQ(LastMessage().text, "Can not save selected file !! (file too large)");
  EXPECT_TRUE(session.ConfigUnsaved());

  // A file the user may not read, and a folder the user may not write into.
  const std::string secret = folder.Write("secret.qzp", ReadBytes(good));
  // With the file at 0600 and the folder at 0755, a different user can neither read the file nor
  // create a new one in the folder.
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
  // AsAnotherUser returns the lambda's string; it is empty only when both the open and the save-as
  // reported permission denied.
  const std::string asUser = AsAnotherUser([&] {
    std::string found;
    mainWindow.scriptedOpenPaths = {secret};
    files.Open();
    if (LastMessage().text != "Can not open selected file!! (permission denied)")
      found += "open told: " + LastMessage().text + "\n";
    mainWindow.scriptedSavePaths = {folder.File("new.qzp")};
    files.SaveAs();
    if (LastMessage().text != "Can not save selected file !! (permission denied)")
      found += "save told: " + LastMessage().text + "\n";
    return found;
  });
  EXPECT_EQ(asUser, "");
}

TEST_F(FileCommandsTest, SaveAsksBeforeWritingOverAFileThatChangedOnDiskSinceItWasOpened) {
  mainWindow.scriptedOpenPaths = {good};
  files.Open();
  ASSERT_EQ(session.CurrentFilePath(), good);
  const std::string theirs = ReadBytes(good);
  std::string sameSize = theirs;
  // Replacing the first '7' with '8' changes the content while keeping the size.
  sameSize[sameSize.find('7')] = '8';
  const auto modified = std::filesystem::last_write_time(good);
  // A colleague's save: other content and size; the same size with the time put back.
  const struct {
    const char* what;
    std::function<void()> change;
    std::string left;
  } cases[] = {
      {"another size", [&] { WriteBytes(good, theirs + "; theirs\n"); }, theirs + "; theirs\n"},
      {"the same size and time",
       [&] {
         WriteBytes(good, sameSize);
         // Putting the old time back leaves only the content different; the question is still
         // expected, so size and time alone do not decide whether the file changed.
         std::filesystem::last_write_time(good, modified);
       },
       sameSize},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case first puts back the original bytes and time and reopens, so both cases start from
    // the same recorded state of the file.
    WriteBytes(good, theirs);
    std::filesystem::last_write_time(good, modified);
    mainWindow.scriptedOpenPaths = {good};
    files.Open();
    Change();
    c.change();
    const std::size_t before = mainWindow.messages.size();
    // No leaves the colleague's version on disk and the edits still unsaved.
    mainWindow.scriptedAnswers = {MrNo};
    files.Save();
    ASSERT_EQ(mainWindow.messages.size(), before + 1);
    EXPECT_EQ(LastMessage().text,
              "The file was changed on disk since it was opened or saved here. Write over it?");
    EXPECT_EQ(LastMessage().buttons, MbYes | MbNo);
    EXPECT_EQ(ReadBytes(good), c.left);
    EXPECT_TRUE(session.ConfigUnsaved());

    mainWindow.scriptedAnswers = {MrYes};
    files.Save();
    EXPECT_FALSE(session.ConfigUnsaved());
    EXPECT_NE(ReadBytes(good).find("\t99\t; CNF2_ITEM_01"), std::string::npos);
    // Saved here: the next save asks nothing.
    Change();
    const std::size_t asked = mainWindow.messages.size();
    files.Save();
    // After writing over the file, what is on disk is what was saved here, so the next Save asks
    // nothing.
    EXPECT_EQ(mainWindow.messages.size(), asked);
  }
}

TEST_F(FileCommandsTest, AFileOnlyTouchedOrRewrittenWithTheSameBytesCountsAsUnchanged) {
  // A sync client or a backup: a new time, the content as it was.
  const struct {
    const char* what;
    std::function<void()> touch;
  } cases[] = {
      {"a new time",
       [&] {
         // Moves only the modification time five seconds forward, leaving the content as it was.
         std::filesystem::last_write_time(good,
                                          std::filesystem::last_write_time(good) + std::chrono::seconds(5));
       }},
      {"the same bytes written again", [&] { WriteBytes(good, ReadBytes(good)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mainWindow.scriptedOpenPaths = {good};
    files.Open();
    Change();
    c.touch();
    const std::size_t before = mainWindow.messages.size();
    files.Save();
    // No question appears because the content still matches what was opened.
    EXPECT_EQ(mainWindow.messages.size(), before);
    EXPECT_FALSE(session.ConfigUnsaved());
    EXPECT_NE(ReadBytes(good).find("\t99\t; CNF2_ITEM_01"), std::string::npos);
  }
}

TEST_F(FileCommandsTest, SaveAsAndTheClosingSaveAskBeforeWritingOverAFileThatChangedOnDisk) {
  const std::string changed =
      "The file was changed on disk since it was opened or saved here. Write over it?";
  // An ASSERT inside this lambda returns only from the lambda, not from the test.
  const auto openAndEdit = [&] {
    mainWindow.scriptedOpenPaths = {good};
    files.Open();
    ASSERT_EQ(session.CurrentFilePath(), good);
    Change();
  };
  openAndEdit();
  const std::string theirs = ReadBytes(good) + "; a colleague's\n";
  WriteBytes(good, theirs);

  // Save As onto the file opened: No keeps the colleague's file and the edits.
  mainWindow.scriptedSavePaths = {good};
  mainWindow.scriptedAnswers = {MrNo};
  files.SaveAs();
  EXPECT_EQ(LastMessage().text, changed);
  EXPECT_EQ(LastMessage().buttons, MbYes | MbNo);
  EXPECT_EQ(ReadBytes(good), theirs);
  EXPECT_TRUE(session.ConfigUnsaved());
  EXPECT_EQ(session.WorkingCnf2()[1], 99);

  // The closing save: No keeps the program open, as a cancelled dialog does.
  mainWindow.scriptedSavePaths = {good};
  // The first Yes answers the close question; the No answers the changed-on-disk question, which
  // keeps the program open.
  mainWindow.scriptedAnswers = {MrYes, MrNo};
  EXPECT_FALSE(files.CloseQuery());
  ASSERT_GE(mainWindow.messages.size(), 2u);
  EXPECT_EQ(mainWindow.messages[mainWindow.messages.size() - 2].text, "Settings changes not saved, Save?");
  EXPECT_EQ(LastMessage().text, changed);
  EXPECT_EQ(ReadBytes(good), theirs);
  EXPECT_TRUE(session.ConfigUnsaved());

  // Yes writes over it, and the program closes.
  mainWindow.scriptedSavePaths = {good};
  mainWindow.scriptedAnswers = {MrYes, MrYes};
  EXPECT_TRUE(files.CloseQuery());
  EXPECT_EQ(LastMessage().text, changed);
  EXPECT_NE(ReadBytes(good).find("\t99\t; CNF2_ITEM_01"), std::string::npos);
  EXPECT_FALSE(session.ConfigUnsaved());

  // Unchanged on disk, taking the same file asks the plain question.
  Change();
  mainWindow.scriptedSavePaths = {good};
  mainWindow.scriptedAnswers = {MrYes};
  files.SaveAs();
  // The earlier save recorded what is on disk, so only the ordinary replace question is asked.
  EXPECT_EQ(LastMessage().text, "Selected file already exist, replace?");
  EXPECT_FALSE(session.ConfigUnsaved());

  // The same file by another spelling of its path is that file.
  const std::string link = folder.File("link");
  // The directory link makes link + "/good.qzp" reach the same file by a different path, and the
  // changed-on-disk question still appears.
  std::filesystem::create_directory_symlink(folder.Path(), link);
  Change();
  WriteBytes(good, theirs);
  mainWindow.scriptedSavePaths = {link + "/good.qzp"};
  mainWindow.scriptedAnswers = {MrNo};
  files.SaveAs();
  EXPECT_EQ(LastMessage().text, changed);
  EXPECT_EQ(ReadBytes(good), theirs);
}

TEST_F(FileCommandsTest, ANameTooLongIsRefusedWithoutAskingToReplaceIt) {
  Change();
  // The final name component is 252 + 4 = 256 characters, one more than the 255 that common Linux
  // file systems allow.
  const std::string tooLong = folder.File(std::string(252, 'n') + ".qzp");
  for (const bool closing : {false, true}) {
    SCOPED_TRACE(closing ? "closing" : "save as");
    // Clearing the messages lets the check below see only the questions from this pass.
    mainWindow.messages.clear();
    mainWindow.scriptedSavePaths = {tooLong};
    // Two Yes answers are scripted so that any replace question would get an answer; the loop
    // below confirms none was asked.
    mainWindow.scriptedAnswers = {MrYes, MrYes};
    if (closing)
      EXPECT_FALSE(files.CloseQuery());
    else
      files.SaveAs();
    ASSERT_FALSE(mainWindow.messages.empty());
    EXPECT_EQ(LastMessage().text, "Can not save selected file !! (file name too long)");
    for (const ShownMessage& message : mainWindow.messages)
      EXPECT_NE(message.text, "Selected file already exist, replace?");
    EXPECT_TRUE(session.ConfigUnsaved());
  }
}
