// The rules for the paths chosen in the program's file dialogs, apart from the dialogs (the File menu
// tests drive them), and the language the dialogs speak.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <filesystem>
#include <map>
#include <string>

#include "ProgramFolderFixture.h"
#include "app/FileDialogs.h"
#include "app/TFMain.h"
#include "support/LanguageMenu.h"
#include "support/TempFolder.h"

// ChosenPathBytes turns a path the dialog hands back into bytes, using the paths the program gave
// the dialog; each case pairs what comes back with the bytes expected.
TEST(FileDialogs, AChosenPathIsTheBytesOfWhatTheProgramGaveTheDialogAsFarAsItReadsTheSame) {
  // A folder and a name in Latin-1, not valid UTF-8: the dialog shows replacement characters.
  const std::string folder = "/home/u/caf\xE9";
  const std::string proposal = folder + "/old\xFF.qzp";
  // Both the folder and the proposed file are given, so a chosen path can match one of them whole
  // or share its folder.
  const std::vector<std::string> given = {folder, proposal};
  const auto shown = [](const std::string& bytes) { return ReadableText(bytes); };
  const struct {
    QString chosen;
    std::string bytes;
  } cases[] = {
      {shown(proposal), proposal},
      {shown(folder) + "/new.qzp", folder + "/new.qzp"},
      {shown(folder) + "/sub/" + shown("old\xFF.qzp"), folder + "/sub/old\xC3\xBF.qzp"},
      {"/home/u/other/x.qzp", "/home/u/other/x.qzp"},
  };
  // Traced: the first case reads as the proposal and gets its bytes back; the second keeps the
  // folder's given bytes and appends the typed name; in the third only the folder matches, so the
  // part after it is written as the UTF-8 of what was shown; the fourth reads like nothing given
  // and passes through.
  for (const auto& c : cases) EXPECT_EQ(ChosenPathBytes(c.chosen, given), c.bytes) << c.chosen.toStdString();

  // A folder whose UTF-8 name reads the same is another folder, which the dialog can show.
  TempFolder temp;
  // Only the UTF-8 folder is created; the Latin-1 one never exists on disk.
  const std::string latin1 = temp.Path() + "/caf\xE9", utf8 = temp.Path() + "/caf\xC3\xA9";
  std::filesystem::create_directory(utf8);
  // The UTF-8 folder exists and reads as the choice, so it wins over the Latin-1 folder that was
  // given.
  EXPECT_EQ(ChosenPathBytes(ReadableText(utf8 + "/x.qzp"), {latin1}), utf8 + "/x.qzp");
  // Even a chosen path given whole resolves to the existing folder that reads the same, not to the
  // given bytes whose folder is absent.
  EXPECT_EQ(ChosenPathBytes(ReadableText(latin1 + "/y.qzp"), {latin1 + "/y.qzp"}), utf8 + "/y.qzp");
  std::filesystem::remove(utf8);
  // With the UTF-8 folder gone, the same choice falls back to the given Latin-1 bytes.
  EXPECT_EQ(ChosenPathBytes(ReadableText(utf8 + "/x.qzp"), {latin1}), latin1 + "/x.qzp");
}

TEST(FileDialogs, ANameThatIsNotUtf8ReadsAsItsLatin1Letters) {
  const struct {
    std::string bytes;
    QString shown;
  } cases[] = {
      {"caf\xE9.qzp", QString::fromUtf8("caf\xC3\xA9.qzp")},
      {"caf\xC3\xA9 \xE9t\xE9",
       QString::fromUtf8("caf\xC3\xA9 \xC3\xA9t\xC3\xA9")},                   // UTF-8 and Latin-1 mixed
      {"a\x81\x9F.qzp", QString::fromUtf8("a\xEF\xBF\xBD\xEF\xBF\xBD.qzp")},  // no letters
      {"\xE2\x82", QString::fromUtf8("\xC3\xA2\xEF\xBF\xBD")},                // a cut sequence
  };
  // Valid UTF-8 sequences stay as they are, other bytes read as their Latin-1 letters, bytes with
  // none become replacement characters, and a cut sequence shows its first byte's letter and then
  // a replacement.
  for (const auto& c : cases) EXPECT_EQ(ReadableText(c.bytes), c.shown) << c.bytes;
}

