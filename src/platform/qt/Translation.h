#pragma once
// Run-time translation of window texts and messages from the catalogues of the program folder.
//
// Layout: <locale folder>/<code>/LC_MESSAGES/default.mo holds the default text domain of one language;
// other domains are bound to single files (the language names: <locale folder>/languagecodes.mo).
// The English text is the key of every message. The current language is process-wide: taken from the
// environment at start, changed by UseLanguage.
//
// Windows are translated property by property: each translatable text of a widget tree (texts,
// titles, tool tips, accessible names, combo box items, tab texts) is looked up by the text it had when first
// translated, which the object keeps, so a later RetranslateComponent can put the tree into another
// language. Classes, class properties and single objects can be excluded (value read-outs, language
// names).

#include <QString>
#include <QStringList>

class QObject;

namespace plat {

// Where the catalogues are: normally the program folder's "locale". Forgets loaded catalogues.
void SetLocaleFolder(const QString& folder);
QString LocaleFolder();

// The language codes that have a readable catalogue of `domain` in the locale folder, sorted. A
// catalogue that cannot be read (malformed, not a regular file) does not count.
QStringList GetListOfLanguages(const QString& domain = QStringLiteral("default"));
// Binds a text domain to one catalogue file, whatever the language.
void bindtextdomainToFile(const QString& domain, const QString& moPath);

// Switches the current language. "es_ES" uses the "es_ES" catalogue or, lacking it, "es"; a code
// without a catalogue leaves every text in English. The current language stays the code given.
void UseLanguage(const QString& code);
QString GetCurrentLanguage();
// The language the environment asks for (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), e.g. "es_ES"; "en"
// for the C locale or none.
QString SystemLanguage();

// A text of the default domain in the current language; the text itself when there is no
// translation.
QString Translate(const QString& msgid);
// The same in a named domain ("" or "default": the default domain).
QString TranslateInDomain(const QString& domain, const QString& msgid);

// Never translate objects of this class (nor anything inside them).
void TP_GlobalIgnoreClass(const char* className);
// Never translate this property of objects of this class.
void TP_GlobalIgnoreClassProperty(const char* className, const char* propertyName);
// Never translate this object, nor anything inside it.
void ExcludeFromTranslation(QObject* object);

// Translates the texts of `root` and of every object inside it into the current language.
void TranslateComponent(QObject* root, const QString& domain = {});
// Translates again, into the current language, a tree translated before; objects added since are
// translated from their present texts.
void RetranslateComponent(QObject* root, const QString& domain = {});

// Makes LoadMessageText translate through the default domain.
void InstallMessageTranslator();

// Back to the start: no locale folder, no bound domains, no exclusions, the system language.
void ResetTranslations();

}  // namespace plat

// Marks a window's design text, translated later through its widget, so that the catalogue check
// finds it in the source.
#define N_(text) text
