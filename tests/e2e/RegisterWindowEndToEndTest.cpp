// The register window in the whole program: the map type comes from the simulated ECU's
// configuration, the file from the program's own open dialog.
#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QTimer>
#include <fstream>

#include "diagnosis/RegisterAnalyzer.h"
#include "diagnosis/TFRegistros.h"
#include "e2e/PageRig.h"
#include "session/ConfigItems.h"
#include "session/MapAxes.h"
#include "sim/SimRegisterFile.h"
#include "support/FileDialogAnswer.h"

namespace {

// Fixture for the register window, looked up by name in the running program. A load goes through
// the program's own open dialog, and the files it reads are written into a temporary folder that
// is made on first use and removed with the fixture.
class RegisterWindowEndToEnd : public PageRig {
 protected:
  // Clears the register analysis the loads left behind. The folder is removed only when a file was
  // written, because folder_ stays empty until mkdtemp succeeds.
  ~RegisterWindowEndToEnd() override {
    ResetRegisterAnalysis();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  TFRegistros* Registers() { return qobject_cast<TFRegistros*>(window->Window("FRegistros")); }

  // "Load", with `path` chosen in the program's open dialog; false when no dialog came up.
  bool LoadThroughDialog(const std::string& path) {
    // The click opens a modal dialog whose own loop runs this 10 ms timer, so the dialog is
    // answered from inside click(). The timer stops at the first dialog so that no later modal is
    // touched.
    bool chosen = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      watch.stop();
      dialogTitle = dialog->windowTitle();
      testsupport::AnswerFileDialog(*dialog, path);
      chosen = true;
    });
    watch.start();
    Registers()->SBLoadRegisters->click();
    watch.stop();
    return chosen;
  }

  std::string WriteFile(const std::string& name, const std::string& contents) {
    // The folder is made once per fixture and shared by every later write. mkdtemp replaces the
    // XXXXXX in the pattern in place.
    if (folder_.empty()) {
      std::string pattern = (std::filesystem::temp_directory_path() / "mervane-e2e-XXXXXX").string();
      if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
    }
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }

  QString Cell(int col, int row) { return Registers()->SGMapeo->Cell(col, row); }
  // Only rows and columns 1 to kMapAxisPoints are counted, since row 0 and column 0 hold the axis
  // labels.
  int ShownCells() {
    int shown = 0;
    for (int col = 1; col <= kMapAxisPoints; ++col)
      for (int row = 1; row <= kMapAxisPoints; ++row) shown += Cell(col, row).isEmpty() ? 0 : 1;
    return shown;
  }

  QString dialogTitle;

 private:
  std::string folder_;
};

TEST_F(RegisterWindowEndToEnd, LoadSortsOnTheAxesOfTheEcusMapType) {
  // The connect sequence reads the map type into the working copy, which the next assertion checks
  // before any load.
  ecu.cnf[kCnfMapType] = 3;
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  ASSERT_EQ(Session().WorkingCnf()[kCnfMapType], 3);
  ASSERT_NE(Registers(), nullptr);
  EXPECT_FALSE(Registers()->isVisible()) << "no command shows it";

  sim::RegisterSample sample;
  sample.rpm = 2000;
  sample.map = 1400;
  sample.tin = 4000;
  sample.lambda = 900;
  sample.closedLoop = true;
  const std::string path =
      WriteFile("type3.csv", sim::RegisterFileHeader() + "\n" + sim::RegisterLine(sample) + "\n");
  ASSERT_TRUE(LoadThroughDialog(path));
  EXPECT_EQ(dialogTitle, "Load Register File");

  // Type 3's axes run from 600 to 6400 across the columns and from 1 to 3.4 down the rows. The
  // single sample fills one cell, (5, 5).
  EXPECT_EQ(Cell(1, 0), "600");
  EXPECT_EQ(Cell(16, 0), "6400");
  EXPECT_EQ(Cell(0, 1), "1");
  EXPECT_EQ(Cell(0, 16), "3.4");
  EXPECT_EQ(Cell(5, 5), "4.00");
  EXPECT_EQ(ShownCells(), 1);
  EXPECT_TRUE(Registers()->SBLoadRegisters->isEnabled());
}

TEST_F(RegisterWindowEndToEnd, PicturesOfTheExampleDriveInEnglishAndSpanish) {
  // The locale catalogues are found under AppDir, so it is set before UseCataloguesInEnglish and
  // Start.
  AppDir = QStringLiteral(MERVANE_PROGRAM_FOLDER) + "/";
  UseCataloguesInEnglish();
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  ASSERT_TRUE(LoadThroughDialog(MERVANE_DIAGNOSIS_FIXTURES "/register-example.csv"));
  EXPECT_EQ(Cell(3, 5), "4.00");
  Registers()->SGMapeo->SetSelection({3, 5, 3, 5});
  Picture(Registers(), "registers.png");

  ASSERT_TRUE(ChooseLanguage("es"));
  EXPECT_EQ(Registers()->windowTitle(), "Registros");
  EXPECT_EQ(Registers()->SBLoadRegisters->text(), "Cargar");
  EXPECT_EQ(Registers()->RGPetrolGas->title(), "N/G");
  EXPECT_EQ(Cell(3, 5), "4.00") << "the language leaves the statistics alone";
  Picture(Registers(), "registers-es.png");
  Registers()->hide();
  // Required after UseCataloguesInEnglish, so that Spanish does not carry into the next test.
  plat::ResetTranslations();
}

}  // namespace
