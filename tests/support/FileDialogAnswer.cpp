#include "support/FileDialogAnswer.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>

namespace testsupport {
namespace {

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
  if (auto* list = dialog.findChild<QAbstractItemView*>("listView"); list && list->selectionModel())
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

void AcceptFileDialogAsProposed(QFileDialog& dialog) {
  static_cast<QDialog&>(dialog).accept();
  if (dialog.isVisible()) CloseWithFailure(dialog, "still open after taking what it proposed");
}

}  // namespace testsupport
