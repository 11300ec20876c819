// The main window's status bar: whatever a panel shows, its text fits and the other panels keep their
// places (the ECU panel follows its text, and the file name with it), and a file name of usual length
// shows whole at the window's own size, in English and, after a language switch, in Spanish, with the
// shipped catalogues.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "ProgramFolderFixture.h"
#include "app/StartupValues.h"
#include "app/TFMain.h"
#include "platform/MessageText.h"
#include "platform/qt/Translation.h"
#include "session/MainTimer.h"
#include "support/LanguageMenu.h"

// A panel's place as the failures read it.
void PrintTo(const QRect& place, std::ostream* out) {
  *out << "x " << place.x() << ", width " << place.width();
}

namespace {

constexpr std::array<const char*, 5> kPanels = {"StatusComm", "TrellikVersion", "DolvexVersion",
                                                "SPNombreArchivo", "SPConfiguracionModificada"};

class StatusBar : public ProgramCataloguesTest {
 protected:
  QLabel* Panel(TFMain& window, int panel) {
    return window.statusBar()->findChild<QLabel*>(kPanels[static_cast<std::size_t>(panel)]);
  }
  std::array<QRect, 5> Places(TFMain& window) {
    QApplication::processEvents();  // the status bar lays its panels out again
    std::array<QRect, 5> places;
    for (int panel = 0; panel < 5; ++panel) places[std::size_t(panel)] = Panel(window, panel)->geometry();
    return places;
  }

  // Every text on `panel` in turn: no other panel moves or changes its width (but the panels that
  // follow the ECU panel's text), and the text fits its panel (a file name need not: its panel
  // shortens it).
  void ExpectPanelsStay(TFMain& window, StatusPanel panel, const std::vector<std::string>& texts,
                        bool textsFit = true) {
    const std::array<QRect, 5> start = Places(window);
    const bool ecu = panel == StatusPanel::DolvexVersion;
    for (const std::string& text : texts) {
      SCOPED_TRACE(text);
      window.SetStatusPanelText(panel, text);
      const std::array<QRect, 5> now = Places(window);
      for (int other = 0; other < 5; ++other) {
        const auto which = static_cast<StatusPanel>(other);
        if (ecu && (which == StatusPanel::DolvexVersion || which == StatusPanel::SPNombreArchivo)) continue;
        EXPECT_EQ(now[std::size_t(other)], start[std::size_t(other)]) << kPanels[std::size_t(other)];
      }
      const QLabel* shown = Panel(window, static_cast<int>(panel));
      if (textsFit) {
        EXPECT_LE(shown->fontMetrics().horizontalAdvance(QString::fromStdString(text)),
                  shown->contentsRect().width());
      }
    }
    EXPECT_LE(start[4].right(), window.statusBar()->width()) << "the last panel is in the window";
  }

  // The texts each panel can show, in the current language.
  void ExpectEveryPanelKeepsItsPlace(TFMain& window) {
    ExpectPanelsStay(window, StatusPanel::StatusComm,
                     {LoadMessageText(1025), LoadMessageText(1026), LoadMessageText(1029),
                      LoadMessageText(4387), "Conectando", "Identificando", "Obteniendo Configuración",
                      "Error Leyendo Configuración", "Enviando Configuración", "Enviando Configuración 0",
                      "Error Enviando Configuración", LoadMessageText(1029)});
    ExpectPanelsStay(window, StatusPanel::TrellikVersion,
                     {"COM 1", "COM 25", InterfaceVersionText(0x405), InterfaceVersionText(0xFFFF), ""});
    ExpectPanelsStay(
        window, StatusPanel::DolvexVersion,
        {"N.F.", EcuModelText(0x16, 0) + " V " + FirmwareVersionText(0x379) + SerialNumberText(4001234),
         EcuModelText(27, 0x00C0) + " V " + FirmwareVersionText(0xFFFF) + SerialNumberText(0xFFFFFFFE), ""});
    ExpectPanelsStay(window, StatusPanel::SPConfiguracionModificada, {LoadMessageText(1042), ""});
    ExpectPanelsStay(window, StatusPanel::SPNombreArchivo,
                     {"a.qzp", "Palio 1.4 GNC cliente Gómez, segunda visita 2026-12-14.qzp", ""}, false);
  }
};

TEST_F(StatusBar, PanelsKeepTheirPlacesWhateverTheyShowAlsoAfterALanguageSwitch) {
  TFMain window;
  window.show();
  {
    SCOPED_TRACE("English");
    ExpectEveryPanelKeepsItsPlace(window);
  }
  ASSERT_TRUE(ChooseLanguage(window, "es"));
  ASSERT_EQ(LoadMessageText(4387), "Equipo en Modo de Arranque");
  {
    SCOPED_TRACE("Spanish");
    ExpectEveryPanelKeepsItsPlace(window);
  }
  window.Session.MarkSaved();
  window.close();
}

TEST_F(StatusBar, AFileNameOfTwentyFiveLettersShowsWholeAtTheWindowsOwnSizeWithItsPathAsTooltip) {
  TFMain window;
  window.show();
  const std::string folder = "/home/installer/Clientes 2026/";
  const std::string name = "corolla-2015-ABC123-b.qzp";
  ASSERT_EQ(name.size(), 25u);
  QLabel* panel = Panel(window, int(StatusPanel::SPNombreArchivo));
  for (const char* language : {"en", "es"}) {
    ASSERT_TRUE(ChooseLanguage(window, language));
    // Off line, and with an ECU on line as the connect sequence shows it; the configuration unsaved.
    for (const std::string& ecu :
         {std::string(),
          EcuPanelText(EcuModelText(0x16, 6 << 5), FirmwareVersionText(0x379), SerialNumberText(4001234))}) {
      SCOPED_TRACE(std::string(language) + " ECU \"" + ecu + "\"");
      window.SetStatusPanelText(StatusPanel::StatusComm, LoadMessageText(1029));
      window.SetStatusPanelText(StatusPanel::TrellikVersion, InterfaceVersionText(0x405));
      window.SetStatusPanelText(StatusPanel::DolvexVersion, ecu);
      window.SetStatusPanelText(StatusPanel::SPConfiguracionModificada, LoadMessageText(1042));
      window.Session.SetCurrentFilePath(folder + name);
      window.Session.ShowFileName(window.Session.CurrentFilePath());
      Places(window);
      EXPECT_EQ(panel->text().toStdString(), name);
      EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()), panel->contentsRect().width());
      EXPECT_EQ(panel->toolTip().toStdString(), folder + name);
      EXPECT_LE(Places(window)[4].right(), window.statusBar()->width());
    }
  }
  // A reference configuration shows its name behind "Ref-" while its path is still the current one.
  window.Session.SetCurrentFilePath(folder + "ref-a.qzp");
  window.SetStatusPanelText(StatusPanel::SPNombreArchivo, "Ref-ref-a.qzp");
  window.Session.SetCurrentFilePath("");
  EXPECT_EQ(panel->toolTip().toStdString(), folder + "ref-a.qzp");
  // No file: no name and no tooltip.
  window.Session.SetCurrentFilePath("");
  window.Session.ShowFileName(window.Session.CurrentFilePath());
  EXPECT_EQ(panel->toolTip(), "");
  window.Session.MarkSaved();
  window.close();
}

}  // namespace
