#pragma once
// The main window's language side: its title and message texts in the current language, the languages
// that have a catalogue with their names, the Help > Language menu and the switch it makes.

#include <QString>
#include <QStringList>
#include <array>

class QAction;
class TFMain;
class WindowSet;

class MainWindowLanguages {
 public:
  // `windows` are the main window's others, retranslated after it by a switch.
  MainWindowLanguages(TFMain& window, const WindowSet& windows) : window_(window), windows_(windows) {}
  MainWindowLanguages(const MainWindowLanguages&) = delete;
  MainWindowLanguages& operator=(const MainWindowLanguages&) = delete;

  // Lists the languages, puts the saved one in use and fills the language menu, the one in use checked.
  void BuildMenu();
  // Fills WindowTexts and sets the window title.
  void LoadWindowTexts();
  // Switches the program to the language of a language menu item.
  void MILanguageSelect(QAction* item);

  // Title and message texts in the current language; entry 0 is also the window title.
  std::array<QString, 11> WindowTexts;
  QStringList LanguageCodes;  // languages with a catalogue
  QStringList LanguageNames;  // their names, entry by entry

 private:
  TFMain& window_;
  const WindowSet& windows_;
};
