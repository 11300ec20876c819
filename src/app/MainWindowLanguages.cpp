/*
 * Builds the Help > Language menu from the languages that have a catalogue and loads the title and
 * message texts. It also switches languages: the main window is retranslated first, then the other
 * windows in their order, and then the lists are refilled. Texts set at run time are shown again,
 * and the new code is saved only at the end.
 */
#include "app/MainWindowLanguages.h"

#include <QAction>
#include <QMenu>

#include "app/StartupValues.h"
#include "app/TFMain.h"
#include "app/WindowSet.h"
#include "platform/qt/QtMessageText.h"
#include "platform/qt/Translation.h"

void MainWindowLanguages::BuildMenu() {
  // LanguageNames starts as a copy of the codes so that each name stays at the same index as its
  // code, which the menu loop below relies on.
  LanguageCodes = plat::GetListOfLanguages(QStringLiteral("default"));
  LanguageNames = LanguageCodes;
  plat::bindtextdomainToFile(QStringLiteral("languagecodes"), plat::LocaleFolder() + "/languagecodes.mo");
  for (QString& name : LanguageNames) name = plat::TranslateInDomain(QStringLiteral("languagecodes"), name);
  TOpcionesAvanzadas& options = window_.Options;
  // With no saved code, the language already in use stays in use, and the check below compares
  // against that language.
  if (!options.LangCode().empty()) plat::UseLanguage(QString::fromStdString(options.LangCode()));

  // Each code is compared with this as it stands; when no code matches, no item starts checked.
  const QString current = plat::GetCurrentLanguage().toLower();
  QMenu* languageMenu = window_.Menu("SMLanguage");
  for (qsizetype i = 0; i < LanguageNames.size(); ++i) {
    auto* item = new QAction(LanguageNames[i], languageMenu);
    item->setObjectName("MI" + LanguageCodes[i]);
    item->setData(LanguageCodes[i]);  // the code travels with the item, whatever its name
    item->setCheckable(true);
    item->setChecked(LanguageCodes[i] == current);
    plat::ExcludeFromTranslation(item);  // language names stay in their own language
    QObject::connect(item, &QAction::triggered, &window_, [this, item] { MILanguageSelect(item); });
    languageMenu->addAction(item);
  }
}

void MainWindowLanguages::LoadWindowTexts() {
  WindowTexts[0] = plat::Text(1024) + " " + AppVersion;
  WindowTexts[1] = plat::Text(1032);
  WindowTexts[2] = plat::Text(1034);
  WindowTexts[3] = plat::Text(1044);
  WindowTexts[4] = plat::Text(1035);
  WindowTexts[5] = plat::Text(1036);
  WindowTexts[7] = plat::Text(1037);
  WindowTexts[6] = plat::Text(1038);
  WindowTexts[8] = plat::Text(1040);
  WindowTexts[9] = plat::Text(1041);
  WindowTexts[10] = plat::Text(1042);
  // An empty title text leaves the previous title in place instead of blanking the window title.
  if (!WindowTexts[0].isEmpty()) window_.setWindowTitle(WindowTexts[0]);
}

void MainWindowLanguages::MILanguageSelect(QAction* item) {
  QMenu* languageMenu = window_.Menu("SMLanguage");
  // Every item is cleared here so that only the chosen one ends up checked.
  for (QAction* other : languageMenu->actions()) other->setChecked(false);
  // Read from the item's data rather than its caption, which is kept in the language's own tongue.
  const QString code = item->data().toString();
  {
    CanvasHold hold(window_.Canvas);
    // Sets the shown interface version back to -1, so the next notices tick sets that entry's
    // caption again in the new language.
    window_.Upgrades().ShowInterfaceEntryAgain();
    item->setChecked(true);
    plat::UseLanguage(code);
    plat::RetranslateComponent(&window_);
    for (QWidget* window : windows_.RetranslationOrder()) plat::RetranslateComponent(window);
    windows_.RefillLists();
    windows_.RenameShownControls();
    // The lambda captions, the unsaved-state text and the notice were set at run time: show them
    // again.
    window_.ResetLambdaLayout();
    LoadWindowTexts();
    window_.FitStatusPanels();
    // The unsaved-configuration text is only put back while the configuration is still unsaved.
    if (window_.Session.ConfigUnsaved())
      window_.SetStatusPanelText(StatusPanel::SPConfiguracionModificada, WindowTexts[10].toStdString());
    window_.ShowNoticeAgain();
  }
  // Kept once the windows speak the new language, so that a failure to keep it is told in it too.
  window_.Options.SetLangCode(code.toStdString());
}