namespace {

// Every text a user reads on a file dialog, by what it is.
std::map<std::string, QString> DialogTexts(QFileDialog& dialog) {
  // Keys are the child object names of the dialog plus "accept", "reject", "places", "folder type"
  // and "column N"; a child not found leaves its key out.
  std::map<std::string, QString> texts;
  for (const char* label : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
    if (auto* shown = dialog.findChild<QLabel*>(label)) texts[label] = shown->text();
  // Buttons are keyed by role, not text, so the lookup does not depend on the language under test.
  if (auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox"))
    for (QAbstractButton* button : buttons->buttons())
      texts[buttons->buttonRole(button) == QDialogButtonBox::AcceptRole ? "accept" : "reject"] =
          button->text();
  // For these tool buttons the tooltip is the text read.
  for (const char* button : {"backButton", "forwardButton", "toParentButton", "newFolderButton",
                             "listModeButton", "detailModeButton"})
    if (auto* shown = dialog.findChild<QToolButton*>(button)) texts[button] = shown->toolTip();
  // Only the first entry of the sidebar is read.
  if (auto* places = dialog.findChild<QListView*>("sidebar"))
    texts["places"] = places->model()->index(0, 0).data().toString();
  if (auto* details = dialog.findChild<QTreeView*>("treeView")) {
    // The type of a folder.
    for (int row = 0; row < details->model()->rowCount(details->rootIndex()); ++row) {
      // Column 2 holds the type; the loop keeps the type of the last row that is a folder, which
      // is why the test creates one.
      const QModelIndex type = details->model()->index(row, 2, details->rootIndex());
      if (QFileInfo(type.siblingAtColumn(0).data(QFileSystemModel::FilePathRole).toString()).isDir())
        texts["folder type"] = type.data().toString();
    }
    // The four header captions, from name to date modified.
    for (int column = 0; column < 4; ++column)
      texts["column " + std::to_string(column)] =
          details->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  }
  return texts;
}

class FileDialogLanguage : public ProgramCataloguesTest {};

}  // namespace

// File > Save As after Help > Language: every text of the dialog is in the language chosen.
TEST_F(FileDialogLanguage, TheSaveDialogSpeaksTheLanguageChosen) {
  TFMain window;
  window.show();
  // The dialog starts in a folder that holds a folder.
  TempFolder temp;
  // Without a folder in the start folder no row gives a "folder type".
  std::filesystem::create_directory(temp.Path() + "/Clientes");
  // A nonzero result stops the test before any dialog opens.
  ASSERT_EQ(window.Options.SetPathEntrada(temp.Path()), 0);
  const std::map<std::string, QString> english = {
      {"lookInLabel", "Look in:"},
      {"fileNameLabel", "File &name:"},
      {"fileTypeLabel", "Files of type:"},
      {"accept", "&Save"},
      {"reject", "Cancel"},
      {"backButton", "Back"},
      {"forwardButton", "Forward"},
      {"toParentButton", "Parent Directory"},
      {"newFolderButton", "Create New Folder"},
      {"listModeButton", "List View"},
      {"detailModeButton", "Detail View"},
      {"column 0", "Name"},
      {"column 1", "Size"},
      {"column 2", "Type"},
      {"column 3", "Date Modified"},
      {"places", "Computer"},
      {"folder type", "Folder"},
  };
  const std::map<std::string, QString> spanish = {
      {"lookInLabel", "Buscar en:"},
      {"fileNameLabel", "&Nombre de archivo:"},
      {"fileTypeLabel", "Archivos de tipo:"},
      {"accept", "&Guardar"},
      {"reject", "Cancelar"},
      {"backButton", "Atrás"},
      {"forwardButton", "Adelante"},
      {"toParentButton", "Carpeta superior"},
      {"newFolderButton", "Crear carpeta nueva"},
      {"listModeButton", "Vista de lista"},
      {"detailModeButton", "Vista de detalles"},
      {"column 0", "Nombre"},
      {"column 1", "Tamaño"},
      {"column 2", "Tipo"},
      {"column 3", "Fecha de modificación"},
      {"places", "Equipo"},
      {"folder type", "Carpeta"},
  };
  // The pair binds each table by reference, so both languages run on the same window in turn.
  for (const auto& [language, expected] :
       {std::pair<const char*, const std::map<std::string, QString>&>{"en", english}, {"es", spanish}}) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(ChooseLanguage(window, language));
    std::map<std::string, QString> shown;
    QTimer look;
    // The dialog runs modally inside trigger(), so this check runs from a timer served by the
    // dialog's own event loop every 5 ms, and does nothing until a file dialog is the active modal
    // widget.
    QObject::connect(&look, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      // Switching to the detail view and processing events lets its columns and rows be laid out
      // before they are read.
      dialog->setViewMode(QFileDialog::Detail);
      QApplication::processEvents();
      shown = DialogTexts(*dialog);
      // For a person to look at: test-artifacts/save-dialog-<language>.png.
      const QString artifacts = QStringLiteral(MERVANE_TEST_ARTIFACTS);
      EXPECT_TRUE(QDir().mkpath(artifacts));
      EXPECT_TRUE(dialog->grab().toImage().save(artifacts + "/save-dialog-" + language + ".png"));
      // Rejecting ends the modal loop so trigger() returns; the timer is then stopped so it cannot
      // reach the next language's dialog.
      dialog->reject();
    });
    look.start(5);
    window.Entry("GuardarComo2")->trigger();
    look.stop();
    // shown[what] gives an empty text for a key never found, so a missing widget fails as a
    // mismatch instead of being skipped.
    for (const auto& [what, text] : expected)
      EXPECT_EQ(shown[what].toStdString(), text.toStdString()) << what;
  }
}
