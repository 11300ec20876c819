#include "support/FileDialogAnswer.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>

#include "support/WaitUntil.h"

namespace testsupport {
namespace {

// The view of the folder the user sees: the list or the details, whichever the dialog shows (Qt
// keeps the last one chosen in its own settings, which other programs' dialogs share).
QAbstractItemView* ShownView(const QFileDialog& dialog) {
  auto* list = dialog.findChild<QAbstractItemView*>("listView");
  auto* details = dialog.findChild<QAbstractItemView*>("treeView");
  if (details && dialog.viewMode() == QFileDialog::Detail) return details;
  return list ? list : details;
}

void CloseWithFailure(QFileDialog& dialog, const std::string& why) {
  ADD_FAILURE() << "file dialog \"" << dialog.windowTitle().toStdString() << "\": " << why;
  static_cast<QDialog&>(dialog).done(QDialog::Rejected);  // protected in QFileDialog
}

}  // namespace

bool OfferToFileDialog(QFileDialog& dialog, const std::string& path) {
  auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
  if (!name) {
    ADD_FAILURE() << "no name field to type " << path << " into";
    return false;
  }
  // A row picked in the list would count before the typed name.
  if (auto* list = ShownView(dialog); list && list->selectionModel())
    list->selectionModel()->clearSelection();
  name->setText(QString::fromStdString(path));
  static_cast<QDialog&>(dialog).accept();  // protected in QFileDialog
  return !dialog.isVisible();
}

void AnswerFileDialog(QFileDialog& dialog, const std::string& path) {
  if (path.empty()) {
    dialog.reject();
    return;
  }
  // An open dialog refuses a missing file with a message box of its own and stays open behind it.
  if (dialog.acceptMode() == QFileDialog::AcceptOpen && !QFileInfo::exists(QString::fromStdString(path)))
    return CloseWithFailure(dialog, "there is no file " + path + " to open");
  if (!OfferToFileDialog(dialog, path)) CloseWithFailure(dialog, "still open after taking " + path);
}

QStringList ListedNames(const QFileDialog& dialog) {
  QStringList names;
  const QAbstractItemView* list = ShownView(dialog);
  if (!list || !list->model()) return names;
  const QModelIndex folder = list->rootIndex();
  for (int row = 0; row < list->model()->rowCount(folder); ++row)
    names << list->model()->index(row, 0, folder).data().toString();
  return names;
}

namespace {

// Clicks the row of the list that shows `shown`, then the accept button; false, with the dialog
// closed as a failure, when there is no such row or the button is disabled.
bool ClickRowThenAccept(QFileDialog& dialog, const QString& shown) {
  QAbstractItemView* list = ShownView(dialog);
  if (!list || !WaitUntil([&] { return ListedNames(dialog).contains(shown); })) {
    CloseWithFailure(dialog, "its list does not show " + shown.toStdString() +
                                 "; it shows: " + ListedNames(dialog).join(", ").toStdString());
    return false;
  }
  const QModelIndex row = list->model()->index(int(ListedNames(dialog).indexOf(shown)), 0, list->rootIndex());
  list->setFocus();
  list->selectionModel()->setCurrentIndex(row,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
  QPushButton* accept = buttons ? qobject_cast<QPushButton*>(buttons->buttons().value(0)) : nullptr;
  for (QAbstractButton* button : buttons ? buttons->buttons() : QList<QAbstractButton*>())
    if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
      accept = qobject_cast<QPushButton*>(button);
  if (!accept || !accept->isEnabled()) {
    const auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    const QWidget* focus = QApplication::focusWidget();
    CloseWithFailure(dialog, "its accept button is not enabled for " + shown.toStdString() +
                                 " (name field \"" +
                                 (name ? name->text().toStdString() : std::string("none")) + "\", focus on " +
                                 (focus ? focus->objectName().toStdString() : std::string("nothing")) +
                                 ", folder " + dialog.directory().absolutePath().toStdString() + ")");
    return false;
  }
  accept->click();
  return true;
}

}  // namespace

bool PickFromList(QFileDialog& dialog, const QString& shown) {
  return ClickRowThenAccept(dialog, shown) && !dialog.isVisible();
}

bool EnterFromList(QFileDialog& dialog, const QString& shown) {
  if (!ClickRowThenAccept(dialog, shown)) return false;
  if (dialog.isVisible() && WaitUntil([&] { return dialog.directory().dirName() == shown; })) return true;
  CloseWithFailure(dialog, "did not enter " + shown.toStdString() + "; it is in " +
                               dialog.directory().absolutePath().toStdString());
  return false;
}

void AcceptFileDialogAsProposed(QFileDialog& dialog) {
  static_cast<QDialog&>(dialog).accept();
  if (dialog.isVisible()) CloseWithFailure(dialog, "still open after taking what it proposed");
}

}  // namespace testsupport
