// What a screen reader says of every window of the program, in English and in Spanish, as the
// program's catalogues show it: every read-out, control, picture and grid a user reaches has a name,
// no two of a window share one, and each is the label the eye uses, in the language in use. What
// the main window lets the user click says its state; the grids give their cells; nothing hidden is
// offered.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <map>
#include <set>

#include "ProgramFolderFixture.h"
#include "app/MainWindowEntries.h"
#include "app/TFMain.h"
#include "components/ImageControl.h"
#include "components/ThermometerBar.h"
#include "diagnosis/TFDiagnosisAutoCalib.h"
#include "editors/TFMapeo.h"
#include "link/LiveWords.h"
#include "platform/qt/TSortGrid.h"
#include "platform/qt/Translation.h"
#include "session/LiveState.h"
#include "support/FakeLink.h"
#include "support/LanguageMenu.h"
#include "support/WaitUntil.h"

namespace {

// The roles of what a user reads or sets, and of buttons, which their texts name. A combo box is
// left out: on this platform its name is its value, and its label reaches a screen reader as the
// relation of the label made its buddy.
const std::set<QAccessible::Role> kValueRoles = {
    QAccessible::EditableText, QAccessible::SpinBox, QAccessible::Slider, QAccessible::List,
    QAccessible::Table,        QAccessible::Tree,    QAccessible::Graphic};
const std::set<QAccessible::Role> kButtonRoles = {QAccessible::PushButton, QAccessible::CheckBox,
                                                  QAccessible::RadioButton, QAccessible::ButtonMenu,
                                                  QAccessible::ButtonDropDown};

struct Spoken {
  QWidget* control;
  QString name;
  bool button;
};

// What a screen reader says of each control the user meets in `window`.
std::vector<Spoken> SpokenControls(QWidget* window) {
  std::vector<Spoken> spoken;
  for (QWidget* control : window->findChildren<QWidget*>()) {
    if (control->window() != window || !control->isVisibleTo(window)) continue;
    // The edit inside a spin box or combo box is read as part of it.
    const QWidget* parent = control->parentWidget();
    if (qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent)) continue;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    if (!accessible || accessible->state().invisible) continue;
    const bool button = kButtonRoles.contains(accessible->role());
    if (!button && !kValueRoles.contains(accessible->role())) continue;
    spoken.push_back({control, accessible->text(QAccessible::Name), button});
  }
  return spoken;
}

QStringList NameFaults(QWidget* window) {
  QStringList faults;
  std::map<QString, QStringList> byName;
  for (const Spoken& control : SpokenControls(window)) {
    if (control.name.isEmpty()) faults << control.control->objectName() + " has no name";
    // Buttons of one text in different groups (a Reset per group) are told apart by their group.
    if (!control.button) byName[control.name] << control.control->objectName();
  }
  for (const auto& [name, controls] : byName)
    if (!name.isEmpty() && controls.size() > 1)
      faults << QStringLiteral("\"%1\" names %2").arg(name, controls.join(", "));
  return faults;
}

std::string NameOf(QWidget* control) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
  return accessible ? accessible->text(QAccessible::Name).toStdString() : "no interface";
}

class ScreenReaderNames : public ProgramCataloguesTest {
 protected:
  void SetUp() override {
    ProgramCataloguesTest::SetUp();
    window_ = std::make_unique<TFMain>();
    window_->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    window_->Session.MarkSaved();
    window_->close();
    window_.reset();
    ProgramCataloguesTest::TearDown();
  }

  // Help > Language, as the user chooses it.
  void Choose(const QString& code) {
    ASSERT_TRUE(ChooseLanguage(*window_, code)) << "no language " << code.toStdString();
    QApplication::processEvents();
  }

  QWidget* Control(const char* window, const char* name) {
    QWidget* found = window_->Window(window)->findChild<QWidget*>(name);
    if (!found) ADD_FAILURE() << window << " has no " << name;
    return found;
  }

  std::unique_ptr<TFMain> window_;
};

TEST_F(ScreenReaderNames, EveryControlOfEveryWindowHasANameOfItsOwnInBothLanguages) {
  const auto t = [](const char* text) { return plat::Translate(QString::fromUtf8(text)).toStdString(); };
  for (const char* language : {"en", "es"}) {
    SCOPED_TRACE(language);
    Choose(language);
    for (const WindowRow& row : ProgramTable().windows) {
      QWidget* shown = window_->Window(row.name);
      if (!shown) continue;
      shown->show();
      PumpFor(50ms);
      for (const QString& fault : NameFaults(shown)) ADD_FAILURE() << row.name << ": " << fault.toStdString();
      if (row.name == "FDiagnosis") {
        // Named after their own row label, not after the group they share.
        EXPECT_EQ(NameOf(Control("FDiagnosis", "GEConsumption")), t("Odometer"));
        EXPECT_EQ(NameOf(Control("FDiagnosis", "GEVIG1_OFF")), t("Gas Inj. 1") + ", " + t("Off"));
      }
      if (row.name == "FAngulos") {
        EXPECT_EQ(NameOf(Control("FAngulos", "GE_VID2_IN2_P1_A")), t("Cylinder 2") + ", P1, " + t("Angle"));
      }
      shown->hide();
    }
    for (const QString& fault : NameFaults(window_.get())) ADD_FAILURE() << "FMain: " << fault.toStdString();
  }
  EXPECT_NE(t("Odometer"), "Odometer") << "the Spanish catalogue names the odometer";
}

