// The File menu as the user drives it: the program's own file dialogs, answered by typing a name, and
// its message boxes; and the file named on the command line.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ProgramFolderFixture.h"
#include "app/TFMain.h"
#include "platform/MessageText.h"
#include "session/ConfigSend.h"
#include "support/FileDialogAnswer.h"
#include "support/WaitUntil.h"

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FileMenu : public ProgramFolderTest {
 protected:
  // Runs `act` as the user answers what it asks: a file dialog with `path` typed in, a message box
  // with Yes (or Ok). Returns the texts of the message boxes, in order.
  std::vector<std::string> Answering(const std::string& path, const std::function<void()>& act) {
    return AnsweringWith([&](QFileDialog& files) { testsupport::AnswerFileDialog(files, path); }, act);
  }
  // The same, with the file dialogs answered by `answer`.
  std::vector<std::string> AnsweringWith(const std::function<void(QFileDialog&)>& answer,
                                         const std::function<void()>& act) {
    std::vector<std::string> messages;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        answer(*files);
      } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        messages.push_back(box->text().toStdString());
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        (yes ? yes : box->button(QMessageBox::Ok))->click();
      }
    });
    poll.start(5);
    act();
    return messages;
  }

  // An edit that is not saved yet.
  static void Edit(TFMain& window) {
    window.Session.WriteWord(ConfigBlock::Cnf2, 3, 1234);
    MarkConfigChanged(window.Session);
  }

  std::string Fixture() const {
    return std::string(MERVANE_SOURCE_FOLDER) + "/tests/session/fixtures/factory-generic.qzp";
  }
  std::string InTemp(const std::string& name) const { return temp_.path().toStdString() + "/" + name; }
};

}  // namespace

TEST_F(FileMenu, AFileThatHoldsNoConfigurationIsRefusedAndTheEditsStayUnsaved) {
  const std::string current = InTemp("current.qzp");
  std::filesystem::copy_file(Fixture(), current);
  const std::string empty = InTemp("empty.qzp");
  const std::string readme = InTemp("README.txt");
  ASSERT_TRUE(WriteFile(QString::fromStdString(empty), ""));
  ASSERT_TRUE(WriteFile(QString::fromStdString(readme), "Mervane\n=======\n\nHow to build and run it.\n"));
  TFMain window;
  window.show();
  ASSERT_TRUE(Answering(current, [&] { window.Entry("Abrir1")->trigger(); }).empty());
  ASSERT_EQ(window.Session.CurrentFilePath(), current);
  Edit(window);

  for (const char* entry : {"Abrir1", "OpenReferenceConfiguration1"}) {
    for (const std::string& chosen : {empty, readme}) {
      SCOPED_TRACE(std::string(entry) + " " + chosen);
      EXPECT_EQ(Answering(chosen, [&] { window.Entry(entry)->trigger(); }),
                std::vector<std::string>{"Can not open selected file!! (not a configuration file)"});
      EXPECT_TRUE(window.Session.ConfigUnsaved());
      EXPECT_EQ(window.StatusPanelText(StatusPanel::SPConfiguracionModificada), "Settings Not Saved");
      EXPECT_EQ(window.Session.CurrentFilePath(), current);
      EXPECT_EQ(window.StatusPanelText(StatusPanel::SPNombreArchivo), "current.qzp");
      EXPECT_EQ(window.Session.WorkingCnf2()[3], 1234);
    }
  }
}

TEST_F(FileMenu, AnEmptyFileNamedOnTheCommandLineIsRefused) {
  const std::string empty = InTemp("empty.qzp");
  ASSERT_TRUE(WriteFile(QString::fromStdString(empty), ""));
  CmdLineFile = empty;
  std::unique_ptr<TFMain> window;
  EXPECT_EQ(
      Answering({}, [&] { window = std::make_unique<TFMain>(); }),
      std::vector<std::string>{"Can not open selected file!! " + empty + " (not a configuration file)"});
  EXPECT_EQ(window->Session.CurrentFilePath(), "");
  EXPECT_EQ(window->StatusPanelText(StatusPanel::SPNombreArchivo), "");
}

