#include "app/MainWindowLanguages.h"

#include <QAction>
#include <QMenu>

#include "app/StartupValues.h"
#include "app/TFMain.h"
#include "app/WindowSet.h"
#include "platform/MessageText.h"
#include "platform/qt/Translation.h"

void MainWindowLanguages::BuildMenu() {
  LanguageCodes = plat::GetListOfLanguages(QStringLiteral("default"));
  LanguageNames = LanguageCodes;
  plat::bindtextdomainToFile(QStringLiteral("languagecodes"), plat::LocaleFolder() + "/languagecodes.mo");
  for (QString& name : LanguageNames) name = plat::TranslateInDomain(QStringLiteral("languagecodes"), name);
  TOpcionesAvanzadas& options = window_.Options;
  if (!options.LangCode().empty()) plat::UseLanguage(QString::fromStdString(options.LangCode()));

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
  const auto text = [](plat::MessageId id) { return QString::fromStdString(LoadMessageText(id)); };
  WindowTexts[0] = text(1024) + " " + AppVersion;
  WindowTexts[1] = text(1032);
  WindowTexts[2] = text(1034);
  WindowTexts[3] = text(1044);
  WindowTexts[4] = text(1035);
  WindowTexts[5] = text(1036);
  WindowTexts[7] = text(1037);
  WindowTexts[6] = text(1038);
  WindowTexts[8] = text(1040);
  WindowTexts[9] = text(1041);
  WindowTexts[10] = text(1042);
  if (!WindowTexts[0].isEmpty()) window_.setWindowTitle(WindowTexts[0]);
}

void MainWindowLanguages::MILanguageSelect(QAction* item) {
  QMenu* languageMenu = window_.Menu("SMLanguage");
  for (QAction* other : languageMenu->actions()) other->setChecked(false);
  const QString code = item->data().toString();
  CanvasHold hold(window_.Canvas);
  window_.Upgrades().ShowInterfaceEntryAgain();
  item->setChecked(true);
  window_.Options.SetLangCode(code.toStdString());
  plat::UseLanguage(code);
  plat::RetranslateComponent(&window_);
  for (QWidget* window : windows_.RetranslationOrder()) plat::RetranslateComponent(window);
  windows_.RefillLists();
  // The lambda captions and the unsaved-state text were set at run time: show them again.
  window_.ResetLambdaLayout();
  LoadWindowTexts();
  if (window_.Session.ConfigUnsaved)
    window_.SetStatusPanelText(StatusPanel::SPConfiguracionModificada, WindowTexts[10].toStdString());
}
