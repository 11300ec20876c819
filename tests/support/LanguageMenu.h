#pragma once
// Help > Language as the user works it.

#include <QAction>
#include <QMenu>
#include <QString>

#include "app/TFMain.h"

// The entry of the language of `code`; null when the menu offers none.
inline QAction* LanguageItem(const TFMain& window, const QString& code) {
  for (QAction* item : window.Menu("SMLanguage")->actions())
    if (item->data().toString() == code) return item;
  return nullptr;
}

// Chooses the language of `code` as the user does; false when the menu offers none.
inline bool ChooseLanguage(const TFMain& window, const QString& code) {
  QAction* item = LanguageItem(window, code);
  if (!item) return false;
  item->trigger();
  return true;
}
