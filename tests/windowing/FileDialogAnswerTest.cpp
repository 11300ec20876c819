// The tests' one way of answering a file dialog: the path goes into the name field, wherever the
// focus is, and the dialog is accepted; a dialog that refuses the path cannot stay open.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include "support/FileDialogAnswer.h"
#include "support/TempFolder.h"

TEST(FileDialogAnswer, ThePathIsTakenWhileTheNameFieldHasTheFocus) {
  TempFolder folder;
  const std::string picked = folder.Write("picked.upd", "package");
  folder.Write("other.upd", "package");
  QFileDialog dialog(nullptr, "Open", QString::fromStdString(folder.Path()), "Packages (*.upd)");
  dialog.setFileMode(QFileDialog::ExistingFile);
  QTimer::singleShot(0, &dialog, [&] {
    dialog.selectFile("other.upd");
    dialog.findChild<QLineEdit*>("fileNameEdit")->setFocus();
    testsupport::AnswerFileDialog(dialog, picked);
  });
  ASSERT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_EQ(dialog.selectedFiles(), QStringList{QString::fromStdString(picked)});
}

TEST(FileDialogAnswer, ADialogThatRefusesThePathFailsAtOnceAndEnds) {
  TempFolder folder;
  QFileDialog dialog(nullptr, "Open", QString::fromStdString(folder.Path()), "Packages (*.upd)");
  dialog.setFileMode(QFileDialog::ExistingFile);
  const std::string missing = folder.Path() + "/missing.upd";
  QTimer::singleShot(0, &dialog, [&] {
    EXPECT_NONFATAL_FAILURE(testsupport::AnswerFileDialog(dialog, missing), "there is no file");
  });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);

  QTimer::singleShot(0, &dialog, [&] { testsupport::AnswerFileDialog(dialog, ""); });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected) << "an empty path cancels";
}
