/*
 * Checks the program options object, whose constructor loads five values from a settings store and
 * derives missing paths from the start folder it is given. A store that does not yet exist gets
 * all five defaults in one write, and an existing store is only read. Each setter writes just its
 * own key and returns 0 on success or -1 when refused or not written. Either way it keeps the new
 * value for the run. Problems from loading or writing are held until TellProblemsTo gives them to
 * a window, once until a later write succeeds, and their texts pass through whatever translator is
 * installed at that moment.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>
#include <chrono>
#include <filesystem>
#include <future>

#include "TextFileTestSupport.h"
#include "platform/MessageText.h"
#include "platform/RegularFile.h"
#include "platform/qt/IniSettingsStore.h"
#include "session/ProgramOptions.h"
#include "session/TextFileAccess.h"
#include "support/AnotherUser.h"
#include "support/FakeMainWindow.h"
#include "support/FileSizeLimit.h"

using Values = std::vector<std::pair<std::string, std::string>>;

namespace {

// Lists the five options in the order a full write records them, so the result compares directly
// with an entry of store.writes.
Values AllFive(const TOpcionesAvanzadas& o) {
  return {{"PathEntrada", o.PathEntrada()},
          {"PathFirmware", o.PathFirmware()},
          {"PathConfs", o.PathConfs()},
          {"LangCode", o.LangCode()},
          {"InsUrl", o.InsUrl()}};
}

}  // namespace

// A fresh in-memory store counts as not existing. The constructor derives both paths from the
// start folder, leaves the language empty, takes the default update address and records all five
// in one write.
TEST(ProgramOptions, FirstStartWritesTheDefaults) {
  plat::MemorySettingsStore store;
  TOpcionesAvanzadas options(store, "/home/installer/work");

  EXPECT_EQ(options.PathEntrada(), "/home/installer/work");
  EXPECT_EQ(options.PathFirmware(), "/home/installer/work/Firmware");
  EXPECT_EQ(options.PathConfs(), "/home/installer/work/Reference");
  EXPECT_EQ(options.LangCode(), "");
  EXPECT_EQ(options.InsUrl(), DefaultUpdateUrl());
  EXPECT_EQ(DefaultUpdateUrl().rfind("https://", 0), 0u);
  // The tail compared is exactly 22 characters, the length of the suffix literal; changing one
  // means changing the other.
  EXPECT_EQ(DefaultUpdateUrl().substr(DefaultUpdateUrl().size() - 22), "/files/upn/Corvana.txt");
  EXPECT_FALSE(options.IsForeignUpdateUrl());
  ASSERT_EQ(store.writes.size(), 1u);
  EXPECT_EQ(store.writes[0], AllFive(options));

  // The next start reads them back and writes nothing.
  TOpcionesAvanzadas again(store, "/elsewhere");
  // Now that the store holds values, the new start folder is ignored for every option and the load
  // writes nothing back.
  EXPECT_EQ(AllFive(again), AllFive(options));
  EXPECT_EQ(store.writes.size(), 1u);
}

TEST(ProgramOptions, AValueThatCannotBeReadKeepsOnlyItsOwnDefault) {
  const Values stored = {{"PathEntrada", "/stored/in"},
                         {"PathFirmware", "/stored/fw"},
                         {"PathConfs", "/stored/ref"},
                         {"LangCode", "es"},
                         {"InsUrl", UpdateServerPrefix() + "mirror.txt"}};
  const Values defaults = {{"PathEntrada", "/start"},
                           {"PathFirmware", "/start/Firmware"},
                           {"PathConfs", "/start/Reference"},
                           {"LangCode", ""},
                           {"InsUrl", DefaultUpdateUrl()}};
  // Each pass leaves one key out of an existing store. For example, missing == 1 drops
  // PathFirmware, which becomes "/start/Firmware" while the other four keep their stored text.
  for (std::size_t missing = 0; missing < stored.size(); ++missing) {
    plat::MemorySettingsStore store;
    store.exists = true;
    for (std::size_t i = 0; i < stored.size(); ++i)
      if (i != missing) store.values.insert(stored[i]);
    TOpcionesAvanzadas options(store, "/start");
    Values expected = stored;
    expected[missing] = defaults[missing];
    EXPECT_EQ(AllFive(options), expected) << stored[missing].first;

    // A later change writes its own value only: the stored ones stay, and so does the missing one.
    ASSERT_EQ(options.SetLangCode("de"), 0);
    ASSERT_FALSE(store.writes.empty());
    EXPECT_EQ(store.writes.back(), (Values{{"LangCode", "de"}})) << stored[missing].first;
    // Index 3 is LangCode, the key the setter writes itself, so only then is the missing key
    // present afterwards; any other default taken on load stays unwritten.
    EXPECT_EQ(store.values.count(stored[missing].first), missing == 3 ? 1u : 0u) << stored[missing].first;
  }
}

TEST(ProgramOptions, SettersChangeTheirOwnOptionAndWriteOnlyIt) {
  plat::MemorySettingsStore store;
  TOpcionesAvanzadas options(store, "/start");
  EXPECT_EQ(options.SetPathEntrada("/confs/"), 0);
  EXPECT_EQ(options.SetPathFirmware("/firmware"), 0);
  EXPECT_EQ(options.SetLangCode("pt"), 0);
  const Values expected = {{"PathEntrada", "/confs/"},
                           {"PathFirmware", "/firmware"},
                           {"PathConfs", "/start/Reference"},
                           {"LangCode", "pt"},
                           {"InsUrl", DefaultUpdateUrl()}};
  // One write from the first start plus one per setter call: 1 + 3 = 4, the last holding only
  // LangCode.
  ASSERT_EQ(store.writes.size(), 4u);
  EXPECT_EQ(store.writes.back(), (Values{{"LangCode", "pt"}}));
  EXPECT_EQ(AllFive(options), expected);
  EXPECT_EQ(TOpcionesAvanzadas(store, "/elsewhere").PathEntrada(), "/confs/");

  // Texts up to 511 characters are kept whole; longer ones are refused, also when stored.
  const std::string longest(TOpcionesAvanzadas::kMaxTextLength, 'x');
  std::string accented;
  // Each pass appends two bytes, so this text is twice kMaxTextLength in bytes yet still accepted
  // below: the limit counts characters, not bytes.
  for (std::size_t i = 0; i < TOpcionesAvanzadas::kMaxTextLength; ++i) accented += "\xC3\xA9";
  EXPECT_EQ(options.SetPathFirmware(longest), 0);
  EXPECT_EQ(options.SetPathEntrada(accented), 0);
  // One character over the limit returns -1, records no write and leaves the earlier value in
  // effect.
  EXPECT_EQ(options.SetLangCode(longest + "x"), -1);
  EXPECT_EQ(options.SetPathEntrada(std::string(10000, 'p')), -1);
  EXPECT_EQ(options.LangCode(), "pt");
  EXPECT_EQ(options.PathEntrada(), accented);
  // Only the two accepted setters added writes: 4 + 2 = 6.
  EXPECT_EQ(store.writes.size(), 6u);

  // A stored text over the limit is refused on load as well, so that option falls back to the
  // default from the new start folder while values within the limit read as stored.
  store.values["PathConfs"] = longest + "y";
  TOpcionesAvanzadas reloaded(store, "/start");
  EXPECT_EQ(reloaded.PathConfs(), "/start/Reference");
  EXPECT_EQ(reloaded.PathFirmware(), longest);
}

TEST(ProgramOptions, AnUnavailableStoreLeavesTheDefaultsInEffect) {
  plat::MemorySettingsStore store;
  // failOpen makes the store unusable: the constructor keeps its defaults, and a setter still
  // changes the value in memory but returns -1 with no write recorded.
  store.failOpen = true;
  TOpcionesAvanzadas options(store, "/start");
  EXPECT_EQ(options.PathEntrada(), "/start");
  EXPECT_EQ(options.SetLangCode("es"), -1);
  EXPECT_EQ(options.LangCode(), "es");  // in effect for this run
  EXPECT_TRUE(store.writes.empty());
}

TEST(ProgramOptions, ForeignUpdateAddresses) {
  const std::string prefix = UpdateServerPrefix();
  std::string upper = prefix;
  upper[0] = 'H';
  // The prefix must match exactly and case-sensitively; the prefix alone or anything after it
  // counts as the program's own server, while a changed first letter, the http scheme, a prefix
  // one character short, another host or an empty text is foreign.
  const struct {
    std::string url;
    bool foreign;
  } cases[] = {
      {DefaultUpdateUrl(), false},
      {prefix + "other.txt", false},
      {prefix, false},
      {upper + "Corvana.txt", true},
      {"http" + prefix.substr(5), true},
      {prefix.substr(0, prefix.size() - 1), true},
      {"https://example.invalid/files/upn/Corvana.txt", true},
      {"", true},
  };
  for (const auto& c : cases) {
    plat::MemorySettingsStore store;
    store.exists = true;
    store.values = {{"InsUrl", c.url}};
    TOpcionesAvanzadas options(store, "/start");
    // A foreign address is kept as read, but the load then records one write of the values; an
    // address under the prefix causes no write.
    EXPECT_EQ(options.IsForeignUpdateUrl(), c.foreign) << c.url;
    // A foreign address makes the load write back the values as read.
    EXPECT_EQ(store.writes.size(), c.foreign ? 1u : 0u) << c.url;
    EXPECT_EQ(options.InsUrl(), c.url);
  }
}

TEST(ProgramOptions, IniStoreInTheConfigurationFolder) {
  TempFolder folder;
  const std::string file = folder.File("Corvana/Dolvex Tunning Tool.ini");
  {
    // The file does not exist yet, so this construction writes all five defaults. That is why
    // PathFirmware later reads "/start dir/Firmware" although only two values were set.
    auto store = plat::MakeIniSettingsStore(file, kOptionsGroup);
    TOpcionesAvanzadas options(*store, "/start dir");
    EXPECT_EQ(options.SetPathEntrada("/a path, with \"quotes\" = and ; signs/"), 0);
    EXPECT_EQ(options.SetLangCode("ca\xC3\xA9"), 0);
  }
  const std::string text = texttest::ReadBytes(file);
  // The group appears as an INI section, and PathConfs is present only because of the first-start
  // write of defaults.
  EXPECT_NE(text.find("[OpcionesAvanzadasW]"), std::string::npos);
  EXPECT_NE(text.find("PathConfs="), std::string::npos);
  {
    auto store = plat::MakeIniSettingsStore(file, kOptionsGroup);
    EXPECT_EQ(store->Open(), plat::SettingsStore::OpenResult::Opened);
    TOpcionesAvanzadas options(*store, "/other");
    EXPECT_EQ(options.PathEntrada(), "/a path, with \"quotes\" = and ; signs/");
    EXPECT_EQ(options.PathFirmware(), "/start dir/Firmware");
    EXPECT_EQ(options.LangCode(), "ca\xC3\xA9");
    // Long values are stored whole.
    const std::string tenKilobytes(10000, 'k');
    // WriteValues is the raw store call and is not bound by kMaxTextLength; a 10000-character
    // value reads back whole through a new store on the same file.
    EXPECT_TRUE(store->WriteValues({{"Long", tenKilobytes}}).ok());
    EXPECT_EQ(plat::MakeIniSettingsStore(file, kOptionsGroup)->Value("Long"), tenKilobytes);
  }
  // After the file is replaced by hand, a key it lacks reads as std::nullopt, not as an empty
  // string.
  texttest::WriteBytes(file, "[OpcionesAvanzadasW]\nLangCode=es\n");
  auto store = plat::MakeIniSettingsStore(file, kOptionsGroup);
  EXPECT_EQ(store->Open(), plat::SettingsStore::OpenResult::Opened);
  EXPECT_EQ(store->Value("LangCode"), "es");
  EXPECT_EQ(store->Value("PathConfs"), std::nullopt);

  // A store that cannot be written: its folder is a file.
  texttest::WriteBytes(folder.File("blocked"), "");
  // One component of the parent path is a regular file, so opening fails and a write reports
  // ENOTDIR in its error field.
  auto blocked = plat::MakeIniSettingsStore(folder.File("blocked/options.ini"), kOptionsGroup);
  EXPECT_EQ(blocked->Open(), plat::SettingsStore::OpenResult::Failed);
  EXPECT_EQ(blocked->WriteValues({{"LangCode", "es"}}).error, ENOTDIR);
}

TEST(ProgramOptions, HandEditedValuesAreReadAsWrittenAndARewriteKeepsThemAndTheRestOfTheFile) {
  TempFolder folder;
  const std::string file = folder.File("options.ini");
  const std::string url = UpdateServerPrefix() + "Corvana.txt?v=1,2;lang=es";
  const std::string handEdited =
      "; kept by hand\r\n"
      "[General]\n"
      "Theme=dark, large\n"
      "\n"
      "[OpcionesAvanzadasW]\n"
      "PathConfs=/home/u/Reference, 2023\n"
      "PathEntrada=/home/u/a;b\n"
      "InsUrl=" +
      url +
      "\n"
      "; the installer's note\n"
      "Extra=left alone\n"
      "\n"
      "[Other]\n"
      "K=5\n";
  // Commas, semicolons and the query string in these values are read literally, with no quoting
  // needed.
  texttest::WriteBytes(file, handEdited);
  {
    auto store = plat::MakeIniSettingsStore(file, kOptionsGroup);
    TOpcionesAvanzadas options(*store, "/start");
    EXPECT_EQ(options.PathConfs(), "/home/u/Reference, 2023");
    EXPECT_EQ(options.PathEntrada(), "/home/u/a;b");
    EXPECT_EQ(options.InsUrl(), url);
    ASSERT_EQ(options.SetLangCode("es"), 0);
  }
  const std::string rewritten = texttest::ReadBytes(file);
  // Each fragment must survive the rewrite byte for byte: the carriage return of the first line,
  // the other sections, the unknown key Extra and the comment inside the options group.
  for (const std::string& line :
       {std::string("; kept by hand\r"), std::string("[General]\nTheme=dark, large\n"),
        std::string("PathConfs=/home/u/Reference, 2023\n"), std::string("PathEntrada=/home/u/a;b\n"),
        "InsUrl=" + url + "\n", std::string("; the installer's note\nExtra=left alone\n"),
        std::string("[Other]\nK=5\n")})
    EXPECT_NE(rewritten.find(line), std::string::npos) << line << " in:\n" << rewritten;
  auto store = plat::MakeIniSettingsStore(file, kOptionsGroup);
  TOpcionesAvanzadas again(*store, "/elsewhere");
  EXPECT_EQ(again.PathConfs(), "/home/u/Reference, 2023");
  EXPECT_EQ(again.PathEntrada(), "/home/u/a;b");
  EXPECT_EQ(again.InsUrl(), url);
  EXPECT_EQ(again.LangCode(), "es");
  // The file already existed, so loading wrote no defaults and this value is derived from the
  // latest start folder.
  EXPECT_EQ(again.PathFirmware(), "/elsewhere/Firmware");  // never stored: still the default
}

TEST(ProgramOptions, EveryValueReadsBackAsItWasWritten) {
  TempFolder folder;
  const std::string file = folder.File("options.ini");
  const std::string values[] = {
      " blanks around ", "a, b; c = d", "\"quoted\"", "\"",          "back\\slash \\\"",
      "line\nbreak\r\n", "tab\there",   "@at",        "caf\xC3\xA9", "",
  };
  // Each value is written through one store and read through a new one on the same file, so it
  // must survive the file text itself, including blanks, line breaks and the empty value.
  for (const std::string& value : values) {
    auto store = plat::MakeIniSettingsStore(file, kOptionsGroup);
    ASSERT_TRUE(store->WriteValues({{"PathEntrada", value}}).ok());
    EXPECT_EQ(plat::MakeIniSettingsStore(file, kOptionsGroup)->Value("PathEntrada"), value) << value;
  }
  // A value in quotes, as earlier versions wrote values with commas and semicolons, is read without them.
  texttest::WriteBytes(file,
                       "[OpcionesAvanzadasW]\nPathConfs=\"/home/u/Reference, 2023\"\n"
                       "PathEntrada=\"/home/u/a;b \\\"x\\\" \\\\ \\x1\"\n");
  // Quoted values lose their quotes and have their backslash escapes resolved: an escaped quote
  // becomes a quote, a doubled backslash becomes one, and the \x1 escape becomes the byte with
  // value 1.
  auto store = plat::MakeIniSettingsStore(file, kOptionsGroup);
  EXPECT_EQ(store->Value("PathConfs"), "/home/u/Reference, 2023");
  EXPECT_EQ(store->Value("PathEntrada"), "/home/u/a;b \"x\" \\ \x01");
}

TEST(ProgramOptions, AWriteThatFailsKeepsTheFileAsItWasAndTheUserIsToldOnce) {
  TempFolder folder;
  const std::string file = folder.File("options.ini");
  const std::string handEdited =
      "; kept by hand\n[OpcionesAvanzadasW]\nPathEntrada=/home/u/cars\n"
      "PathConfs=/home/u/Reference\nInsUrl=" +
      DefaultUpdateUrl() + "\nLangCode=en\n\n[Other]\nK=5\n";
  texttest::WriteBytes(file, handEdited);
  auto store = plat::MakeIniSettingsStore(file, kOptionsGroup);
  FakeMainWindow mainWindow;
  TOpcionesAvanzadas options(*store, "/start");
  options.TellProblemsTo(mainWindow);
  plat::setMessageTranslator([](std::string_view english) { return "[es] " + std::string(english); });
  {
    // As on a full disk: the file may not grow to what it holds now.
    const FileSizeLimit limit(handEdited.size() / 2);
    ASSERT_TRUE(limit.set());
    EXPECT_EQ(options.SetLangCode("es"), -1);
    // This second failure adds no message: the window gets one until a write succeeds.
    EXPECT_EQ(options.SetPathEntrada("/home/u/other/"), -1);
  }
  plat::setMessageTranslator(nullptr);
  // Neither failed write changed the file or left another entry in the folder.
  EXPECT_EQ(texttest::ReadBytes(file), handEdited);
  EXPECT_EQ(folder.EntryCount(), 1u) << "no temporary file is left";
  ASSERT_EQ(mainWindow.messages.size(), 1u);
  // Which file, and why, in the user's language.
  EXPECT_EQ(mainWindow.messages[0].text,
            "[es] The program options could not be saved: the folders and the language chosen now last only "
            "until the program closes.\n" +
                file + " ([es] file too large)");
  EXPECT_EQ(mainWindow.messages[0].title, mainWindow.windowTitle);

  // The choices hold for this run, and the next write that succeeds keeps them with the rest of the file.
  EXPECT_EQ(options.LangCode(), "es");
  // This successful write also carries the choices made during the failures, LangCode=es and
  // PathEntrada=/home/u/other/, and keeps the rest of the file.
  ASSERT_EQ(options.SetPathFirmware("/home/u/fw"), 0);
  const std::string rewritten = texttest::ReadBytes(file);
  for (const std::string& line : {std::string("; kept by hand\n"),
                                  std::string("PathConfs=/home/u/Reference\n"), std::string("LangCode=es\n"),
                                  std::string("PathEntrada=/home/u/other/\n"), std::string("[Other]\nK=5\n")})
    EXPECT_NE(rewritten.find(line), std::string::npos) << line << " in:\n" << rewritten;

  // After a write that succeeded, the next failure is told again.
  {
    // A 10-byte limit fails again, and because a write succeeded in between, this failure is told
    // anew, bringing the count to 2.
    const FileSizeLimit limit(10);
    EXPECT_EQ(options.SetLangCode("de"), -1);
  }
  EXPECT_EQ(texttest::ReadBytes(file), rewritten);
  EXPECT_EQ(mainWindow.messages.size(), 2u);
}

TEST(ProgramOptions, AFileThatBeginsWithAByteOrderMarkIsReadAsWrittenAndKeepsIt) {
  TempFolder folder;
  const std::string file = folder.File("options.ini");
  const std::string mark = "\xEF\xBB\xBF";
  texttest::WriteBytes(file, mark + "[OpcionesAvanzadasW]\r\nPathEntrada=/home/u/cars\r\nLangCode=es\r\n");
  auto store = plat::MakeIniSettingsStore(file, kOptionsGroup);
  EXPECT_EQ(store->Open(), plat::SettingsStore::OpenResult::Opened);
  TOpcionesAvanzadas options(*store, "/start");
  EXPECT_EQ(options.PathEntrada(), "/home/u/cars");
  EXPECT_EQ(options.LangCode(), "es");

  ASSERT_EQ(options.SetPathFirmware("/home/u/fw"), 0);
  const std::string text = texttest::ReadBytes(file);
  // The file still starts with the mark and the group header with its CRLF. A search from offset
  // 10 finds no second header, so the rewrite updated the existing group instead of adding one.
  EXPECT_EQ(text.rfind(mark + "[OpcionesAvanzadasW]\r\n", 0), 0u) << text;
  EXPECT_EQ(text.find("[OpcionesAvanzadasW]", 10), std::string::npos) << "one group: " << text;
  auto reread = plat::MakeIniSettingsStore(file, kOptionsGroup);
  TOpcionesAvanzadas again(*reread, "/elsewhere");
  EXPECT_EQ(again.PathFirmware(), "/home/u/fw");
  EXPECT_EQ(again.LangCode(), "es");
}

TEST(ProgramOptions, AnOptionsFileTheUserMayNotWriteIsReadAndOnlyItsWritesFail) {
  TempFolder folder;
  const std::string file = folder.File("options.ini");
  const std::string handSet =
      "[OpcionesAvanzadasW]\nPathEntrada=/home/u/cars\nPathConfs=/srv/Reference\n"
      "LangCode=es\nInsUrl=" +
      UpdateServerPrefix() + "Corvana.txt\n";
  texttest::WriteBytes(file, handSet);
  // Write-protected by hand, in a folder (a home) owned by another user.
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  // The checks inside the lambda collect their failures as text, so an empty returned string means
  // every one of them held.
  const std::string failures = AsAnotherUser([&] {
    std::string found;
    auto store = plat::MakeIniSettingsStore(file, kOptionsGroup);
    FakeMainWindow mainWindow;
    TOpcionesAvanzadas options(*store, "/start");
    options.TellProblemsTo(mainWindow);
    if (options.PathConfs() != "/srv/Reference" || options.PathEntrada() != "/home/u/cars" ||
        options.LangCode() != "es")
      found += "the stored values were not read: " + options.PathEntrada() + ", " + options.PathConfs() +
               ", " + options.LangCode() + "\n";
    if (!mainWindow.messages.empty()) found += "a readable file was told of at start\n";
    if (options.SetLangCode("de") != -1) found += "a write into a protected file succeeded\n";
    // No translator is installed here, so the cause appears in English after the path.
    const std::string told = LoadMessageText(1049) + "\n" + file + " (permission denied)";
    if (mainWindow.messages.size() != 1 || mainWindow.messages[0].text != told)
      found += "the failed write was not told once as \"" + told + "\"\n";
    if (options.LangCode() != "de") found += "the choice does not hold for this run\n";
    if (texttest::ReadBytes(file) != handSet) found += "the protected file changed\n";
    return found;
  });
  EXPECT_EQ(failures, "");
}

TEST(ProgramOptions, AnOptionsFileThatCannotBeReadIsToldOnceAtStartInTheUsersLanguage) {
  TempFolder folder;
  const std::string asFolder = folder.File("folder.ini");
  std::filesystem::create_directory(asFolder);
  const std::string huge = folder.File("huge.ini");
  texttest::WriteBytes(huge,
                       "[OpcionesAvanzadasW]\nLangCode=es\n; " + std::string(4 * 1024 * 1024, 'x') + "\n");
  const std::string unreadable = folder.File("unreadable.ini");
  texttest::WriteBytes(unreadable, "[OpcionesAvanzadasW]\nLangCode=es\n");
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
  // Mode 0600 keeps the file unreadable to the other user, while the 0755 folder still lets that
  // user reach it.
  ASSERT_EQ(::chmod(unreadable.c_str(), 0600), 0);

  // The main window sets up the user's language once the options are loaded.
  const auto toldAtStart = [](const std::string& file) {
    auto store = plat::MakeIniSettingsStore(file, kOptionsGroup);
    plat::setMessageTranslator(nullptr);
    TOpcionesAvanzadas options(*store, "/start");
    plat::setMessageTranslator([](std::string_view english) { return "[es] " + std::string(english); });
    FakeMainWindow mainWindow;
    options.TellProblemsTo(mainWindow);
    options.TellProblemsTo(mainWindow);  // once only
    std::string told;
    for (const ShownMessage& message : mainWindow.messages) told += message.text + "|";
    // "defaults" means the load fell back: the language is empty and PathEntrada is the start
    // folder.
    return told +
           (options.LangCode().empty() && options.PathEntrada() == "/start" ? "defaults" : "stored values");
  };
  // Every expected message starts with the translated text of message 1066 and a newline, followed
  // by the path and the translated cause.
  const std::string start = "[es] " + std::string(plat::englishMessageText(1066)) + "\n";
  EXPECT_EQ(toldAtStart(asFolder), start + asFolder + " ([es] it is a folder)|defaults");
  EXPECT_EQ(toldAtStart(huge), start + huge + " ([es] larger than 4 MiB)|defaults");
  const std::string asUser = AsAnotherUser([&] {
    const std::string told = toldAtStart(unreadable);
    const std::string wanted = start + unreadable + " ([es] permission denied)|defaults";
    return told == wanted ? std::string() : "told \"" + told + "\", not \"" + wanted + "\"";
  });
  EXPECT_EQ(asUser, "");
  plat::setMessageTranslator(nullptr);
}

TEST(ProgramOptions, AHandEditMadeWhileTheProgramRunsIsNotUndoneByTheNextChange) {
  TempFolder folder;
  const std::string file = folder.File("options.ini");
  texttest::WriteBytes(file, "[OpcionesAvanzadasW]\nPathEntrada=/home/u/cars\nPathConfs=/srv/Reference\n");
  auto store = plat::MakeIniSettingsStore(file, kOptionsGroup);
  TOpcionesAvanzadas options(*store, "/start");
  ASSERT_EQ(options.PathConfs(), "/srv/Reference");

  // The installer points the program at another update address and reference folder by hand.
  const std::string url = UpdateServerPrefix() + "beta.txt";
  // The file is rewritten behind the open store, so the later setters must merge into this new
  // text rather than into what was loaded.
  texttest::WriteBytes(file,
                       "[OpcionesAvanzadasW]\nPathEntrada=/home/u/cars\nPathConfs=/srv/Shared Reference\n"
                       "InsUrl=" +
                           url + "\n");
  ASSERT_EQ(options.SetLangCode("es"), 0);
  ASSERT_EQ(options.SetPathEntrada("/home/u/today/"), 0);

  auto reread = plat::MakeIniSettingsStore(file, kOptionsGroup);
  TOpcionesAvanzadas next(*reread, "/elsewhere");
  EXPECT_EQ(next.PathConfs(), "/srv/Shared Reference");
  EXPECT_EQ(next.InsUrl(), url);
  EXPECT_EQ(next.LangCode(), "es");
  EXPECT_EQ(next.PathEntrada(), "/home/u/today/");
  // Only keys that a setter changed are written, so the rewrite leaves PathFirmware out and it is
  // derived from the new start folder.
  EXPECT_EQ(next.PathFirmware(), "/elsewhere/Firmware") << "a value never set is not written";
}

TEST(ProgramOptions, TheUsersOptionsFileIsNamedWithoutBeingReadSoAPipeThereIsRefusedAtOnce) {
  TempFolder folder;
  // Points Qt's user-scope INI location at the temporary folder, so the store's path is built
  // under it.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(folder.Path()));
  std::filesystem::create_directories(folder.File("Corvana"));
  const std::string file = folder.File("Corvana/Dolvex Tunning Tool.ini");
  // A named pipe at the options path: opening it for reading blocks until a writer appears.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  // Naming the file must not open it: a read of a pipe waits for a writer that never comes.
  auto made = std::async(std::launch::async, [] {
    return plat::MakeUserSettingsStore(kOptionsOrganisation, kOptionsApplication, kOptionsGroup);
  });
  if (made.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the options file was read to learn its name";
    // Opening the write end without blocking succeeds only while a reader holds the pipe, which
    // lets the blocked read end; a failed open is simply skipped.
    const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);  // lets the waiting read end
    if (writer >= 0) ::close(writer);
    made.wait();
    return;
  }
  const auto store = made.get();
  EXPECT_EQ(store->Location(), file);
  EXPECT_EQ(store->Open(), plat::SettingsStore::OpenResult::Failed);
  // Open refuses the path because it is not a regular file, without reading from it.
  EXPECT_EQ(store->OpenError(), plat::kNotARegularFile);
  FakeMainWindow mainWindow;
  TOpcionesAvanzadas options(*store, "/start");
  options.TellProblemsTo(mainWindow);
  ASSERT_EQ(mainWindow.messages.size(), 1u);
  EXPECT_EQ(mainWindow.messages[0].text, LoadMessageText(1066) + "\n" + file + " (not a regular file)");
  // With the store unusable, the defaults stay in effect and one message names the path and the
  // cause.
  EXPECT_EQ(options.PathEntrada(), "/start");
}

TEST(ProgramOptions, ACauseTheProgramHasNoTextForIsToldInTheUsersLanguageWithItsNumber) {
  plat::setMessageTranslator([](std::string_view english) { return "[es] " + std::string(english); });
  // The texts are made while the translator is installed, and it is removed before comparing, so
  // the captured strings show that it was applied when each text was made.
  const std::string eproto = FileProblemText(EPROTO), estale = FileProblemText(ESTALE);
  const std::string known = FileProblemText(EACCES);
  plat::setMessageTranslator(nullptr);
  // An errno with no text of its own becomes "system error" followed by its number, translated as
  // a whole.
  EXPECT_EQ(eproto, "[es] system error " + std::to_string(EPROTO));
  EXPECT_EQ(estale, "[es] system error " + std::to_string(ESTALE));
  EXPECT_EQ(known, "[es] permission denied");
  // Zero means no problem and yields an empty text.
  EXPECT_EQ(FileProblemText(0), "");
}
