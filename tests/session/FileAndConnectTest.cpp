// A configuration file and an ECU coming on line: the connect replaces the working copy with the
// ECU's configuration, and the file is named as current only while it still holds what is loaded,
// so that Save never writes the ECU's configuration over a file the user opened.

#include <gtest/gtest.h>

#include <optional>

#include "TextFileTestSupport.h"
#include "session/ConfigReread.h"
#include "session/ConfigurationFile.h"
#include "session/FileCommands.h"
#include "session/SessionRig.h"

using sessiontest::Ms;
using sessiontest::SaneEcu;
using sessiontest::SessionRig;
using texttest::ReadBytes;

namespace {

const char* const kReading = "Obteniendo Configuración";

// A file holding `ecu`'s configuration, or (`otherThanEcus`) one that differs in a word of each block.
std::string WriteFileOf(const TempFolder& folder, const std::string& name, const sim::SimEcu& ecu,
                        bool otherThanEcus) {
  FakeMainWindow window;
  EcuSession session(window);
  session.WriteCnf(ecu.cnf);
  session.WriteCnf2(ecu.cnf2);
  session.WriteMapPage(0, ecu.maps[0]);
  if (otherThanEcus) {
    session.WriteWord(ConfigBlock::Cnf2, 3, static_cast<std::int16_t>(session.WorkingCnf2()[3] + 11));
    session.WriteMapByte(0, 17, 77);
  }
  const std::string path = folder.File(name);
  EXPECT_EQ(SaveConfigurationFile(session, path), kFileOk);
  return path;
}

struct FileRig {
  SessionRig rig;
  sim::SimEcu ecu = SaneEcu();
  plat::MemorySettingsStore store;
  TOpcionesAvanzadas options{store, "/start"};
  FileCommands files{rig.session, options};

  bool OnLine() {
    return rig.loop.advanceUntil([&] { return rig.session.IsConnected(); }, Ms(120000), Ms(1));
  }
  std::string NamedFile() { return rig.window.panel(StatusPanel::SPNombreArchivo); }
  bool EcuKeeps(const sim::SimEcu& before) {
    bool kept = false;
    rig.device.withEcu(
        0, [&](sim::SimEcu& now) { kept = now.cnf2 == before.cnf2 && now.maps[0] == before.maps[0]; });
    return kept;
  }
};

}  // namespace

