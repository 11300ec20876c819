// The catalogue reader and the translation layer: catalogues as msgfmt writes them, malformed ones,
// languages of the locale folder, message texts and widget trees translated back and forth.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QWidget>
#include <cstring>
#include <functional>

#include "ProgramFolderFixture.h"
#include "app/TFMain.h"
#include "platform/qt/MoCatalog.h"

using plat::MoCatalog;

namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void PutWord(QByteArray& bytes, int offset, quint32 value) {  // little-endian, as msgfmt writes here
  for (int i = 0; i < 4; ++i) bytes[offset + i] = char((value >> (8 * i)) & 0xff);
}

const Messages kSpanish = {{"Petrol", "Nafta"}, {"Ünïcode", "Ñandú"}, {"&File", "&Archivo"}};

// A catalogue whose `entries` keys and texts all point at one string of `length` bytes: a small file
// whose entries, taken one by one, hold 2 x entries x length bytes of text.
QByteArray SharedStringCatalogue(int entries, int length) {
  const int originals = 28;
  const int translations = originals + entries * 8;
  const int text = translations + entries * 8;
  QByteArray bytes(text + length + 1, '\0');
  PutWord(bytes, 0, 0x950412de);
  PutWord(bytes, 8, quint32(entries));
  PutWord(bytes, 12, quint32(originals));
  PutWord(bytes, 16, quint32(translations));
  for (int i = 0; i < entries; ++i) {
    for (const int table : {originals, translations}) {
      PutWord(bytes, table + 8 * i, quint32(length));
      PutWord(bytes, table + 8 * i + 4, quint32(text));
    }
  }
  std::memset(bytes.data() + text, 'a', std::size_t(length));
  return bytes;
}

}  // namespace

TEST(MoCatalog, ReadsCataloguesOfBothByteOrders) {
  QTemporaryDir temp;
  for (const QString& order : {QStringLiteral("little"), QStringLiteral("big")}) {
    SCOPED_TRACE(order.toStdString());
    const QString path = temp.path() + "/" + order + ".mo";
    ASSERT_TRUE(CompileCatalogue(PoText(kSpanish), path, {"--endianness=" + order}));
    const auto catalogue = MoCatalog::load(path);
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->size(), 3);
    for (const auto& [id, text] : kSpanish) {
      ASSERT_NE(catalogue->find(id), nullptr) << id.toStdString();
      EXPECT_EQ(*catalogue->find(id), text);
    }
    EXPECT_EQ(catalogue->find("Gas"), nullptr);
    EXPECT_TRUE(catalogue->header().contains("charset=UTF-8"));
  }
}

TEST(MoCatalog, RefusesMalformedFilesWhole) {
  QTemporaryDir temp;
  const QString path = temp.path() + "/good.mo";
  ASSERT_TRUE(CompileCatalogue(PoText(kSpanish), path));
  const QByteArray good = ReadAll(path);
  ASSERT_TRUE(MoCatalog::parse(good));
  // The header's words: 8 count, 12 originals table, 16 translations table.
  const struct {
    const char* name;
    std::function<void(QByteArray&)> spoil;
  } cases[] = {
      {"empty", [](QByteArray& b) { b.clear(); }},
      {"shorter than its header", [](QByteArray& b) { b.truncate(20); }},
      {"foreign magic", [](QByteArray& b) { b[0] = 'X'; }},
      {"unknown major revision", [](QByteArray& b) { PutWord(b, 4, 0x00020000); }},
      {"cut in its strings", [](QByteArray& b) { b.truncate(b.size() - 10); }},
      {"count beyond the file", [](QByteArray& b) { PutWord(b, 8, 0x10000000); }},
      {"table beyond the file", [](QByteArray& b) { PutWord(b, 16, 0xfffffff0); }},
      {"string beyond the file",
       [](QByteArray& b) {
         const int originals = int(quint8(b[12])) | int(quint8(b[13])) << 8;
         PutWord(b, originals + 8 + 4, 0xffffff00);  // offset of the second msgid
       }},
      {"string length beyond the file",
       [](QByteArray& b) {
         const int translations = int(quint8(b[16])) | int(quint8(b[17])) << 8;
         PutWord(b, translations + 8, 0x7fffffff);
       }},
  };
  for (const auto& c : cases) {
    QByteArray bytes = good;
    c.spoil(bytes);
    EXPECT_FALSE(MoCatalog::parse(bytes)) << c.name;
  }
  // Only regular files are read.
  EXPECT_FALSE(MoCatalog::load(temp.path()));
  EXPECT_FALSE(MoCatalog::load(temp.path() + "/missing.mo"));
}