// A window on the screen while the language changes is named in the new language at once.
TEST_F(ScreenReaderNames, AShownWindowIsNamedAgainInTheNewLanguage) {
  window_->ShowWindow("FDiagnosis");
  QApplication::processEvents();
  QWidget* odometer = Control("FDiagnosis", "GEConsumption");
  EXPECT_EQ(NameOf(odometer), "Odometer");
  Choose("es");
  EXPECT_EQ(NameOf(odometer), plat::Translate("Odometer").toStdString());
  EXPECT_NE(NameOf(odometer), "Odometer");
}

// What a reader hears of the shown controls of the main window that go by `name`: each one's role
// and description, "button: Gas, gas level: 3/4", one per line.
std::string Heard(QWidget* window, const QString& name) {
  QStringList heard;
  for (QWidget* control : window->findChildren<QWidget*>()) {
    if (!control->isVisibleTo(window)) continue;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    if (!accessible || accessible->state().invisible || accessible->text(QAccessible::Name) != name) continue;
    const QString role = accessible->role() == QAccessible::Button ? "button" : "other";
    heard << role + ": " + accessible->text(QAccessible::Description);
  }
  return heard.join('\n').toStdString();
}

// The ECU's state as the dashboard shows it: what the fuel switch, the lamps and the cylinder bars
// say of it, in both languages; pressing them does what a click does.
TEST_F(ScreenReaderNames, TheMainWindowsSwitchLampsAndCylinderBarsSayTheirState) {
  const auto t = [](const char* text) { return plat::Translate(QString::fromUtf8(text)); };
  FakeLink link;
  window_->SessionTimer()->stop();
  link.linkState[0] = 2;
  window_->SetLink(&link);
  link.vid[kVidFirmwareVersion] = 0x379;
  struct State {
    const char* what;
    int fuelMode;  // -1: no ECU on line
    int gasLevel;
    std::int16_t gasCuts, petrolOn, activeErrors, storedErrors;
    const char* fuelSwitch;
    const char* fuelLamp;
    const char* errorLamp;     // nullptr: not shown
    const char* cylinders[5];  // cylinders 1 to 5: both bars say it
  };
  const State states[] = {
      {"no ECU", -1, 0, 0, 0, 0, 0, "No ECU on line", "Off", nullptr, {"", "", "", "", ""}},
      {"on gas",
       2,
       3,
       0b0010,
       0b0100,
       1,
       0,
       "Gas, gas level: 3/4",
       "Gas",
       "Active errors",
       {"On gas", "Gas injector cut", "On petrol", "On gas", ""}},
      {"on petrol with gas on reserve",
       1,
       0,
       0,
       0,
       0,
       4,
       "Petrol, gas level: reserve",
       "Petrol",
       "Stored errors",
       {"On petrol", "On petrol", "On petrol", "On petrol", ""}},
  };
  for (const char* language : {"en", "es"}) {
    Choose(language);
    for (const State& state : states) {
      SCOPED_TRACE(std::string(language) + ", " + state.what);
      if (state.fuelMode < 0) {
        window_->ClearDashboard();
      } else {
        link.vid[kVidStatusWord] = FakeLink::Status(state.fuelMode, 4);
        link.vid[kVidGasLevel] = std::int16_t(state.gasLevel);
        link.vid[kVidGasInjectorCuts] = state.gasCuts;
        link.vid[kVidPetrolInjectorCuts] = state.petrolOn;
        link.vid[kVidActiveErrorsLow] = state.activeErrors;
        link.vid[kVidStoredErrorsLow] = state.storedErrors;
        CopyLiveWords(window_->Session, link);
        window_->RefreshDashboard();
      }
      QApplication::processEvents();
      const auto button = [&](const char* description) {
        return ("button: " + t(description)).toStdString();
      };
      EXPECT_EQ(Heard(window_.get(), t("Fuel Switch")), button(state.fuelSwitch));
      EXPECT_EQ(Heard(window_.get(), t("Fuel Lamp")), button(state.fuelLamp));
      EXPECT_EQ(Heard(window_.get(), t("ERROR")), state.errorLamp ? button(state.errorLamp) : "");
      // A bar without a cylinder, or while no ECU is on line, says what a click on it does.
      const char* petrolHint =
          "Click here to change from petrol to gas and from gas to petrol in this cylinder";
      const char* gasHint = "Click here to enable/disable Gas injection in this cylinder";
      for (int cylinder = 1; cylinder <= 5; ++cylinder) {
        const QByteArray n = QByteArray::number(cylinder);
        const char* said = state.cylinders[cylinder - 1];
        EXPECT_EQ(Heard(window_.get(), t(("Cylinder " + n + " Petrol Injector").constData())),
                  button(*said ? said : petrolHint))
            << cylinder;
        EXPECT_EQ(Heard(window_.get(), t(("Cylinder " + n + " Gas Injector").constData())),
                  button(*said ? said : gasHint))
            << cylinder;
      }
      // No lamp picture is offered beside the caption that speaks for it.
      for (PanelImage lamp :
           {PanelImage::imLedGasVerde, PanelImage::imLedGasRojo, PanelImage::imLedGasRojoOff,
            PanelImage::imLedErrorRojo, PanelImage::imLedErrorAmarillo})
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(window_->Picture(lamp))->state().invisible);
    }
  }
  EXPECT_NE(t("Fuel Switch"), "Fuel Switch") << "the Spanish catalogue names the switch";

  // A reader presses them as a click does: the fuel switch toggles the fuel, a gas bar cuts its
  // cylinder's gas injector.
  const auto press = [&](const QString& name) {
    for (QWidget* control : window_->findChildren<QWidget*>()) {
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
      if (!control->isVisibleTo(window_.get()) || !accessible || accessible->text(QAccessible::Name) != name)
        continue;
      ASSERT_NE(accessible->actionInterface(), nullptr);
      accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
      return;
    }
    ADD_FAILURE() << "nothing named " << name.toStdString();
  };
  link.sent.clear();
  press(t("Fuel Switch"));
  press(t("Cylinder 1 Gas Injector"));
  ASSERT_EQ(link.sent.size(), 2u);
  EXPECT_EQ(link.sent[0].second, EcuCommandFrame{0x00});
  EXPECT_EQ(link.sent[1].second, (EcuCommandFrame{0x03, 0x14}));
  window_->SetLink(nullptr);
}

