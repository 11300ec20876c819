// The ECU's configuration replaces the user's work when it comes on line (a file opened, changes not
// saved), as it must; a line under the window says so, naming the file, in the language in use (also
// after the user chooses another), and a file loaded afterwards ends the notice.

#include <QTemporaryDir>
#include <string>

#include "e2e/UserStepsRig.h"
#include "session/ConfigSend.h"

namespace {

enum class UserWork { OpenedFile, UnsavedChange };

struct ReplacedCase {
  UserWork work;
  const char* language;
  const char* notice;  // what the line says, before any file name
  const char* otherLanguage;
  const char* noticeInOther;
};

class EcuReplacesUserWork : public UserStepsRig, public testing::WithParamInterface<ReplacedCase> {};

}  // namespace

TEST_P(EcuReplacesUserWork, OneLineSaysSo) {
  const ReplacedCase& param = GetParam();
  AppDir = QStringLiteral(MERVANE_PROGRAM_FOLDER) + "/";
  UseCataloguesInEnglish();
  Start();  // the interface without an ECU: nothing replaces the working copy yet
  ASSERT_TRUE(WaitUntil([&] { return Session().LinkStateHandled() == SessionLinkState::InterfaceOnly; }));
  if (std::string(param.language) != "en") {
    ASSERT_TRUE(ChooseLanguage(param.language));
  }
  QTemporaryDir folder;
  openPath = folder.filePath("car.qzp").toStdString();
  ASSERT_NO_FATAL_FAILURE(SaveFileOtherThanTheWorkingCopy(openPath));
  AnswerDialogs();
  if (param.work == UserWork::OpenedFile) {
    window->Entry("Abrir1")->trigger();
    ASSERT_EQ(window->StatusPanelText(StatusPanel::SPNombreArchivo), "car.qzp");
  } else {
    Session().WriteWord(ConfigBlock::Cnf, kCnfAddedTime, 321);
    MarkConfigChanged(Session());
  }
  PumpFor(300ms);
  EXPECT_EQ(window->NoticeText(), "") << "nothing replaced yet";

  device.attachEcu(0, ecu);
  ASSERT_TRUE(OnLine());
  PumpFor(300ms);
  std::string expected = param.notice;
  if (param.work == UserWork::OpenedFile) expected += " car.qzp";
  EXPECT_EQ(window->NoticeText(), expected);
  EXPECT_EQ(window->StatusPanelText(StatusPanel::SPNombreArchivo), "");
  Picture(param.work == UserWork::OpenedFile ? "MainWindowNoticeFileReplaced.png"
                                             : "MainWindowNoticeChangesReplaced.png");

  // Help > Language: the line says the same in the language chosen, and in the first one again.
  ASSERT_TRUE(ChooseLanguage(param.otherLanguage));
  std::string inOther = param.noticeInOther;
  if (param.work == UserWork::OpenedFile) inOther += " car.qzp";
  EXPECT_EQ(window->NoticeText(), inOther);
  ASSERT_TRUE(ChooseLanguage(param.language));
  EXPECT_EQ(window->NoticeText(), expected);

  window->Entry("Abrir1")->trigger();  // a file loaded: the notice is over
  EXPECT_EQ(window->NoticeText(), "");
  plat::ResetTranslations();
}

INSTANTIATE_TEST_SUITE_P(
    FileOrChange, EcuReplacesUserWork,
    testing::Values(ReplacedCase{UserWork::OpenedFile, "en",
                                 "The ECU's configuration replaced the settings of the file", "es",
                                 "La configuración de la ECU reemplazó la configuración del archivo"},
                    ReplacedCase{UserWork::UnsavedChange, "es",
                                 "La configuración de la ECU reemplazó los cambios no guardados.", "en",
                                 "The ECU's configuration replaced the unsaved changes."}),
    [](const testing::TestParamInfo<ReplacedCase>& info) {
      return std::string(info.param.work == UserWork::OpenedFile ? "AnOpenedFileInEnglish"
                                                                 : "UnsavedChangesInSpanish");
    });