TEST(MoCatalog, RefusesACatalogueWhoseEntriesWouldHoldTooMuchText) {
  // 200,000 entries over one string of 400 bytes: a file of 3.2 MB that asks for 160 MB. A longer
  // string asks for any amount the machine does not have.
  const QByteArray sharing = SharedStringCatalogue(200000, 400);
  EXPECT_LT(sharing.size(), MoCatalog::kMaxFileSize);
  EXPECT_FALSE(MoCatalog::parse(sharing));
  // The same shape within the bound is a catalogue like any other.
  const auto within = MoCatalog::parse(SharedStringCatalogue(1000, 400));
  ASSERT_TRUE(within);
  EXPECT_EQ(within->size(), 1);
}

class TranslationLayer : public ProgramFolderTest {};

TEST_F(TranslationLayer, ACatalogueWithTooMuchTextIsNotOfferedAndTheProgramStartsInEnglish) {
  AddCatalogue("en", {});
  ASSERT_TRUE(WriteFile(folder_ + "locale/xx/LC_MESSAGES/default.mo", SharedStringCatalogue(200000, 400)));
  ASSERT_TRUE(WriteFile(settingsFile(), "[OpcionesAvanzadasW]\nLangCode=xx\n"));

  EXPECT_EQ(plat::GetListOfLanguages(), QStringList{"en"});
  TFMain window;
  EXPECT_TRUE(window.windowTitle().startsWith("Dolvex Tunning Tool Version "))
      << window.windowTitle().toStdString();
  EXPECT_EQ(window.Entry("Abrir1")->text(), "&Open");
  QStringList offered;
  for (QAction* item : window.Menu("SMLanguage")->actions()) offered << item->data().toString();
  EXPECT_EQ(offered, QStringList{"en"});
}

TEST_F(TranslationLayer, ListsReadableLanguagesAndFallsBackToTheLanguageOfARegion) {
  AddCatalogue("es", kSpanish);
  AddCatalogue("en", {});
  ASSERT_TRUE(
      WriteFile(folder_ + "locale/zz/LC_MESSAGES/default.mo", QByteArray("\xde\x12\x04\x95 broken", 12)));
  QDir().mkpath(folder_ + "locale/fr/LC_MESSAGES");  // a folder without a catalogue

  EXPECT_EQ(plat::GetListOfLanguages(), (QStringList{"en", "es"}));

  plat::UseLanguage("es_ES");
  EXPECT_EQ(plat::GetCurrentLanguage(), "es_ES");
  EXPECT_EQ(plat::Translate("Petrol"), "Nafta");
  EXPECT_EQ(plat::Translate("Not in the catalogue"), "Not in the catalogue");

  // A malformed catalogue or none at all: everything stays English.
  for (const char* code : {"zz", "fr", "../es"}) {
    plat::UseLanguage(code);
    EXPECT_EQ(plat::Translate("Petrol"), "Petrol") << code;
  }
}

TEST_F(TranslationLayer, MessageTextsFollowTheCurrentLanguage) {
  EXPECT_EQ(LoadMessageText(1037), "Petrol");  // no catalogue at all
  AddCatalogue("es", kSpanish);
  plat::UseLanguage("es");
  EXPECT_EQ(LoadMessageText(1037), "Nafta");
  EXPECT_EQ(LoadMessageText(1038), "Gas");  // not in the catalogue
  EXPECT_EQ(LoadMessageText(plat::MessageId::runtime(99999)), "");
}

TEST_F(TranslationLayer, BoundDomainsReadTheirOwnFile) {
  AddLanguageNames({{"es", "Español"}});
  EXPECT_EQ(plat::TranslateInDomain("languagecodes", "es"), "es");  // not bound yet
  plat::bindtextdomainToFile("languagecodes", folder_ + "locale/languagecodes.mo");
  EXPECT_EQ(plat::TranslateInDomain("languagecodes", "es"), "Español");
  EXPECT_EQ(plat::TranslateInDomain("languagecodes", "en"), "en");
}