// A grid is read as a table: its cells with their texts, its label cells as headers, the selected
// and focused cell.
TEST_F(ScreenReaderNames, TheGridsGiveTheirCellsTheSelectedCellAndItsValue) {
  auto* editor = static_cast<TFMapeo*>(window_->Window("FMapeo"));
  auto* monitor = static_cast<TFDiagnosisAutoCalib*>(window_->Window("FDiagnosisAutoCalib"));
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(monitor, nullptr);
  window_->ShowWindow("FMapeo");
  QApplication::processEvents();
  plat::TSortGrid* map = editor->SGMapeo;
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(map);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->role(), QAccessible::Table);
  EXPECT_EQ(table->text(QAccessible::Name).toStdString(), "Correcting Map");
  QAccessibleTableInterface* cells = table->tableInterface();
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(cells->rowCount(), map->RowCount());
  EXPECT_EQ(cells->columnCount(), map->ColCount());
  EXPECT_EQ(table->childCount(), map->RowCount() * map->ColCount());

  editor->activateWindow();
  map->setFocus();
  map->SetSelection({3, 2, 3, 2});
  QApplication::processEvents();
  ASSERT_TRUE(map->hasFocus());
  QAccessibleInterface* cell = cells->cellAt(2, 3);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->role(), QAccessible::Cell);
  EXPECT_EQ(cell->text(QAccessible::Name), map->Cell(3, 2));
  EXPECT_FALSE(cell->text(QAccessible::Name).isEmpty()) << "the map's percentage";
  EXPECT_TRUE(cell->state().selected);
  EXPECT_EQ(table->indexOfChild(cell), 2 * map->ColCount() + 3);
  EXPECT_EQ(table->child(2 * map->ColCount() + 3), cell);
  ASSERT_EQ(cells->selectedCells().size(), 1);
  EXPECT_EQ(cells->selectedCells()[0], cell);
  QAccessibleTableCellInterface* place = cell->tableCellInterface();
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->rowIndex(), 2);
  EXPECT_EQ(place->columnIndex(), 3);
  ASSERT_EQ(place->columnHeaderCells().size(), 1);
  EXPECT_EQ(place->columnHeaderCells()[0]->role(), QAccessible::ColumnHeader);
  EXPECT_EQ(place->columnHeaderCells()[0]->text(QAccessible::Name), map->Cell(3, 0));
  ASSERT_EQ(place->rowHeaderCells().size(), 1);
  EXPECT_EQ(place->rowHeaderCells()[0]->text(QAccessible::Name), map->Cell(0, 2));
  EXPECT_TRUE(cell->rect().intersects(QRect(map->mapToGlobal(QPoint(0, 0)), map->size())));
  // A screen reader's bridge asks a column's header of the column's top cell, and a row's header of
  // the row's first cell: each column's engine speed and each row's pressure.
  for (int col = 1; col < map->ColCount(); ++col) {
    SCOPED_TRACE(col);
    QAccessibleInterface* top = cells->cellAt(0, col);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(top->tableCellInterface(), nullptr);
    const QList<QAccessibleInterface*> headers = top->tableCellInterface()->columnHeaderCells();
    ASSERT_FALSE(headers.isEmpty());
    EXPECT_EQ(headers[0]->text(QAccessible::Name), map->Cell(col, 0));
    EXPECT_FALSE(map->Cell(col, 0).isEmpty());
  }
  for (int row = 1; row < map->RowCount(); ++row) {
    SCOPED_TRACE(row);
    QAccessibleInterface* first = cells->cellAt(row, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->tableCellInterface(), nullptr);
    const QList<QAccessibleInterface*> headers = first->tableCellInterface()->rowHeaderCells();
    ASSERT_FALSE(headers.isEmpty());
    EXPECT_EQ(headers[0]->text(QAccessible::Name), map->Cell(0, row));
    EXPECT_FALSE(map->Cell(0, row).isEmpty());
  }

  // The selection moved: the reader is on the cell it moved to.
  map->SetSelection({4, 5, 4, 5});
  EXPECT_EQ(table->focusChild(), cells->cellAt(5, 4));
  EXPECT_TRUE(cells->cellAt(5, 4)->state().focused);
  EXPECT_FALSE(cell->state().selected);

  // The monitor's grid, its header row empty, is a table of its own name.
  window_->ShowWindow("FDiagnosisAutoCalib");
  QApplication::processEvents();
  QAccessibleInterface* assist = QAccessible::queryAccessibleInterface(monitor->SGAssist);
  ASSERT_NE(assist, nullptr);
  EXPECT_EQ(assist->role(), QAccessible::Table);
  EXPECT_EQ(assist->text(QAccessible::Name).toStdString(), "Assist Values");
  ASSERT_NE(assist->tableInterface(), nullptr);
  EXPECT_EQ(assist->tableInterface()->rowCount(), monitor->SGAssist->RowCount());
  EXPECT_EQ(assist->tableInterface()->cellAt(1, 0)->role(), QAccessible::Cell);
  EXPECT_EQ(assist->tableInterface()->cellAt(0, 0)->role(), QAccessible::ColumnHeader);
}

