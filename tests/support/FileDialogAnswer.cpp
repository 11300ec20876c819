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

void AnswerFileDialog(QFileDialog& dialog, const std::string& path) {
  if (path.empty()) {
    dialog.reject();
    return;
  }
  const QString chosen = QString::fromStdString(path);
  // An open dialog refuses a missing file with a message box of its own and stays open behind it.
  if (dialog.acceptMode() == QFileDialog::AcceptOpen && !QFileInfo::exists(chosen))
    return CloseWithFailure(dialog, "there is no file " + path + " to open");
  auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
  if (!name) return CloseWithFailure(dialog, "no name field to type " + path + " into");
  // A row picked in the list would count before the typed name.
  if (auto* list = dialog.findChild<QAbstractItemView*>("listView"); list && list->selectionModel())
    list->selectionModel()->clearSelection();
  name->setText(chosen);
  static_cast<QDialog&>(dialog).accept();  // protected in QFileDialog
  if (dialog.isVisible()) CloseWithFailure(dialog, "still open after taking " + path);
}

}  // namespace testsupport