TEST_F(TranslationLayer, WidgetTreesTranslateAndTranslateBack) {
  AddCatalogue("es", {{"Petrol", "Nafta"},
                      {"&File", "&Archivo"},
                      {"Open", "Abrir"},
                      {"Gas", "GAS-ES"},
                      {"Tab", "Pestaña"},
                      {"Tip", "Consejo"},
                      {"Kept", "Traducido"}});
  QWidget window;
  auto* label = new QLabel("Petrol", &window);
  label->setToolTip("Tip");
  auto* menu = new QMenu("&File", &window);
  auto* entry = menu->addAction("Open\tCtrl+F5");
  auto* combo = new QComboBox(&window);
  combo->addItems({"Petrol", "Gas"});
  auto* tabs = new QTabWidget(&window);
  tabs->addTab(new QWidget, "Tab");
  auto* typed = new QLineEdit("Petrol", &window);
  typed->setAccessibleName("Gas");  // what a screen reader calls it is a window text
  auto* excluded = new QLabel("Kept", &window);
  plat::ExcludeFromTranslation(excluded);
  auto* panel = new QWidget(&window);
  auto* nested = new QLabel("Petrol", panel);
  plat::TP_GlobalIgnoreClass("QTabWidget");

  plat::UseLanguage("es");
  plat::TranslateComponent(&window);
  EXPECT_EQ(label->text(), "Nafta");
  EXPECT_EQ(label->toolTip(), "Consejo");
  EXPECT_EQ(menu->title(), "&Archivo");
  EXPECT_EQ(entry->text(), "Abrir\tCtrl+F5");
  EXPECT_EQ(combo->itemText(0), "Nafta");
  EXPECT_EQ(combo->itemText(1), "GAS-ES");
  EXPECT_EQ(tabs->tabText(0), "Tab");  // class excluded, with what it holds
  EXPECT_EQ(typed->text(), "Petrol");  // typed text is data
  EXPECT_EQ(typed->accessibleName(), "GAS-ES");
  EXPECT_EQ(excluded->text(), "Kept");  // excluded object
  EXPECT_EQ(nested->text(), "Nafta");

  // Back to English and again to Spanish: every text comes from its original, not from a translation.
  plat::UseLanguage("en");
  plat::RetranslateComponent(&window);
  EXPECT_EQ(label->text(), "Petrol");
  EXPECT_EQ(entry->text(), "Open\tCtrl+F5");
  EXPECT_EQ(combo->itemText(1), "Gas");
  EXPECT_EQ(typed->accessibleName(), "Gas");
  plat::UseLanguage("es");
  plat::RetranslateComponent(&window);
  EXPECT_EQ(menu->title(), "&Archivo");
  EXPECT_EQ(combo->itemText(0), "Nafta");

  // A combo box refilled with other items starts over from its new texts.
  combo->clear();
  combo->addItem("Petrol");
  plat::RetranslateComponent(&window);
  EXPECT_EQ(combo->itemText(0), "Nafta");
  EXPECT_EQ(combo->count(), 1);
}

TEST_F(TranslationLayer, TextsSetAtRunTimeSurviveLanguageSwitches) {
  AddCatalogue("es", {{"Petrol", "Nafta"}, {"Tip", "Consejo"}, {"Gas", "GAS-ES"}});
  QWidget window;
  auto* reading = new QLabel("Petrol", &window);
  reading->setToolTip("Tip");
  auto* later = new QLabel(&window);
  plat::TranslateComponent(&window);

  reading->setText("42 km");  // the program writes its read-out
  plat::UseLanguage("es");
  plat::RetranslateComponent(&window);
  EXPECT_EQ(reading->text(), "42 km");
  EXPECT_EQ(reading->toolTip(), "Consejo");

  reading->setText("43 km");
  later->setText("Gas");  // a text that appears at run time is translated from what it is
  plat::UseLanguage("en");
  plat::RetranslateComponent(&window);
  EXPECT_EQ(reading->text(), "43 km");
  EXPECT_EQ(reading->toolTip(), "Tip");
  plat::UseLanguage("es");
  plat::RetranslateComponent(&window);
  EXPECT_EQ(reading->text(), "43 km");
  EXPECT_EQ(later->text(), "GAS-ES");
}