TEST_F(FileMenu, SaveAsGivesANameTypedWithoutAnExtensionTheConfigurationFilesOne) {
  TFMain window;
  window.show();
  const struct {
    std::string typed;
    std::string written;
  } cases[] = {
      {"day1", "day1.qzp"},         {"day2.qzp", "day2.qzp"},
      {"day3.txt", "day3.txt.qzp"},  // only the configuration files' own ending makes one
      {"day4.", "day4.qzp"},         // dots that end the name stand for no extension
      {"day5.qzp.", "day5.qzp"},    {"DAY6.QZP", "DAY6.QZP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Edit(window);
    EXPECT_TRUE(Answering(InTemp(c.typed), [&] { window.Entry("GuardarComo2")->trigger(); }).empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(InTemp(c.written)));
    EXPECT_EQ(window.Session.CurrentFilePath(), InTemp(c.written));
    EXPECT_EQ(window.StatusPanelText(StatusPanel::SPNombreArchivo), c.written);
    EXPECT_FALSE(window.Session.ConfigUnsaved());
  }
  EXPECT_FALSE(std::filesystem::exists(InTemp("day1")));
  EXPECT_FALSE(std::filesystem::exists(InTemp("day4.")));
  EXPECT_FALSE(std::filesystem::exists(InTemp("day5.qzp.")));
  // The name with its extension is the one asked about before it is replaced.
  Edit(window);
  EXPECT_EQ(Answering(InTemp("day1"), [&] { window.Entry("GuardarComo2")->trigger(); }),
            std::vector<std::string>{"Selected file already exist, replace?"});
  EXPECT_FALSE(std::filesystem::exists(InTemp("day1")));
  EXPECT_FALSE(window.Session.ConfigUnsaved());
}

TEST_F(FileMenu, ANameWithADotIsSavedAsAConfigurationFileThatOpenLists) {
  TFMain window;
  window.show();
  const std::vector<std::string> names = {"Golf 1.6 TDI", "Juan 15.12.2026", "v2.1"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Edit(window);
    EXPECT_TRUE(Answering(InTemp(name), [&] { window.Entry("GuardarComo2")->trigger(); }).empty());
    EXPECT_EQ(window.Session.CurrentFilePath(), InTemp(name + ".qzp"));
    EXPECT_FALSE(std::filesystem::exists(InTemp(name)));
    EXPECT_FALSE(window.Session.ConfigUnsaved());
  }
  // The next day: File > Open lists every one of them, and opens the one picked.
  QStringList listed;
  const auto messages = AnsweringWith(
      [&](QFileDialog& dialog) {
        EXPECT_TRUE(WaitUntil([&] {
          const QStringList shown = testsupport::ListedNames(dialog);
          return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
            return shown.contains(QString::fromStdString(name + ".qzp"));
          });
        }));
        listed = testsupport::ListedNames(dialog);
        testsupport::PickFromList(dialog, "Juan 15.12.2026.qzp");
      },
      [&] { window.Entry("Abrir1")->trigger(); });
  EXPECT_TRUE(messages.empty());
  for (const std::string& name : names)
    EXPECT_TRUE(listed.contains(QString::fromStdString(name + ".qzp"))) << name;
  EXPECT_EQ(window.Session.CurrentFilePath(), InTemp("Juan 15.12.2026.qzp"));
}

TEST_F(FileMenu, AnOptionsFileThatCannotBeReadIsToldOnceAtStartInTheUsersLanguage) {
  ASSERT_TRUE(QDir().mkpath(settingsFile()));  // a folder where the options file belongs
  AddCatalogue("es", {{plat::englishMessageText(1066), "No se pudieron leer las opciones. El archivo:"},
                      {plat::englishMessageText(1054), "es una carpeta"}});
  plat::UseLanguage("es");  // the system's language: the options hold none
  std::unique_ptr<TFMain> window;
  EXPECT_EQ(Answering({}, [&] { window = std::make_unique<TFMain>(); }),
            std::vector<std::string>{"No se pudieron leer las opciones. El archivo:\n" +
                                     settingsFile().toStdString() + " (es una carpeta)"});
  EXPECT_EQ(window->Options.PathEntrada(), std::filesystem::current_path().string());
}