TEST(FileAndConnect, AFileOpenedOffLineIsNamedAfterTheConnectOnlyWhenItHoldsTheEcusConfiguration) {
  struct Case {
    const char* what;
    bool reference;
    bool otherThanEcus;
  };
  const Case cases[] = {
      {"a file with another configuration", false, true},
      {"a reference with another configuration", true, true},
      {"a file with the ECU's configuration", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    FileRig f;
    f.ecu.maps[0][17] = 40;
    const std::string path = WriteFileOf(folder, "car.qzp", f.ecu, c.otherThanEcus);
    const std::string written = ReadBytes(path);
    f.rig.start();
    f.rig.loop.advance(Ms(300));  // the interface without an ECU
    f.rig.window.scriptedOpenPaths = {path};
    if (c.reference)
      f.files.OpenReference();
    else
      f.files.Open();
    ASSERT_EQ(f.NamedFile(), c.reference ? "Ref-car.qzp" : "car.qzp");

    f.rig.device.attachEcu(0, f.ecu);
    ASSERT_TRUE(f.OnLine());
    EXPECT_EQ(f.rig.session.WorkingCnf2(), f.ecu.cnf2) << "the ECU's configuration replaced the file's";
    EXPECT_EQ(f.rig.session.WorkingMapPage(0), f.ecu.maps[0]);

    f.rig.window.scriptedSavePaths = {std::nullopt};  // a name is asked for: cancelled
    f.files.Save();
    if (c.otherThanEcus) {
      EXPECT_EQ(f.NamedFile(), "");
      EXPECT_TRUE(f.rig.session.CurrentFilePath().empty());
      EXPECT_EQ(f.rig.window.saveDialogs.size(), 1u) << "Save asks for a name";
      EXPECT_TRUE(ReadBytes(path) == written) << "the file was written over";
    } else {
      EXPECT_EQ(f.NamedFile(), "car.qzp");
      EXPECT_TRUE(f.rig.window.saveDialogs.empty()) << "the file still holds what is loaded";
    }
  }
}

// The file is opened while the connect reads the ECU's configuration: the connect still takes the
// whole of the ECU's configuration, as it would a moment later, and the file is not claimed.
TEST(FileAndConnect, AFileOpenedWhileTheConnectReadsIsNotClaimedNorHoldsTheConnectUp) {
  TempFolder folder;
  FileRig f;
  f.ecu.maps[0][17] = 40;
  const std::string path = WriteFileOf(folder, "car.qzp", f.ecu, true);
  const std::string written = ReadBytes(path);
  f.rig.device.attachEcu(0, f.ecu);
  bool opened = false;
  auto user = f.rig.loop.createTimer();
  user->setInterval(Ms(10));
  user->setOnTimer([&] {
    if (f.rig.window.panel(StatusPanel::StatusComm) != kReading) return;
    f.rig.window.scriptedOpenPaths = {path};
    f.files.Open();
    opened = true;
    user->setEnabled(false);
  });
  user->setEnabled(true);
  f.rig.start();
  ASSERT_TRUE(f.OnLine());
  ASSERT_TRUE(opened);

  EXPECT_EQ(f.rig.window.writes(StatusPanel::StatusComm, "Error Leyendo Configuración"), 0);
  EXPECT_EQ(f.rig.window.writes(StatusPanel::StatusComm, "Conectando"), 1) << "one connect, not held up";
  EXPECT_EQ(f.rig.session.WorkingCnf2(), f.ecu.cnf2);
  EXPECT_EQ(f.rig.session.WorkingMapPage(0), f.ecu.maps[0]);
  EXPECT_EQ(f.NamedFile(), "");
  f.rig.loop.advance(Ms(2000));
  EXPECT_TRUE(f.EcuKeeps(f.ecu)) << "what the user sees is what the ECU holds";

  f.rig.window.scriptedSavePaths = {std::nullopt};
  f.files.Save();
  EXPECT_EQ(f.rig.window.saveDialogs.size(), 1u) << "Save asks for a name";
  EXPECT_TRUE(ReadBytes(path) == written) << "the file was written over";
}

// Car A's file is current with a change not on disk; the interface goes to car B, and while the
// connect reads B the user saves, by each of the ways there are. The file gets the user's work as it
// was when the read began, never a block of B's among A's.
TEST(FileAndConnect, ASaveWhileAnotherEcuIsReadWritesTheUsersWork) {
  enum class Way { Save, SaveAs, OnClosing };
  for (const Way way : {Way::Save, Way::SaveAs, Way::OnClosing}) {
    SCOPED_TRACE(static_cast<int>(way));
    TempFolder folder;
    FileRig f;
    f.ecu.cnf[30] = 100;
    f.ecu.cnf[50] = 0;
    const std::string path = WriteFileOf(folder, "carA.qzp", f.ecu, false);
    f.rig.device.attachEcu(0, f.ecu);
    f.rig.start();
    ASSERT_TRUE(f.OnLine());
    f.rig.window.scriptedOpenPaths = {path};
    f.files.Open();
    f.rig.loop.advance(Ms(2000));
    f.rig.session.WriteWord(
        ConfigBlock::Cnf2, 3,
        static_cast<std::int16_t>(f.rig.session.WorkingCnf2()[3] + 5));  // car A's last change
    MarkConfigChanged(f.rig.session);
    f.rig.loop.advance(Ms(2000));
    ASSERT_TRUE(f.rig.session.ConfigUnsaved());
    const EcuSession::FileContent work = f.rig.session.ContentForFile();

    sim::SimEcu carB = f.ecu;
    carB.cnf[30] = 77;
    carB.cnf[50] = 123;
    carB.setSerialNumber(4000456);
    bool saved = false;
    auto user = f.rig.loop.createTimer();
    user->setInterval(Ms(5));
    user->setOnTimer([&] {
      // B's first block is in the working copy; the rest is still being read.
      if (f.rig.window.panel(StatusPanel::StatusComm) != kReading || f.rig.session.WorkingCnf()[30] != 77)
        return;
      user->setEnabled(false);
      const std::string saveAs = folder.File("carA2.qzp");
      if (way == Way::Save) {
        f.files.Save();
      } else if (way == Way::SaveAs) {
        f.rig.window.scriptedSavePaths = {saveAs};
        f.files.SaveAs();
      } else {
        f.rig.window.scriptedAnswers = {MrYes};
        f.rig.window.scriptedSavePaths = {saveAs};
        EXPECT_TRUE(f.files.CloseQuery());
      }
      saved = true;
    });
    user->setEnabled(true);
    f.rig.device.unplug();
    ASSERT_TRUE(f.rig.loop.advanceUntil([&] { return f.rig.comm->GetLinkState(0) != 2; }, Ms(5000), Ms(35)));
    f.rig.device.detachEcu(0);
    f.rig.device.attachEcu(0, carB);
    f.rig.device.replug();
    ASSERT_TRUE(
        f.rig.loop.advanceUntil([&] { return saved && f.rig.session.IsConnected(); }, Ms(120000), Ms(1)));
    EXPECT_EQ(f.rig.session.WorkingCnf()[30], 77) << "the connect took car B";

    const std::string written = way == Way::Save ? path : folder.File("carA2.qzp");
    FakeMainWindow window;
    EcuSession expected(window);
    expected.WriteCnf(work.cnf);
    expected.WriteCnf2(work.cnf2);
    expected.WriteMapPage(0, work.map);
    ASSERT_EQ(SaveConfigurationFile(expected, folder.File("work.qzp")), kFileOk);
    EXPECT_TRUE(ReadBytes(written) == ReadBytes(folder.File("work.qzp")))
        << "the file does not hold the user's work (car B's first block?)";
    EXPECT_EQ(f.NamedFile(), "") << "the file is named as if it held what is on screen";
  }
}

// A file that holds only the second block, opened on line: its words reach the ECU and are read
// back, and the status bar then says the ECU is on line with nothing owed.
TEST(FileAndConnect, AFileWithOnlyTheSecondBlockOpenedOnLineIsSent) {
  TempFolder folder;
  FileRig f;
  f.rig.device.attachEcu(0, f.ecu);
  f.rig.start();
  ASSERT_TRUE(f.OnLine());
  Cnf2Block words = f.ecu.cnf2;
  words[3] = static_cast<std::int16_t>(words[3] + 11);
  std::string text = "{ STANDARTCONF2\n";
  for (const std::int16_t word : words) text += " " + std::to_string(word);
  text += "\n}\n";
  const std::string path = folder.File("second.qzp");
  texttest::WriteBytes(path, text);

  f.rig.window.scriptedOpenPaths = {path};
  f.files.Open();
  ASSERT_EQ(f.rig.session.WorkingCnf2(), words);
  f.rig.loop.advance(Ms(5000));
  Cnf2Block held{};
  f.rig.device.withEcu(0, [&](sim::SimEcu& ecu) { held = ecu.cnf2; });
  EXPECT_EQ(held, words) << "the file's second block reached the ECU";
  EXPECT_FALSE(f.rig.session.OwesConfiguration());
  EXPECT_EQ(f.rig.window.panel(StatusPanel::StatusComm), "On Line");
}

// A page opened while the file is current may bring a word into the range its list shows, in the
// working copy only (the page's, not the user's). A re-read of the ECU under way meanwhile took
// nothing from the ECU that the file lacks: the file stays named, and only a word the ECU changed by
// itself ends that.
TEST(FileAndConnect, ARereadNamesTheFileNoMoreOnlyWhenItTookWordsOfTheEcus) {
  for (const bool ecuChangedAWord : {false, true}) {
    SCOPED_TRACE(ecuChangedAWord ? "the ECU changed a word by itself" : "nothing changed at the ECU");
    TempFolder folder;
    FileRig f;
    f.rig.device.attachEcu(0, f.ecu);
    f.rig.start();
    ASSERT_TRUE(f.OnLine());
    f.rig.window.scriptedOpenPaths = {WriteFileOf(folder, "car.qzp", f.ecu, false)};
    f.files.Open();
    f.rig.loop.advance(Ms(2000));
    ASSERT_EQ(f.NamedFile(), "car.qzp");
    if (ecuChangedAWord) f.rig.device.withEcu(0, [](sim::SimEcu& e) { e.cnf[6] = 4321; });

    auto page = f.rig.loop.createTimer();
    page->setInterval(Ms(5));
    page->setOnTimer([&] {
      if (f.rig.session.ReadsUnderWay().empty()) return;
      page->setEnabled(false);
      f.rig.session.WriteWord(
          ConfigBlock::Cnf, 15,
          static_cast<std::int16_t>(f.rig.session.WorkingCnf()[15] + 475));  // the page's repair
    });
    page->setEnabled(true);
    ASSERT_EQ(RereadConfigurationFromEcu(f.rig.session, *f.rig.comm), RereadResult::Read);
    ASSERT_FALSE(page->enabled()) << "the page loaded while the read was under way";
    EXPECT_EQ(f.NamedFile(), ecuChangedAWord ? "" : "car.qzp");
  }
}
