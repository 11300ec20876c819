// A file opened on line, a change sent to the ECU, then the ECU leaves and comes back: when it brings
// back exactly the working copy the link drop changed nothing, so the file stays current with its
// unsaved mark and Save writes into it; when it brings back another configuration, that replaced the
// working copy and Save asks for a name instead of writing the ECU's configuration over the file.

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <string>

#include "e2e/UserStepsRig.h"
#include "editors/TFConfiguracion.h"
#include "session/ConfigurationFile.h"
#include "support/FakeMainWindow.h"

namespace {

const char* const kUnsavedText = "Settings Not Saved";

class OpenedFileAfterLinkDrop : public UserStepsRig {
 protected:
  enum class Change { PageOk, FactoryDefaults };
  enum class Back { AsItWas, WithAnotherConfiguration };

  // Waits until no configuration or map send is due or running.
  void SettleSends() {
    ASSERT_TRUE(WaitUntil(
        [&] { return Session().Debt(OwedBlock::MapPage0).dueInTicks == 0 && !Session().SendInProgress(); }));
    Settle();
    ASSERT_TRUE(WaitUntil(
        [&] { return Session().Debt(OwedBlock::MapPage0).dueInTicks == 0 && !Session().SendInProgress(); }));
  }

  void Make(Change change) {
    if (change == Change::FactoryDefaults) {
      window->Entry("RestablecerConfiguracindeFbrica1")->trigger();  // answered Yes
      return;
    }
    TFConfiguracion* page = ChooseRailOnTheBasicPage();
    page->SBAceptar->click();
  }

  void Run(Change change, Back back) {
    ecu.cnf[kCnfGasInjectorType] = 0;  // "Custom Definition"
    StartOnLine();
    QTemporaryDir folder;
    openPath = folder.filePath("car.qzp").toStdString();
    ASSERT_NO_FATAL_FAILURE(SaveFileOtherThanTheWorkingCopy(openPath));
    const EcuSession::FileContent written = FileContent();
    AnswerDialogs();
    window->Entry("Abrir1")->trigger();
    ASSERT_EQ(window->StatusPanelText(StatusPanel::SPNombreArchivo), "car.qzp");
    SettleSends();

    ASSERT_NO_FATAL_FAILURE(Make(change));
    ASSERT_EQ(window->StatusPanelText(StatusPanel::SPConfiguracionModificada), kUnsavedText);
    SettleSends();
    sim::SimEcu held;
    device.withEcu(0, [&](sim::SimEcu& e) { held = e; });
    ASSERT_EQ(held.cnf, Session().WorkingCnf()) << "the ECU holds the working copy";
    ASSERT_EQ(held.cnf2, Session().WorkingCnf2());
    ASSERT_EQ(held.maps[0], Session().WorkingMapPage(0));

    if (back == Back::WithAnotherConfiguration) held.cnf2[3] = static_cast<std::int16_t>(held.cnf2[3] + 5);
    device.detachEcu(0);
    ASSERT_TRUE(WaitUntil([&] { return !Session().IsConnected(); }));
    device.attachEcu(0, held);
    ASSERT_TRUE(OnLine());
    SettleSends();
    EXPECT_EQ(Session().WorkingCnf2(), held.cnf2);

    if (back == Back::AsItWas) {
      EXPECT_EQ(window->StatusPanelText(StatusPanel::SPNombreArchivo), "car.qzp") << "the file stays current";
      EXPECT_EQ(window->StatusPanelText(StatusPanel::SPConfiguracionModificada), kUnsavedText);
    }

    window->Entry("Guardar2")->trigger();
    if (back == Back::AsItWas) {
      EXPECT_EQ(saveDialogs, 0) << "Save writes into the file";
      EXPECT_TRUE(FileContent() == Session().ContentForFile()) << "the file holds the change";
      EXPECT_EQ(window->StatusPanelText(StatusPanel::SPConfiguracionModificada), "");
    } else {
      EXPECT_EQ(window->StatusPanelText(StatusPanel::SPNombreArchivo), "");
      EXPECT_EQ(saveDialogs, 1) << "Save asks for a name";
      EXPECT_TRUE(FileContent() == written) << "the file keeps what it held";
    }
  }
};

}  // namespace

TEST_F(OpenedFileAfterLinkDrop, APagesChangeTheEcuBringsBackKeepsTheFileCurrent) {
  Run(Change::PageOk, Back::AsItWas);
}

TEST_F(OpenedFileAfterLinkDrop, FactoryDefaultsTheEcuBringBackKeepTheFileCurrent) {
  Run(Change::FactoryDefaults, Back::AsItWas);
}

TEST_F(OpenedFileAfterLinkDrop, AnotherConfigurationBroughtBackByTheEcuDropsTheFile) {
  Run(Change::PageOk, Back::WithAnotherConfiguration);
}
