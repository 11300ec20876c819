// The main window's status bar: whatever a panel shows, the panels keep their places and their texts
// fit, in English and, after a language switch, in Spanish, with the shipped catalogues.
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

  // Every text on `panel` in turn: no panel moves or changes its width, and the text fits its panel
  // (a file name need not: its panel shortens it).
  void ExpectPanelsStay(TFMain& window, StatusPanel panel, const std::vector<std::string>& texts,
                        bool textsFit = true) {
    const std::array<QRect, 5> start = Places(window);
    for (const std::string& text : texts) {
      SCOPED_TRACE(text);
      window.SetStatusPanelText(panel, text);
      const std::array<QRect, 5> now = Places(window);
      for (int other = 0; other < 5; ++other)
        EXPECT_EQ(now[std::size_t(other)], start[std::size_t(other)]) << kPanels[std::size_t(other)];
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
  for (QAction* item : window.Menu("SMLanguage")->actions())
    if (item->data().toString() == "es") item->trigger();
  ASSERT_EQ(LoadMessageText(4387), "Equipo en Modo de Arranque");
  {
    SCOPED_TRACE("Spanish");
    ExpectEveryPanelKeepsItsPlace(window);
  }
  window.Session.MarkSaved();
  window.close();
}

}  // namespace
