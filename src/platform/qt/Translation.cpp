/*
 * Looks up the program's texts in gettext-style catalogues and writes the translations into the
 * string properties of Qt object trees. All settings and loaded catalogues live in one
 * process-wide State guarded by stateMutex. The default domain's catalogue is loaded lazily, on
 * the first lookup, from the environment's language, and again whenever UseLanguage or
 * SetLocaleFolder changes its inputs. Bound domains load their file on first use and keep the
 * result, even a failed load, until they are rebound or the locale folder changes. Tree
 * translation stores each property's original text on the object as a dynamic property, which is
 * what lets a later call switch an already translated tree to another language.
 */
#include "platform/qt/Translation.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHash>
#include <QMenu>
#include <QMetaProperty>
#include <QObject>
#include <QTabBar>
#include <QVariant>
#include <QWidget>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/MessageText.h"
#include "platform/qt/MoCatalog.h"

namespace plat {
namespace {

// The key kept for an empty domain name, and the name of the per-language catalogue file under
// LC_MESSAGES.
const QString kDefaultDomain = QStringLiteral("default");
// Dynamic property names kept on translated objects: the opt-out flag, and the original item texts
// of combo boxes and tab bars.
constexpr const char* kNoTranslate = "_mvNoTranslate";
constexpr const char* kItemMsgids = "_mvMsgidItems";
constexpr const char* kTabMsgids = "_mvMsgidTabs";

// The whole translation configuration. Replacing it with freshState() is how ResetTranslations
// returns everything, including the built-in exclusions, to the start.
struct State {
  QString localeFolder;
  QString currentLanguage;
  bool languageChosen = false;
  // Empty either when no language has been chosen yet or when no catalogue could be loaded; lookUp
  // treats both as "return the msgid".
  std::optional<MoCatalog> defaultCatalogue;  // of the current language
  std::map<QString, QString> boundFiles;      // domain -> file
  // An entry that holds nullopt records a failed load, so the file is not read again on every
  // lookup.
  std::map<QString, std::optional<MoCatalog>> boundCatalogues;
  std::set<QByteArray> ignoredClasses;
  std::set<std::pair<QByteArray, QByteArray>> ignoredProperties;
};

void addBuiltInExclusions(State& s) {
  // What a user typed is data, never a catalogue key.
  s.ignoredProperties.emplace("QLineEdit", "text");
}

State freshState() {
  State s;
  addBuiltInExclusions(s);
  return s;
}

std::recursive_mutex stateMutex;
State& state() {
  // Built on first use, so the built-in exclusions are present before any tree is translated.
  static State instance = freshState();
  return instance;
}

QString catalogPath(const QString& folder, const QString& code, const QString& domain) {
  return QDir(folder).filePath(code + "/LC_MESSAGES/" + domain + ".mo");
}

QString normalisedDomain(const QString& domain) {
  return domain.isEmpty() ? kDefaultDomain : domain;
}

// "es_ES.UTF-8@euro" -> "es_ES.UTF-8@euro", "es_ES", "es": the catalogues tried, best first.
QStringList languageCandidates(const QString& code) {
  QStringList candidates{code};
  QString plain = code;
  // Drops the "@modifier" part first and then the ".codeset" part.
  plain = plain.section('@', 0, 0).section('.', 0, 0);
  if (!candidates.contains(plain)) candidates << plain;
  const QString language = plain.section('_', 0, 0);
  if (!candidates.contains(language)) candidates << language;
  // Removes the empty entry a code such as "_ES" or "" would produce, so no empty folder name is
  // tried.
  candidates.removeAll(QString());
  return candidates;
}

std::optional<MoCatalog> loadLanguageCatalogue(const State& s, const QString& code) {
  // Without a locale folder no catalogue exists, and every text stays in English.
  if (s.localeFolder.isEmpty()) return std::nullopt;
  for (const QString& candidate : languageCandidates(code)) {
    // A code is a folder name; a path separator or a parent reference never comes from a catalogue.
    if (candidate.contains('/') || candidate.contains('\\') || candidate.startsWith('.')) continue;
    if (auto catalogue = MoCatalog::load(catalogPath(s.localeFolder, candidate, kDefaultDomain)))
      return catalogue;
  }
  return std::nullopt;
}

void chooseStartLanguage(State& s) {
  // Runs once: after UseLanguage has set languageChosen, the environment is never consulted again.
  if (s.languageChosen) return;
  s.languageChosen = true;
  s.currentLanguage = SystemLanguage();
  s.defaultCatalogue = loadLanguageCatalogue(s, s.currentLanguage);
}

QString lookUp(const QString& domain, const QString& msgid) {
  // An empty msgid is returned as it is, because gettext catalogues keep their header under the
  // empty key.
  if (msgid.isEmpty()) return msgid;
  std::lock_guard lock(stateMutex);
  State& s = state();
  const QString name = normalisedDomain(domain);
  const MoCatalog* catalogue = nullptr;
  if (name == kDefaultDomain) {
    chooseStartLanguage(s);
    if (s.defaultCatalogue) catalogue = &*s.defaultCatalogue;
  } else {
    auto bound = s.boundFiles.find(name);
    if (bound == s.boundFiles.end()) return msgid;
    auto cached = s.boundCatalogues.find(name);
    // The first lookup in a bound domain loads its file; rebinding or SetLocaleFolder erases the
    // cached entry, so the next lookup reloads it.
    if (cached == s.boundCatalogues.end())
      cached = s.boundCatalogues.emplace(name, MoCatalog::load(bound->second)).first;
    if (cached->second) catalogue = &*cached->second;
  }
  if (!catalogue) return msgid;
  const QString* text = catalogue->find(msgid);
  return text ? *text : msgid;
}

// --- widget trees ---

bool classIgnored(const QObject* object) {
  std::lock_guard lock(stateMutex);
  for (const QByteArray& name : state().ignoredClasses)
    if (object->inherits(name.constData())) return true;
  return false;
}

// An exclusion matches on the property name and on the object inheriting the listed class, so
// excluding QLineEdit "text" also covers its subclasses.
bool propertyIgnored(const QObject* object, const char* property) {
  std::lock_guard lock(stateMutex);
  for (const auto& [className, name] : state().ignoredProperties)
    if (name == property && object->inherits(className.constData())) return true;
  return false;
}

// Per-property dynamic property names: the original text used as the key, and the text last
// written. For "toolTip" these are "_mvMsgid_toolTip" and "_mvWritten_toolTip".
QByteArray msgidProperty(const char* property) {
  return QByteArray("_mvMsgid_") + property;
}

QByteArray writtenProperty(const char* property) {
  return QByteArray("_mvWritten_") + property;
}

// The text of one property in the current language, looked up by the text it had when first
// translated. A text the program set since the last translation (it is no longer the one written
// then) is never overwritten: it becomes the property's new original.
void translateProperty(QObject* object, const char* property, const QString& domain) {
  const int index = object->metaObject()->indexOfProperty(property);
  if (index < 0) return;
  const QMetaProperty meta = object->metaObject()->property(index);
  // Only writable QString properties are touched; a name the class lacks, or one of another type,
  // is skipped silently.
  if (!meta.isWritable() || meta.metaType().id() != QMetaType::QString) return;
  if (propertyIgnored(object, property)) return;
  const QByteArray keyName = msgidProperty(property);
  const QByteArray writtenName = writtenProperty(property);
  const QString present = meta.read(object).toString();
  QString msgid;
  const QVariant stored = object->property(keyName.constData());
  // Example: a button first shows "Open", which is stored as its msgid and then written in Spanish
  // as "Abrir". When the tree is later switched to French, the present text "Abrir" equals the
  // written text, so "Open" is looked up again. If the program had meanwhile set "Save", the texts
  // would differ and "Save" would become the msgid.
  if (stored.isValid() && object->property(writtenName.constData()).toString() == present) {
    msgid = stored.toString();
  } else {
    msgid = present;
    // An empty text has nothing to translate. Setting both keys to an invalid QVariant removes
    // them, so a text set later starts afresh.
    if (msgid.isEmpty()) {
      object->setProperty(keyName.constData(), QVariant());
      object->setProperty(writtenName.constData(), QVariant());
      return;
    }
    object->setProperty(keyName.constData(), msgid);
  }
  // A menu entry's shortcut label follows a tab and is not part of the text.
  const qsizetype tab = msgid.indexOf('\t');
  // Example: "Open\tCtrl+O" looks up only "Open" and appends "\tCtrl+O" unchanged.
  const QString text = tab < 0 ? lookUp(domain, msgid) : lookUp(domain, msgid.left(tab)) + msgid.mid(tab);
  if (present != text) meta.write(object, text);
  // Records what the property actually holds after the write, because that is what the comparison
  // at the next translation reads back.
  object->setProperty(writtenName.constData(), meta.read(object).toString());
}

// Translates a list of item texts (combo box items, tab texts) from the msgids the owner keeps; a list
// whose length changed was refilled and starts over from its present texts.
template <typename Owner, typename GetText, typename SetText>
void translateItems(Owner* owner, const char* keyName, GetText text, SetText setText, const QString& domain) {
  QStringList present;
  for (int i = 0; i < owner->count(); ++i) present << (owner->*text)(i);
  QStringList msgids = owner->property(keyName).toStringList();
  // An owner seen for the first time, or one with a different item count, takes its present texts
  // as msgids.
  if (!owner->property(keyName).isValid() || msgids.size() != present.size()) {
    msgids = present;
    owner->setProperty(keyName, present);
  }
  for (int i = 0; i < msgids.size(); ++i)
    if (!msgids[i].isEmpty()) (owner->*setText)(i, lookUp(domain, msgids[i]));
}

void translateTree(QObject* object, const QString& domain) {
  // Returning here also skips every child, so an excluded object or class shields its whole
  // subtree.
  if (object->property(kNoTranslate).toBool() || classIgnored(object)) return;
  if (auto* action = qobject_cast<QAction*>(object)) {
    // A menu's own action mirrors the menu's title, which is translated with the menu.
    if (auto* menu = qobject_cast<QMenu*>(action->parent()); menu && menu->menuAction() == action) return;
    // An action's tool tip and icon text follow its text unless set apart.
    for (const char* property : {"text", "statusTip", "whatsThis"})
      translateProperty(object, property, domain);
  } else {
    // Properties a class lacks are skipped inside translateProperty, so one list serves every kind
    // of widget.
    for (const char* property : {"text", "title", "windowTitle", "toolTip", "statusTip", "whatsThis",
                                 "placeholderText", "accessibleName", "accessibleDescription"})
      translateProperty(object, property, domain);
  }
  if (auto* combo = qobject_cast<QComboBox*>(object))
    translateItems(combo, kItemMsgids, &QComboBox::itemText, &QComboBox::setItemText, domain);
  if (auto* tabs = qobject_cast<QTabBar*>(object))
    translateItems(tabs, kTabMsgids, &QTabBar::tabText, &QTabBar::setTabText, domain);
  const QObjectList children = object->children();  // a copy: translation may add none, but be safe
  for (QObject* child : children) translateTree(child, domain);
}

}  // namespace

void SetLocaleFolder(const QString& folder) {
  std::lock_guard lock(stateMutex);
  State& s = state();
  s.localeFolder = folder;
  s.boundCatalogues.clear();
  // The cached default catalogue is reloaded only when a language has already been chosen;
  // otherwise the first lookup loads it from the new folder.
  if (s.languageChosen) s.defaultCatalogue = loadLanguageCatalogue(s, s.currentLanguage);
}

QString LocaleFolder() {
  std::lock_guard lock(stateMutex);
  return state().localeFolder;
}

QStringList GetListOfLanguages(const QString& domain) {
  // Takes the folder under the lock, then probes the disk without holding it. Each subfolder
  // counts only when its catalogue of the domain loads.
  QString folder = LocaleFolder();
  if (folder.isEmpty()) return {};
  const QString name = normalisedDomain(domain);
  QStringList codes;
  for (const QString& code : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
    if (MoCatalog::load(catalogPath(folder, code, name))) codes << code;
  return codes;
}

void bindtextdomainToFile(const QString& domain, const QString& moPath) {
  std::lock_guard lock(stateMutex);
  State& s = state();
  const QString name = normalisedDomain(domain);
  // The file is used for every language; only the default domain follows the current language.
  s.boundFiles[name] = moPath;
  s.boundCatalogues.erase(name);
}

void UseLanguage(const QString& code) {
  std::lock_guard lock(stateMutex);
  State& s = state();
  s.languageChosen = true;
  s.currentLanguage = code;
  // The code is stored even when no catalogue loads, so GetCurrentLanguage reports it while texts
  // stay in English.
  s.defaultCatalogue = loadLanguageCatalogue(s, code);
}

QString GetCurrentLanguage() {
  std::lock_guard lock(stateMutex);
  chooseStartLanguage(state());
  return state().currentLanguage;
}

QString SystemLanguage() {
  // The first variable that is set decides, even when it names the C locale; of a colon list such
  // as LANGUAGE="pt_BR:pt" only "pt_BR" is used. LANG="C.UTF-8" reduces to "C" and gives "en".
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    QString value = qEnvironmentVariable(variable).section(':', 0, 0);
    if (value.isEmpty()) continue;
    value = value.section('@', 0, 0).section('.', 0, 0);
    if (value.isEmpty() || value == "C" || value == "POSIX") return QStringLiteral("en");
    return value;
  }
  return QStringLiteral("en");
}

QString Translate(const QString& msgid) {
  return lookUp(kDefaultDomain, msgid);
}

QString TranslateInDomain(const QString& domain, const QString& msgid) {
  return lookUp(domain, msgid);
}

void TP_GlobalIgnoreClass(const char* className) {
  std::lock_guard lock(stateMutex);
  state().ignoredClasses.emplace(className);
}

void TP_GlobalIgnoreClassProperty(const char* className, const char* propertyName) {
  std::lock_guard lock(stateMutex);
  state().ignoredProperties.emplace(className, propertyName);
}

void ExcludeFromTranslation(QObject* object) {
  if (object) object->setProperty(kNoTranslate, true);
}

void TranslateComponent(QObject* root, const QString& domain) {
  if (root) translateTree(root, domain);
}

// The stored msgid properties are what let this second walk of the tree reach the new language
// from texts already translated.
void RetranslateComponent(QObject* root, const QString& domain) {
  if (root) translateTree(root, domain);
}

void InstallMessageTranslator() {
  // From then on every message passed through the message translator is decoded from UTF-8, looked
  // up in the default domain and returned re-encoded as UTF-8.
  setMessageTranslator([](std::string_view english) {
    return Translate(QString::fromUtf8(english.data(), qsizetype(english.size()))).toStdString();
  });
}

void ResetTranslations() {
  std::lock_guard lock(stateMutex);
  state() = freshState();
}

}  // namespace plat
