// A loose plug: the ECU leaves, comes back and leaves again while the connect sequence identifies it
// or reads its configuration. A connect that ends before its read has replaced the working copy
// leaves the working copy, the opened file and the unsaved mark as they were, so Save writes the
// user's configuration, never a cleared or half-read one.

#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <string>

#include "components/spSkinGEdit.h"
#include "e2e/UserStepsRig.h"
#include "editors/TFAjusteMotorEnV.h"
#include "session/ConfigItems.h"
#include "session/ConfigSend.h"

namespace {

const char* const kUnsavedText = "Settings Not Saved";

enum class CutWhile { Identifying, ReadingTheSecondBlock };

class ConnectCutShort : public UserStepsRig, public testing::WithParamInterface<CutWhile> {};

}  // namespace

TEST_P(ConnectCutShort, LeavesTheWorkingCopyTheFileAndTheUnsavedMarkAsTheyWere) {
  StartOnLine();
  QTemporaryDir folder;
  openPath = folder.filePath("car.qzp").toStdString();
  ASSERT_NO_FATAL_FAILURE(SaveFileOtherThanTheWorkingCopy(openPath));
  AnswerDialogs();
  window->Entry("Abrir1")->trigger();
  ASSERT_EQ(window->StatusPanelText(StatusPanel::SPNombreArchivo), "car.qzp");
  Session().WriteWord(ConfigBlock::Cnf, kCnfAddedTime, 123);  // an unsaved change as well
  MarkConfigChanged(Session());
  Settle();
  ASSERT_TRUE(WaitUntil(
      [&] { return Session().Debt(OwedBlock::MapPage0).dueInTicks == 0 && !Session().SendInProgress(); }));
  const EcuSession::FileContent before = Session().ContentForFile();

  // It comes back holding another configuration, which a completed connect would take.
  sim::SimEcu back;
  device.withEcu(0, [&](sim::SimEcu& e) { back = e; });
  ASSERT_EQ(back.cnf, Session().WorkingCnf()) << "the ECU held the working copy";
  back.cnf[kCnfCorrection] = static_cast<std::int16_t>(back.cnf[kCnfCorrection] + 7);
  back.cnf2[3] = static_cast<std::int16_t>(back.cnf2[3] + 5);
  device.detachEcu(0);
  ASSERT_TRUE(WaitUntil([&] { return !Session().IsConnected(); }));
  const int secondBlockReads = device.count(usb::kRequestReadCnf2);
  device.attachEcu(0, back);
  OnceWhen(
      [&] {
        return GetParam() == CutWhile::Identifying ? Session().IsConnecting()
                                                   : device.count(usb::kRequestReadCnf2) > secondBlockReads;
      },
      [&] { device.detachEcu(0); });
  ASSERT_TRUE(
      WaitUntil([&] { return acted && window->Comm->GetLinkState(0) != 2 && !Session().TimerBusy(); }));
  PumpFor(300ms);

  EXPECT_TRUE(Session().ContentForFile() == before) << "the working copy as the connect found it";
  EXPECT_EQ(Session().WorkingCnf()[kCnfAddedTime], 123);
  EXPECT_EQ(window->StatusPanelText(StatusPanel::SPNombreArchivo), "car.qzp");
  EXPECT_EQ(window->StatusPanelText(StatusPanel::SPConfiguracionModificada), kUnsavedText);
  window->Entry("Guardar2")->trigger();
  EXPECT_EQ(saveDialogs, 0) << "Save writes into the file";
  EXPECT_TRUE(FileContent() == before) << "the file holds the user's configuration";

  // Off line after the cut, a page's clicks change the working copy.
  Session().WriteWord(ConfigBlock::Cnf, kCnfEngineType, 1);  // a V engine
  for (int k = 0; k < 8; ++k)
    Session().WriteWord(ConfigBlock::Cnf, std::size_t(kCnfVEngineInjector1 + k), k < 4 ? 500 : 0);
  window->ShowWindow("FAjusteMotorEnV");
  auto* page = PageNamed<TFAjusteMotorEnV>("FAjusteMotorEnV");
  ASSERT_TRUE(Activated(page));
  page->spSkinButton8->click();  // "+ 0.1 mS"
  EXPECT_EQ(Session().WorkingCnf()[kCnfVEngineInjector1], 600) << "the click was dropped";
  EXPECT_EQ(page->GEADICIONAL->text(), "0.60");
}

INSTANTIATE_TEST_SUITE_P(UsbLink, ConnectCutShort,
                         testing::Values(CutWhile::Identifying, CutWhile::ReadingTheSecondBlock),
                         [](const testing::TestParamInfo<CutWhile>& info) {
                           return std::string(info.param == CutWhile::Identifying
                                                  ? "WhileIdentifying"
                                                  : "WhileReadingTheSecondBlock");
                         });
