/*
 * Exercises the loading and saving of configuration text files. These hold brace-delimited
 * sections, each named by an identifier, carrying the CNF words, the CNF2 words and the map pages.
 * Each test builds an EcuSession on a fake main window whose link reports state 2, so loaded or
 * edited blocks get scheduled, and compares snapshots of the session taken before and after.
 * Loading must be all or nothing and must refuse anything but a regular file within the size cap.
 * Saving must replace the target through a temporary file beside it, or write in place when the
 * folder refuses new files, and must never replace a pipe, device or write-protected file. The
 * tests that switch to another user id only do so when run as root.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <thread>

#include "TextFileTestSupport.h"
#include "session/ConfigSend.h"
#include "session/ConfigurationFile.h"
#include "session/FactoryDefaults.h"
#include "session/Tokenizer.h"
#include "support/FakeMainWindow.h"
#include "support/FileSizeLimit.h"
#include "support/SessionFileState.h"

using texttest::FixturePath;
using texttest::ReadBytes;
using texttest::WriteBytes;

namespace {

// Every channel reports link state 2, the state the send tests treat as on line, so loads and
// edits here arm their sends.
class ConfigurationFileTest : public ::testing::Test {
 protected:
  ConfigurationFileTest() {
    session.LinkStateSource = [](int) { return 2; };
  }

  void StartUp() { StartUpConfiguration(session); }
  void Edit() { EditedConfiguration(session); }

  // Each call overwrites in.qzp in the temporary folder, so cases in a loop never see an earlier
  // case's file. It returns the loader's result code.
  int Load(const std::string& content) {
    const std::string path = folder.File("in.qzp");
    WriteBytes(path, content);
    return LoadConfigurationFile(session, path);
  }

  TempFolder folder;
  FakeMainWindow mainWindow;
  EcuSession session{mainWindow};
};

// Builds a section body with each number preceded by a space: Numbers(3, 5) gives " 5 6 7", and
// Numbers(0) gives an empty string.
std::string Numbers(int count, int first = 0) {
  std::string text;
  for (int i = 0; i < count; ++i) text += " " + std::to_string(first + i);
  return text;
}

}  // namespace

// Saving right after StartUp, with a few map bytes set, must match the stored example byte for
// byte. It must also clear the unsaved flag and its panel text, and leave only the saved file in
// the folder.
TEST_F(ConfigurationFileTest, SavingTheGenericFactoryConfigurationReproducesTheExampleFile) {
  StartUp();
  MapPage map{};
  // Bytes 128 and 200 lie above 127, so the example and its read-back cover map bytes beyond the
  // signed range.
  map[0] = 5, map[1] = 10, map[16] = 236, map[50] = 127, map[51] = 128, map[255] = 200;
  session.WriteMapPage(0, map);
  // Marking the session unsaved first lets the checks below see the save clear both the flag and
  // the panel text.
  session.MarkUnsaved();
  const std::string path = folder.File("factory-generic.qzp");

  ASSERT_EQ(SaveConfigurationFile(session, path), kFileOk);
  EXPECT_EQ(ReadBytes(path), ReadBytes(FixturePath("factory-generic.qzp")));
  EXPECT_FALSE(session.ConfigUnsaved());
  EXPECT_EQ(mainWindow.panel(StatusPanel::SPConfiguracionModificada), "");
  EXPECT_EQ(folder.EntryCount(), 1u);  // no temporary file left

  // And the example file reads back to the same words and map.
  FakeMainWindow otherWindow;
  EcuSession other(otherWindow);
  ASSERT_EQ(LoadConfigurationFile(other, FixturePath("factory-generic.qzp")), kFileOk);
  EXPECT_TRUE(
      std::equal(std::begin(other.WorkingCnf()), std::end(other.WorkingCnf()), session.WorkingCnf().begin()));
  EXPECT_TRUE(std::equal(std::begin(other.WorkingCnf2()), std::end(other.WorkingCnf2()),
                         session.WorkingCnf2().begin()));
  EXPECT_EQ(other.WorkingMapPage(0), map);
}

// Twenty rounds draw from a fixed seed, so a failing round repeats on every run. Each round saves
// and reloads into a new session, and all three blocks must come back identical.
TEST_F(ConfigurationFileTest, RandomConfigurationsRoundTrip) {
  std::mt19937 random(12345);
  for (int round = 0; round < 20; ++round) {
    FakeMainWindow window;
    EcuSession saved(window);
    CnfBlock cnf;
    Cnf2Block cnf2;
    MapPage map;
    for (auto& word : cnf) word = static_cast<std::int16_t>(random());
    for (auto& word : cnf2) word = static_cast<std::int16_t>(random());
    for (auto& byte : map) byte = static_cast<std::uint8_t>(random());
    // These fixed values pin down the sign and range edges that random draws could miss: word 0 at
    // -1 and -32768, and map bytes 128 and 255.
    cnf[0] = -1, cnf2[0] = -32768, map[0] = 128, map[1] = 255;
    // Words the reader's sanitising would correct are kept in range.
    cnf[6] = static_cast<std::int16_t>(200 + random() % 3800),
    cnf[7] = static_cast<std::int16_t>(1200 + random() % 5800);
    // With these bounds, word 6 falls in 200..3999, word 7 in 1200..6999 and word 9 in 16..65,
    // while word 10 is fixed at 60.
    cnf[9] = static_cast<std::int16_t>(16 + random() % 50), cnf[10] = 60;
    saved.WriteCnf(cnf);
    saved.WriteCnf2(cnf2);
    saved.WriteMapPage(0, map);
    const std::string path = folder.File("random.qzp");
    ASSERT_EQ(SaveConfigurationFile(saved, path), kFileOk);

    // The reload uses a new session on the same window, so nothing held in memory can make the
    // comparison pass.
    EcuSession loaded(window);
    ASSERT_EQ(LoadConfigurationFile(loaded, path), kFileOk);
    EXPECT_TRUE(std::equal(std::begin(loaded.WorkingCnf()), std::end(loaded.WorkingCnf()),
                           saved.WorkingCnf().begin()))
        << round;
    EXPECT_TRUE(std::equal(std::begin(loaded.WorkingCnf2()), std::end(loaded.WorkingCnf2()),
                           saved.WorkingCnf2().begin()))
        << round;
    EXPECT_EQ(loaded.WorkingMapPage(0), saved.WorkingMapPage(0)) << round;
  }
}

// Load must return each case's code. The session snapshot and the count of panel writes must stay
// as they were, so a rejected file neither applies any section nor touches the status bar.
TEST_F(ConfigurationFileTest, EveryRejectedFileLeavesTheSessionUntouched) {
  const std::string tooLong(TextTokenizer::kMaxTokenLength + 1, 'a');
  // Cases cover headers that are not an identifier, some known headers refused with codes of their
  // own, and a section cut short by a token that is not a number. That token may be a closing
  // brace after too few numbers (three CNF words, 255 map bytes), a word, a string, a brace, a
  // line break inside a string, or the end of the text. A lone "-", a 1 followed by thirty zeros
  // and a token one character past kMaxTokenLength all give kTokenUnusable.
  const struct {
    std::string content;
    int code;
  } cases[] = {
      {"{ 5 }", kHeaderNotIdentifier},
      {"{", kHeaderNotIdentifier},
      {"{ MAPANALISYS 1 2 }", 5},
      {"{ FUBLOCK }", 6},
      {"{ DOLVEX_V1 }", 7},
      {"{ VARNEL_PAVRIN_2 }", 72},
      {"{ STANDARTCONF 1 2 3 }", kTokenCloseBrace},
      {"{ STANDARTCONF 1 2 x }", kTokenIdentifier},
      {"{ STANDARTCONF 1 \"2\" }", kTokenString},
      {"{ STANDARTCONF 1 { }", kTokenOpenBrace},
      {"{ STANDARTCONF 1 \"2\n", kTokenLineInString},
      {"{ STANDARTCONF 1 2", kTokenEnd},
      {"{ STANDARTCONF2" + Numbers(64), kTokenEnd},  // the last number needs a byte after it
      {"{ MAPINGCONF" + Numbers(255) + " }", kTokenCloseBrace},
      {"{ STANDARTCONF 1 - 3 }", kTokenUnusable},
      {"{ STANDARTCONF 1 1" + std::string(30, '0') + " }", kTokenUnusable},
      {"{ STANDARTCONF 1 " + tooLong + " }", kTokenUnusable},
      // A good section is not applied when a later one fails.
      {"{ STANDARTCONF2" + Numbers(64) + " }\n{ MAPINGCONF" + Numbers(256) + " }\n{ FUBLOCK }", 6},
  };
  for (const auto& c : cases) {
    // Edit runs before every case, so the unsaved state is part of what a rejected load must leave
    // alone.
    Edit();
    const SessionState before(session);
    const std::size_t panelWrites = mainWindow.panelWrites.size();
    EXPECT_EQ(Load(c.content), c.code) << c.content.substr(0, 40);
    EXPECT_TRUE(SessionState(session) == before) << c.content.substr(0, 40);
    EXPECT_EQ(mainWindow.panelWrites.size(), panelWrites);
  }
}

// Each path must give kFileCannotOpen and leave the session as it was: a missing file, a folder, a
// FIFO, /dev/zero, a file one byte over kMaxConfigurationFileBytes, and the empty path. Opening a
// FIFO for reading waits for a writer, and /dev/zero never ends.
TEST_F(ConfigurationFileTest, OnlyRegularFilesWithinTheSizeCapAreRead) {
  Edit();
  const SessionState before(session);
  const std::string fifo = folder.File("pipe.qzp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = folder.File("big.qzp");
  WriteBytes(big, std::string(kMaxConfigurationFileBytes + 1, ' '));

  for (const std::string& path :
       {folder.File("missing.qzp"), folder.Path(), fifo, std::string("/dev/zero"), big, std::string()}) {
    EXPECT_EQ(LoadConfigurationFile(session, path), kFileCannotOpen) << path;
    EXPECT_TRUE(SessionState(session) == before) << path;
  }
  // A read-only file is still a file the program can read.
  const std::string readOnly = folder.File("read-only.qzp");
  // MAPINGCONF2 with 256 numbers and a closing brace is a complete section, so mode 0444 is enough
  // to load it.
  WriteBytes(readOnly, "{ MAPINGCONF2" + Numbers(256) + " }");
  ::chmod(readOnly.c_str(), 0444);
  EXPECT_EQ(LoadConfigurationFile(session, readOnly), kFileOk);
}

// Only the last text has section syntax. Its lowercase name does not count, so section names are
// matched with case. Each text must give kFileHoldsNoConfiguration and leave the session unsaved.
TEST_F(ConfigurationFileTest, AFileWithoutAnyKnownSectionIsRefusedAndChangesNothing) {
  // Not a configuration file: empty, comments only, a README, a register file, an upgrade descriptor,
  // sections of no known kind. Loading one must not count as a save of the edits on screen.
  const std::string contents[] = {
      "",
      "; only\n; comments\n",
      "Mervane\r\n=======\r\nHow to build and run the program.\r\n",
      "Time,RPM,MAP,Petrol,Gas\r\n0000,0850,0032,0002.50,0003.10\r\n",
      "MERVANE_UPGRADE_INFO\r\n3.7A\r\ndolvex_v4_105.upd\r\n1F\r\nECU\r\n",
      "{ standartconf 1 }\n{ UNKNOWN 1 2 3 }\n",
  };
  for (const std::string& content : contents) {
    Edit();
    const SessionState before(session);
    const std::size_t panelWrites = mainWindow.panelWrites.size();
    EXPECT_EQ(Load(content), kFileHoldsNoConfiguration) << content;
    EXPECT_TRUE(SessionState(session) == before) << content;
    EXPECT_EQ(mainWindow.panelWrites.size(), panelWrites) << content;
    EXPECT_TRUE(session.ConfigUnsaved()) << content;
  }
}

// Tokens before the first opening brace and a section of unknown name are skipped. The single
// STANDARTCONF2 section replaces CNF2, while CNF and the map pages keep their values. The expected
// block differs from kGenericFactoryCnf2 only in items 60 to 63, so the first sixty numbers must
// equal the generic table. In items 60 to 63, fractions are cut toward zero and values above 32767
// wrap: 65535 becomes -1 and 70000 becomes 70000 - 65536 = 4464.
TEST_F(ConfigurationFileTest, CompactHandWrittenFileSetsOnlyCnf2) {
  Edit();
  SessionState expected(session);
  const std::string compact =
      "; compact fixture: stray tokens before the first brace are ignored\n"
      "stray words 12 \"a string\" }\n"
      "{ STANDARTCONF2\n"
      "  4294965796 0 1000 450 0 0 0 0 0 0   0 0 300 0 0 0 250 850 1200 1200\n"
      "  0 0 0 0 0 2500 0 0 0 0   0 0 0 0 0 0 0 0 0 0\n"
      "  0 0 100 -32768 0 1000 0 1000 0 0   0 0 0 0 0 0 0 0 -7836 0\n"
      "  3.9 -3.9 65535 70000   ; items 60-63 -> 3, -3, -1, 4464\n"
      "}\n"
      "{ UNKNOWNSECTION 1 2 3 }\n";
  ASSERT_EQ(Load(compact), kFileOk);

  // expected starts from the snapshot taken after Edit, so only CNF2, the unsaved flag and the
  // configuration countdown may differ.
  std::copy(kGenericFactoryCnf2.begin(), kGenericFactoryCnf2.end(), expected.cnf2);
  expected.cnf2[60] = 3, expected.cnf2[61] = -3, expected.cnf2[62] = -1, expected.cnf2[63] = 4464;
  expected.unsaved = false;
  expected.configCountdown = kSendDelayTicks;      // on line: the second block goes to the ECU
  EXPECT_TRUE(SessionState(session) == expected);  // CNF, pages and the map's countdowns as they were
}

// The text holds a STANDARTCONF copy with three extra numbers, then map page 1, then a
// STANDARTCONF of 80 numbers from 1000, then a final copy. Only the final copy's words survive,
// and they are sanitised on the way in. The loaded blocks are scheduled and the session counts as
// saved.
TEST_F(ConfigurationFileTest, LoadedSectionsAreAppliedSanitisedAndScheduled) {
  StartUp();
  std::string cnf = "{ STANDARTCONF";
  for (int i = 0; i < int(kCnfWords); ++i)
    cnf += " " + std::to_string(i == 7 ? 9000 : i == 4 ? 65535 : 100 + i);
  std::string page1 = "{ MAPINGCONF1 300" + Numbers(255, 1);
  const auto before = SessionState(session);

  ASSERT_EQ(Load(cnf + " 1 2 3\n" + page1 + " }\n{ STANDARTCONF" + Numbers(80, 1000) + " }\n" + cnf + " }"),
            kFileOk);
  EXPECT_EQ(session.WorkingCnf()[0], 100);  // the later copy of a section wins
  // 65535 does not fit a signed 16-bit word and wraps to -1.
  EXPECT_EQ(session.WorkingCnf()[4], -1);
  EXPECT_EQ(session.WorkingCnf()[7], 7000);  // sanitised
  EXPECT_EQ(session.Debt(OwedBlock::Configuration).dueInTicks, 8);
  EXPECT_TRUE(std::equal(std::begin(session.WorkingCnf2()), std::end(session.WorkingCnf2()), before.cnf2));
  // Page 1 is stored transposed: the n-th number goes to byte 16 (n mod 16) + n div 16.
  EXPECT_EQ(session.WorkingMapPage(1)[0], 300 % 256);
  EXPECT_EQ(session.WorkingMapPage(1)[16], 1);
  EXPECT_EQ(session.WorkingMapPage(1)[1], 16);
  EXPECT_EQ(session.WorkingMapPage(1)[255], 255);
  // Only the loaded page is scheduled. Page 0 keeps both its zero countdown and its bytes.
  EXPECT_EQ(session.Debt(MapPageOwed(1)).dueInTicks, 8);
  EXPECT_EQ(session.Debt(OwedBlock::MapPage0).dueInTicks, 0);
  EXPECT_EQ(session.WorkingMapPage(0), before.pages[0]);
  EXPECT_FALSE(session.ConfigUnsaved());
}

TEST_F(ConfigurationFileTest, AFailedSaveKeepsTheOldFileAndTheUnsavedState) {
  Edit();
  const std::string path = folder.File("car.qzp");
  WriteBytes(path, "old contents\n");
  const SessionState before(session);

  // The file system refuses the writing half-way: files may not grow beyond 1,000 bytes.
  int result = 0;
  {
    // The limit only lasts for this block, so the later saves in the test run without it.
    const FileSizeLimit limit(1000);
    ASSERT_TRUE(limit.set());
    result = SaveConfigurationFile(session, path);
  }

  // The refused save reports kFileCannotOpen, keeps the old text, leaves no temporary file and
  // keeps the session unsaved.
  EXPECT_EQ(result, kFileCannotOpen);
  EXPECT_EQ(ReadBytes(path), "old contents\n");
  EXPECT_EQ(folder.EntryCount(), 1u);
  EXPECT_TRUE(SessionState(session) == before);

  // A folder in the way of the file, or a folder that does not exist.
  std::filesystem::create_directory(folder.File("folder.qzp"));
  EXPECT_EQ(SaveConfigurationFile(session, folder.File("folder.qzp")), kFileCannotOpen);
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("folder.qzp")));
  EXPECT_EQ(SaveConfigurationFile(session, folder.File("no/such/folder.qzp")), kFileCannotOpen);
  // The two entries are car.qzp and the folder in the way. The failed saves left nothing else
  // behind.
  EXPECT_EQ(folder.EntryCount(), 2u);
  EXPECT_TRUE(SessionState(session) == before);
}

// Saving through a link writes the link's target. The link stays a link, and the target gets the
// new text while keeping mode 0640.
TEST_F(ConfigurationFileTest, AReplacedFileKeepsItsPermissionsAndItsLink) {
  StartUp();
  const std::string real = folder.File("real.qzp");
  const std::string link = folder.File("link.qzp");
  WriteBytes(real, "old");
  ::chmod(real.c_str(), 0640);
  std::filesystem::create_symlink(real, link);

  ASSERT_EQ(SaveConfigurationFile(session, link), kFileOk);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(real).substr(0, 5), ";\r\n;\r");
  struct stat status {};
  ASSERT_EQ(::stat(real.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST_F(ConfigurationFileTest, AWriteProtectedFileIsNotReplaced) {
  // Whoever runs the program, root included: the user took the write permission away on purpose.
  Edit();
  const SessionState before(session);
  const std::string real = folder.File("protected.qzp");
  const std::string link = folder.File("link-to-protected.qzp");
  WriteBytes(real, "old contents\n");
  ASSERT_EQ(::chmod(real.c_str(), 0444), 0);
  std::filesystem::create_symlink(real, link);

  // The file and a link to it are both refused. Masking with 07777 compares the special bits too,
  // so the mode must stay exactly 0444. The two entries are the file and its link.
  for (const std::string& path : {real, link}) {
    EXPECT_EQ(SaveConfigurationFile(session, path), kFileCannotOpen) << path;
    EXPECT_EQ(ReadBytes(real), "old contents\n") << path;
    struct stat status {};
    ASSERT_EQ(::stat(real.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0444u) << path;
    EXPECT_EQ(folder.EntryCount(), 2u) << "no temporary file is left: " << path;
    EXPECT_TRUE(SessionState(session) == before) << path;
  }
}

TEST_F(ConfigurationFileTest, APipeOrADeviceIsNeverReplacedByTheSave) {
  Edit();
  const SessionState before(session);
  std::vector<std::string> nodes;
  nodes.push_back(folder.File("pipe.qzp"));
  ASSERT_EQ(::mkfifo(nodes.back().c_str(), 0666), 0);
  // A device node of our own (the null device's numbers), where the machine lets us make one.
  const std::string device = folder.File("device.qzp");
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0)
    nodes.push_back(device);
  else
    std::cout << "no device node could be made here; only the pipe is tried\n";
  std::filesystem::create_symlink(nodes.front(), folder.File("link-to-pipe.qzp"));

  for (const std::string& path : {nodes.front(), nodes.back(), folder.File("link-to-pipe.qzp")}) {
    EXPECT_EQ(SaveConfigurationFile(session, path), kFileCannotOpen) << path;
    EXPECT_TRUE(SessionState(session) == before) << path;
  }
  struct stat status {};
  ASSERT_EQ(::stat(nodes.front().c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  ASSERT_EQ(::stat(nodes.back().c_str(), &status), 0);
  EXPECT_FALSE(S_ISREG(status.st_mode));
  // Besides the nodes, the folder holds only the link to the pipe.
  EXPECT_EQ(folder.EntryCount(), nodes.size() + 1) << "no temporary file is left";
}

// The names are 240, 254, 255, 244 and 253 bytes long. Each is saved once as a new file and once
// over itself, and after removal the folder must be empty, so neither save leaves a temporary
// file.
TEST_F(ConfigurationFileTest, EveryNameTheFolderTakesCanBeSaved) {
  StartUp();
  std::string cjk;
  for (int i = 0; i < 80; ++i) cjk += "\xE8\xBB\x8A";  // 80 characters of three bytes each
  const std::string names[] = {
      std::string(236, 'a') + ".qzp",
      std::string(250, 'b') + ".qzp",
      std::string(251, 'c') + ".qzp",  // 255 bytes: the most a name may have
      cjk + ".qzp",
      "\xC3\xA9" + std::string(251, 'd'),  // a cut that would fall inside a character
  };
  for (const std::string& name : names) {
    const std::string path = folder.File(name);
    EXPECT_EQ(SaveConfigurationFile(session, path), kFileOk) << name.size() << " bytes";
    EXPECT_EQ(ReadBytes(path).substr(0, 5), ";\r\n;\r") << name.size() << " bytes";
    // Saving over it again goes through a temporary file beside it as well.
    EXPECT_EQ(SaveConfigurationFile(session, path), kFileOk) << name.size() << " bytes";
    std::filesystem::remove(path);
    EXPECT_EQ(folder.EntryCount(), 0u) << "no temporary file is left";
  }
}

namespace {

// Runs `act` as an ordinary user: root writes into any folder, so a folder closed to the user is
// only closed to another user id. The result is act's (0-127), or -1 when the process could not
// become that user.
int AsOrdinaryUser(const std::function<int()>& act) {
  // A process that is not root already runs as an ordinary user, so act runs here without a fork.
  if (::geteuid() != 0) return act();
  // The child gets its own copy of the session, so saves made in the child never change the
  // parent's session.
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, because once setuid drops root the process can no longer change its
    // group. Exit code 255 marks a failed switch.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    ::_exit(act() & 0x7f);
  }
  int status = 0;
  // A failed fork or wait, an abnormal exit, or the child's 255 all become -1. Masking act's
  // result to 0..127 keeps it apart from 255.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
    return -1;
  return WEXITSTATUS(status);
}

}  // namespace

// The file is mode 0666 but its folder is 0555, so the other user cannot create a temporary file
// beside it. The save must write into the file itself, and a new file in that folder must fail.
TEST_F(ConfigurationFileTest, AWritableFileInAFolderTheUserCannotWriteIsWrittenInPlace) {
  StartUp();
  session.WriteWord(ConfigBlock::Cnf, 3, 77);
  const std::string expected = folder.File("expected.qzp");
  // expected.qzp holds the same session saved the usual way, as the reference for the in-place
  // result.
  ASSERT_EQ(SaveConfigurationFile(session, expected), kFileOk);
  // The user may write the file but not the folder that holds it.
  const std::string closed = folder.File("closed");
  const std::string car = closed + "/car.qzp";
  ASSERT_EQ(::mkdir(closed.c_str(), 0755), 0);
  WriteBytes(car, std::string(5000, 'x'));  // longer than what replaces it
  ASSERT_EQ(::chmod(car.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);  // the other user reaches it

  const int result = AsOrdinaryUser([&] {
    const bool saved = SaveConfigurationFile(session, car) == kFileOk;
    const bool created = SaveConfigurationFile(session, closed + "/new.qzp") == kFileOk;
    // Bit 1 records the in-place save and bit 2 the new file.
    return (saved ? 1 : 0) | (created ? 2 : 0);
  });
  ::chmod(closed.c_str(), 0755);
  ASSERT_NE(result, -1) << "the test cannot run as another user here";
  EXPECT_EQ(result & 1, 1) << "the writable file was saved";
  EXPECT_EQ(result & 2, 0) << "a new file cannot be made in that folder";
  // Equality with expected.qzp shows the 5000-byte file was cut to the new length, not just
  // overwritten at its start.
  EXPECT_EQ(ReadBytes(car), ReadBytes(expected));
  // The closed folder must still hold car.qzp alone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(closed), std::filesystem::directory_iterator()),
            1);
}

// The old text is 25 + 300 = 325 bytes. The new text is longer and the limit stops the file at
// 1,000 bytes, so an in-place write fails part way, and the file must still read exactly as
// before.
TEST_F(ConfigurationFileTest, AnInPlaceSaveThatFailsPartWayKeepsTheOldFileWhole) {
  Edit();
  const std::string closed = folder.File("closed");
  const std::string car = closed + "/car.qzp";
  ASSERT_EQ(::mkdir(closed.c_str(), 0755), 0);
  const std::string old = "; the old configuration\r\n" + std::string(300, 'x');
  WriteBytes(car, old);
  ASSERT_EQ(::chmod(car.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);

  // The new contents are longer than the old, and files may not grow beyond 1,000 bytes.
  const int result = AsOrdinaryUser([&] {
    const FileSizeLimit limit(1000);
    return SaveConfigurationFile(session, car) == kFileCannotOpen ? 1 : 0;
  });
  ::chmod(closed.c_str(), 0755);
  ASSERT_NE(result, -1) << "the test cannot run as another user here";
  EXPECT_EQ(result, 1) << "the save failed";
  EXPECT_EQ(ReadBytes(car), old);
}

TEST_F(ConfigurationFileTest, ALinkTheSaveCannotFollowIsRefusedAndKept) {
  Edit();
  const SessionState before(session);
  // A loop of links.
  const std::string a = folder.File("a.qzp"), b = folder.File("b.qzp");
  std::filesystem::create_symlink(b, a);
  std::filesystem::create_symlink(a, b);
  // A loop of links cannot be resolved. The save fails, and both links stay as they were.
  EXPECT_EQ(SaveConfigurationFile(session, a), kFileCannotOpen);
  EXPECT_TRUE(SessionState(session) == before);
  EXPECT_TRUE(std::filesystem::is_symlink(a));
  EXPECT_EQ(folder.EntryCount(), 2u);

  // A link, in a folder the user may write, to a file in a folder the user cannot enter.
  const std::string open = folder.File("open"), closed = folder.File("closed");
  ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);  // whatever the umask
  // The test's own user creates closed with mode 0700, so the other user can follow the link's
  // name but cannot reach its target.
  ASSERT_EQ(::mkdir(closed.c_str(), 0700), 0);
  WriteBytes(closed + "/car.qzp", "old contents\n");
  const std::string link = open + "/car.qzp";
  std::filesystem::create_symlink(closed + "/car.qzp", link);
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
  const int result =
      AsOrdinaryUser([&] { return SaveConfigurationFile(session, link) == kFileCannotOpen ? 1 : 0; });
  ASSERT_NE(result, -1) << "the test cannot run as another user here";
  EXPECT_EQ(result, 1) << "the save failed";
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(closed + "/car.qzp"), "old contents\n");
  // The open folder must hold only the link, with no temporary file left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(open), std::filesystem::directory_iterator()),
            1);
}

// Two sessions each load the same fixture 50 times on separate threads. The jthreads join when the
// block ends, so the counts are read only after both finish.
TEST_F(ConfigurationFileTest, ReadsOnTwoThreadsAtOnceBothSucceed) {
  const std::string fixture = FixturePath("factory-generic.qzp");
  FakeMainWindow windowA, windowB;
  EcuSession a(windowA), b(windowB);
  int loadedA = 0, loadedB = 0;
  {
    std::jthread first([&] {
      for (int i = 0; i < 50; ++i) loadedA += LoadConfigurationFile(a, fixture) == kFileOk;
    });
    std::jthread second([&] {
      for (int i = 0; i < 50; ++i) loadedB += LoadConfigurationFile(b, fixture) == kFileOk;
    });
  }
  EXPECT_EQ(loadedA, 50);
  EXPECT_EQ(loadedB, 50);
  EXPECT_TRUE(std::equal(std::begin(a.WorkingCnf()), std::end(a.WorkingCnf()), b.WorkingCnf().begin()));
  // 200 at byte 255 of page 0 is the map the first test saved into this fixture.
  EXPECT_EQ(a.WorkingMapPage(0)[255], 200);
}