// At 11 pt a caption of the map editor's hidden analysis tab lies beside the map: the map is still
// read by its own caption, in both languages.
TEST_F(ScreenReaderNames, TheMapIsReadByItsOwnCaptionAtElevenPoints) {
  const QFont platformFont = QApplication::font();
  QFont large = platformFont;
  large.setPointSizeF(11);
  QApplication::setFont(large);
  window_->Session.MarkSaved();
  window_->close();
  window_ = std::make_unique<TFMain>();
  window_->show();
  for (const char* language : {"en", "es"}) {
    SCOPED_TRACE(language);
    Choose(language);
    window_->ShowWindow("FMapeo");
    PumpFor(50ms);
    auto* editor = static_cast<TFMapeo*>(window_->Window("FMapeo"));
    EXPECT_EQ(NameOf(editor->SGMapeo), plat::Translate("Correcting Map").toStdString());
    editor->hide();
  }
  QApplication::setFont(platformFont);
}

// The map editor's analysis tabs, hidden, are not offered; its map tab is, as the one selected.
TEST_F(ScreenReaderNames, HiddenTabsAreNotOffered) {
  auto* editor = static_cast<TFMapeo*>(window_->Window("FMapeo"));
  ASSERT_NE(editor, nullptr);
  window_->ShowWindow("FMapeo");
  QApplication::processEvents();
  QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(editor->PCMaps->tabBar());
  ASSERT_NE(tabs, nullptr);
  QStringList offered;
  for (int i = 0; i < tabs->childCount(); ++i) {
    QAccessibleInterface* tab = tabs->child(i);
    if (tab && !tab->state().invisible) offered << tab->text(QAccessible::Name);
  }
  EXPECT_EQ(offered, QStringList{"Correcting Map"});
  ASSERT_EQ(tabs->childCount(), 1);
  EXPECT_TRUE(tabs->child(0)->state().selected);
  EXPECT_EQ(tabs->indexOfChild(tabs->child(0)), 0);
}

}  // namespace