TEST_F(FileMenu, AFileNamedOnTheCommandLineOpensByTheBytesOfItsName) {
  // A Latin-1 name, not valid UTF-8.
  const std::string latin1 = InTemp("caf\xE9.qzp");
  std::filesystem::copy_file(Fixture(), latin1);
  RecordStartupValues(folder_, temp_.path(), {"mervane", latin1});
  std::unique_ptr<TFMain> window;
  EXPECT_EQ(Answering({}, [&] { window = std::make_unique<TFMain>(); }), std::vector<std::string>{});
  EXPECT_EQ(window->Session.CurrentFilePath(), latin1);
  EXPECT_FALSE(window->Session.ConfigUnsaved());
  std::filesystem::remove(latin1);  // a name the temporary folder's own clean-up cannot spell
}

TEST_F(FileMenu, BothDialogsListAFileWhoseNameIsNotUtf8AndPickingItTakesThatVeryFile) {
  // A Latin-1 name, from an old stick or an archive.
  const std::string latin1 = InTemp("caf\xE9.qzp");
  std::filesystem::copy_file(Fixture(), latin1);
  const std::string other = InTemp("other.qzp");
  std::filesystem::copy_file(Fixture(), other);
  TFMain window;
  window.show();
  ASSERT_EQ(window.Options.SetPathEntrada(temp_.path().toStdString()), 0);
  const auto picking = [](const QString& shown) {
    return [shown](QFileDialog& dialog) { EXPECT_TRUE(testsupport::PickFromList(dialog, shown)); };
  };
  const QString cafe = QString::fromUtf8("caf\xC3\xA9.qzp");

  const auto lookThenPick = [&](QFileDialog& dialog) {
    // The dialog's detail view, for a person to look at (test-artifacts/open-dialog-latin1-name.png).
    EXPECT_TRUE(WaitUntil([&] { return testsupport::ListedNames(dialog).contains(cafe); }));
    dialog.setViewMode(QFileDialog::Detail);
    const QString artifacts = QStringLiteral(MERVANE_TEST_ARTIFACTS);
    EXPECT_TRUE(QDir().mkpath(artifacts));
    EXPECT_TRUE(dialog.grab().toImage().save(artifacts + "/open-dialog-latin1-name.png"));
    dialog.setViewMode(QFileDialog::List);
    picking(cafe)(dialog);
  };
  EXPECT_TRUE(AnsweringWith(lookThenPick, [&] { window.Entry("Abrir1")->trigger(); }).empty());
  EXPECT_EQ(window.Session.CurrentFilePath(), latin1);
  EXPECT_EQ(window.StatusPanelText(StatusPanel::SPNombreArchivo), cafe.toStdString());

  // Save As of another file onto it: the question first, then that very file is replaced.
  ASSERT_TRUE(Answering(other, [&] { window.Entry("Abrir1")->trigger(); }).empty());
  Edit(window);
  EXPECT_EQ(AnsweringWith(picking(cafe), [&] { window.Entry("GuardarComo2")->trigger(); }),
            std::vector<std::string>{"Selected file already exist, replace?"});
  EXPECT_EQ(window.Session.CurrentFilePath(), latin1);
  EXPECT_NE(FileBytes(latin1).find("\t1234\t; CNF2_ITEM_03"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(InTemp(cafe.toStdString())));

  // Beside a file whose UTF-8 name reads the same, it shows its bytes.
  std::filesystem::copy_file(Fixture(), InTemp(cafe.toStdString()));
  EXPECT_TRUE(AnsweringWith(picking(cafe), [&] { window.Entry("Abrir1")->trigger(); }).empty());
  EXPECT_EQ(window.Session.CurrentFilePath(), InTemp(cafe.toStdString()));
  EXPECT_TRUE(AnsweringWith(picking("caf\\xe9.qzp"), [&] { window.Entry("Abrir1")->trigger(); }).empty());
  EXPECT_EQ(window.Session.CurrentFilePath(), latin1);
  std::filesystem::remove(latin1);  // a name the temporary folder's own clean-up cannot spell
}

TEST_F(FileMenu, SaveAsRefusesANameOfBlanksAndKeepsItsDialogOpen) {
  TFMain window;
  window.show();
  Edit(window);
  for (const std::string typed : {"   ", " .."}) {
    SCOPED_TRACE("\"" + typed + "\"");
    bool taken = true;
    const auto messages = AnsweringWith(
        [&](QFileDialog& dialog) {
          taken = testsupport::OfferToFileDialog(dialog, InTemp(typed));
          dialog.reject();  // the user gives up
        },
        [&] { window.Entry("GuardarComo2")->trigger(); });
    EXPECT_FALSE(taken);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(window.Session.ConfigUnsaved());
    EXPECT_EQ(window.Session.CurrentFilePath(), "");
  }
  for (const auto& entry : std::filesystem::directory_iterator(temp_.path().toStdString()))
    EXPECT_TRUE(entry.is_directory()) << "a file was saved: " << entry.path();
}

TEST_F(FileMenu, SaveAsAndTheClosingSaveWriteTheOpenedFileByTheBytesOfItsName) {
  // A Latin-1 name, not valid UTF-8: the dialog shows it as it reads; and then beside a UTF-8 file
  // whose name reads the same, under the name its row shows.
  const std::string latin1 = InTemp("caf\xE9.qzp");
  const std::string lookAlike = InTemp("caf\xC3\xA9.qzp");  // how its name reads
  for (const bool twin : {false, true}) {
    SCOPED_TRACE(twin ? "beside a file that reads alike" : "alone");
    std::filesystem::copy_file(Fixture(), latin1, std::filesystem::copy_options::overwrite_existing);
    if (twin) std::filesystem::copy_file(Fixture(), lookAlike);
    const std::string twinBytes = twin ? FileBytes(lookAlike) : std::string();
    const auto twinKept = [&] {
      return twin ? FileBytes(lookAlike) == twinBytes : !std::filesystem::exists(lookAlike);
    };
    RecordStartupValues(folder_, temp_.path(), {"mervane", latin1});
    std::unique_ptr<TFMain> window;
    ASSERT_TRUE(Answering({}, [&] { window = std::make_unique<TFMain>(); }).empty());
    window->show();
    ASSERT_EQ(window->Session.CurrentFilePath(), latin1);

    QString proposed;
    const auto acceptProposal = [&](QFileDialog& dialog) {
      if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit")) proposed = name->text();
      testsupport::AcceptFileDialogAsProposed(dialog);
    };
    Edit(*window);
    EXPECT_EQ(AnsweringWith(acceptProposal, [&] { window->Entry("GuardarComo2")->trigger(); }),
              std::vector<std::string>{"Selected file already exist, replace?"});
    EXPECT_EQ(proposed, twin ? QStringLiteral("caf\\xe9.qzp") : QString::fromUtf8("caf\xC3\xA9.qzp"));
    EXPECT_EQ(window->Session.CurrentFilePath(), latin1);
    EXPECT_FALSE(window->Session.ConfigUnsaved());
    EXPECT_NE(FileBytes(latin1).find("\t1234\t; CNF2_ITEM_03"), std::string::npos);
    EXPECT_TRUE(twinKept());

    window->Session.WriteWord(ConfigBlock::Cnf2, 3, 4321);
    MarkConfigChanged(window->Session);
    EXPECT_EQ(AnsweringWith(acceptProposal, [&] { window->close(); }),
              (std::vector<std::string>{"Settings changes not saved, Save?",
                                        "Selected file already exist, replace?"}));
    EXPECT_FALSE(window->isVisible());
    EXPECT_NE(FileBytes(latin1).find("\t4321\t; CNF2_ITEM_03"), std::string::npos);
    EXPECT_TRUE(twinKept());
  }
  std::filesystem::remove(latin1);  // a name the temporary folder's own clean-up cannot spell
}
TEST_F(FileMenu, AListedNameTypedWithoutTheExtensionReplacesThatListedFile) {
  const std::string latin1 = InTemp("caf\xE9.qzp");  // listed as café.qzp
  std::filesystem::copy_file(Fixture(), latin1);
  TFMain window;
  window.show();
  Edit(window);
  EXPECT_EQ(Answering(InTemp("caf\xC3\xA9"), [&] { window.Entry("GuardarComo2")->trigger(); }),
            std::vector<std::string>{"Selected file already exist, replace?"});
  EXPECT_EQ(window.Session.CurrentFilePath(), latin1);
  EXPECT_NE(FileBytes(latin1).find("\t1234\t; CNF2_ITEM_03"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(InTemp("caf\xC3\xA9.qzp")));
  std::filesystem::remove(latin1);  // a name the temporary folder's own clean-up cannot spell
}

TEST_F(FileMenu, AFileSavedUnderANameThatBeginsWithADotIsListedByOpen) {
  TFMain window;
  window.show();
  Edit(window);
  EXPECT_TRUE(Answering(InTemp(".golf"), [&] { window.Entry("GuardarComo2")->trigger(); }).empty());
  ASSERT_EQ(window.Session.CurrentFilePath(), InTemp(".golf.qzp"));
  ASSERT_TRUE(Answering(Fixture(), [&] { window.Entry("Abrir1")->trigger(); }).empty());
  ASSERT_TRUE(std::filesystem::create_directory(InTemp(".cache")));
  QStringList listed;
  EXPECT_TRUE(AnsweringWith(
                  [&](QFileDialog& dialog) {
                    dialog.setDirectory(temp_.path());
                    EXPECT_TRUE(
                        WaitUntil([&] { return testsupport::ListedNames(dialog).contains(".golf.qzp"); }));
                    listed = testsupport::ListedNames(dialog);
                    EXPECT_TRUE(testsupport::PickFromList(dialog, ".golf.qzp"));
                  },
                  [&] { window.Entry("Abrir1")->trigger(); })
                  .empty());
  EXPECT_EQ(window.Session.CurrentFilePath(), InTemp(".golf.qzp"));
  EXPECT_FALSE(listed.contains(".cache")) << "only the configuration files that are hidden";
}

namespace {

// A folder from a colleague's archive, its name in Latin-1, beside one whose name is UTF-8.
class ArchiveFolder : public FileMenu {
 protected:
  void SetUp() override {
    FileMenu::SetUp();
    std::filesystem::create_directories(folder + "/Otros");
    std::filesystem::create_directory(InTemp("Otros"));
    std::filesystem::copy_file(Fixture(), folder + "/car.qzp");
    std::filesystem::copy_file(Fixture(), folder + "/caf\xE9.qzp");
    std::filesystem::copy_file(Fixture(), folder + "/Otros/golf.qzp");
  }
  // A name the temporary folder's own clean-up cannot spell.
  void TearDown() override {
    std::filesystem::remove_all(folder);
    FileMenu::TearDown();
  }

  const std::string folder = InTemp("Clientes a\xF1o");
  const QString shown = QString::fromUtf8("Clientes a\xC3\xB1o");  // as it reads
};

}  // namespace

TEST_F(ArchiveFolder, FileOpenListsAndEntersItAndItsFilesOpenAsThemselves) {
  TFMain window;
  window.show();
  ASSERT_EQ(window.Options.SetPathEntrada(temp_.path().toStdString()), 0);

  // File > Open in the folder above lists it; entered, it lists its files, and one is opened.
  QStringList listed;
  QString entered;
  // The dialog's detail view, for a person to look at: test-artifacts/open-dialog-latin1-folder*.png.
  const auto picture = [](QFileDialog& dialog, const QString& name) {
    dialog.setViewMode(QFileDialog::Detail);
    const QString artifacts = QStringLiteral(MERVANE_TEST_ARTIFACTS);
    EXPECT_TRUE(QDir().mkpath(artifacts));
    EXPECT_TRUE(dialog.grab().toImage().save(artifacts + "/" + name));
    dialog.setViewMode(QFileDialog::List);
  };
  EXPECT_TRUE(
      AnsweringWith(
          [&](QFileDialog& dialog) {
            EXPECT_TRUE(WaitUntil([&] { return testsupport::ListedNames(dialog).contains("Otros"); }));
            listed = testsupport::ListedNames(dialog);
            picture(dialog, "open-dialog-latin1-folder.png");
            if (!testsupport::EnterFromList(dialog, shown)) return;
            entered = dialog.directory().absolutePath();
            EXPECT_EQ(dialog.findChild<QComboBox*>("lookInCombo")->currentText(), temp_.path() + "/" + shown);
            EXPECT_TRUE(WaitUntil([&] { return testsupport::ListedNames(dialog).contains("car.qzp"); }));
            picture(dialog, "open-dialog-latin1-folder-entered.png");
            testsupport::PickFromList(dialog, "car.qzp");
          },
          [&] { window.Entry("Abrir1")->trigger(); })
          .empty());
  EXPECT_TRUE(listed.contains(shown)) << listed.join(", ").toStdString();
  EXPECT_EQ(window.Session.CurrentFilePath(), folder + "/car.qzp");
  EXPECT_EQ(window.Options.PathEntrada(), folder + "/");
  // Whatever the dialog made to show the folder is gone with it.
  EXPECT_FALSE(QFileInfo::exists(entered)) << entered.toStdString();

  // Beside a folder whose UTF-8 name reads the same, it is listed and entered by its bytes.
  std::filesystem::create_directory(InTemp(shown.toStdString()));
  std::filesystem::copy_file(Fixture(), InTemp(shown.toStdString() + "/twin.qzp"));
  ASSERT_EQ(window.Options.SetPathEntrada(temp_.path().toStdString()), 0);
  EXPECT_TRUE(AnsweringWith(
                  [&](QFileDialog& dialog) {
                    if (!testsupport::EnterFromList(dialog, "Clientes a\\xf1o")) return;
                    EXPECT_EQ(dialog.findChild<QComboBox*>("lookInCombo")->currentText(),
                              temp_.path() + "/Clientes a\\xf1o");
                    testsupport::PickFromList(dialog, "car.qzp");
                  },
                  [&] { window.Entry("Abrir1")->trigger(); })
                  .empty());
  EXPECT_EQ(window.Session.CurrentFilePath(), folder + "/car.qzp");
}

TEST_F(ArchiveFolder, TheFolderRememberedOpensAsItselfAndSaveAsWritesThere) {
  TFMain window;
  window.show();

  // File > Open starts in the folder the program remembers (a file was opened or saved there), also
  // in one within it; its files are there to pick, and Parent Directory leads to the folder above,
  // where the folder is listed.
  const struct {
    std::string remembered;
    QString picked;
    std::string opened;
  } cases[] = {
      {folder + "/", QString::fromUtf8("caf\xC3\xA9.qzp"), folder + "/caf\xE9.qzp"},
      {folder + "/Otros/", "golf.qzp", folder + "/Otros/golf.qzp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remembered);
    ASSERT_EQ(window.Options.SetPathEntrada(c.remembered), 0);
    EXPECT_TRUE(AnsweringWith([&](QFileDialog& dialog) { testsupport::PickFromList(dialog, c.picked); },
                              [&] { window.Entry("Abrir1")->trigger(); })
                    .empty());
    EXPECT_EQ(window.Session.CurrentFilePath(), c.opened);
    EXPECT_EQ(window.Options.PathEntrada(), c.remembered);
  }
  ASSERT_EQ(window.Options.SetPathEntrada(folder), 0);
  EXPECT_TRUE(AnsweringWith(
                  [&](QFileDialog& dialog) {
                    if (!WaitUntil([&] { return testsupport::ListedNames(dialog).contains("car.qzp"); })) {
                      ADD_FAILURE() << "the folder remembered is not shown";
                      return dialog.reject();
                    }
                    dialog.findChild<QAbstractButton*>("toParentButton")->click();
                    EXPECT_TRUE(WaitUntil([&] { return dialog.directory().absolutePath() == temp_.path(); }))
                        << dialog.directory().absolutePath().toStdString();
                    if (testsupport::EnterFromList(dialog, shown))
                      testsupport::PickFromList(dialog, "car.qzp");
                  },
                  [&] { window.Entry("Abrir1")->trigger(); })
                  .empty());
  EXPECT_EQ(window.Session.CurrentFilePath(), folder + "/car.qzp");

  // Save As there proposes the file opened and writes it; a new name goes into that very folder.
  Edit(window);
  EXPECT_EQ(AnsweringWith([](QFileDialog& dialog) { testsupport::AcceptFileDialogAsProposed(dialog); },
                          [&] { window.Entry("GuardarComo2")->trigger(); }),
            std::vector<std::string>{"Selected file already exist, replace?"});
  EXPECT_EQ(window.Session.CurrentFilePath(), folder + "/car.qzp");
  EXPECT_NE(FileBytes(folder + "/car.qzp").find("\t1234\t; CNF2_ITEM_03"), std::string::npos);
  window.Session.WriteWord(ConfigBlock::Cnf2, 3, 4321);
  MarkConfigChanged(window.Session);
  EXPECT_TRUE(Answering("nuevo", [&] { window.Entry("GuardarComo2")->trigger(); }).empty());
  EXPECT_EQ(window.Session.CurrentFilePath(), folder + "/nuevo.qzp");
  EXPECT_NE(FileBytes(folder + "/nuevo.qzp").find("\t4321\t; CNF2_ITEM_03"), std::string::npos);
  EXPECT_EQ(window.Options.PathEntrada(), folder + "/");
}
