// What a screen reader says of every window of the program, in English and in Spanish, as the
// program's catalogues show it: every read-out and control a user reaches has a name, no two of a
// window share one, and each is the label the eye uses, in the language in use.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <map>
#include <set>

#include "ProgramFolderFixture.h"
#include "app/MainWindowEntries.h"
#include "app/TFMain.h"
#include "platform/qt/Translation.h"
#include "support/LanguageMenu.h"
#include "support/WaitUntil.h"

namespace {

// The roles of what a user reads or sets, and of buttons, which their texts name. A combo box is
// left out: on this platform its name is its value, and its label reaches a screen reader as the
// relation of the label made its buddy.
const std::set<QAccessible::Role> kValueRoles = {QAccessible::EditableText, QAccessible::SpinBox,
                                                 QAccessible::Slider,       QAccessible::List,
                                                 QAccessible::Table,        QAccessible::Tree};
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
    if (!accessible) continue;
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

}  // namespace
