#pragma once
// Answers a file dialog of the program from a test as a user does: the path goes into the dialog's
// name field and the dialog is accepted; an empty path cancels it. A dialog that is still open after
// that (it refused the path, or did not take it) is a test failure that says so at once, and the
// dialog is closed all the same, so that no test can wait on it for ever.

#include <QFileDialog>
#include <QStringList>
#include <string>

namespace testsupport {

void AnswerFileDialog(QFileDialog& dialog, const std::string& path);
// Presses Enter on the name the dialog proposes, as a user who takes it; a dialog that is still open
// after that fails the test and is closed, as above.
void AcceptFileDialogAsProposed(QFileDialog& dialog);
// Types `path` and presses Enter; returns whether the dialog took it. A dialog that refused it stays
// open, for the test to look at and end.
bool OfferToFileDialog(QFileDialog& dialog, const std::string& path);

// The names the dialog's list shows for its folder now (it fills in while the folder is read).
QStringList ListedNames(const QFileDialog& dialog);
// Waits until the dialog's list shows `shown`, clicks its row and presses the dialog's accept button,
// as a user picks a file from the list; returns whether the dialog took it. A name that never shows
// fails the test, and the dialog is closed.
bool PickFromList(QFileDialog& dialog, const QString& shown);
// Waits until the dialog's list shows the folder `shown`, clicks its row and presses the accept
// button, as a user enters a folder; returns whether the dialog is then in a folder of that name. A
// name that never shows fails the test, and the dialog is closed.
bool EnterFromList(QFileDialog& dialog, const QString& shown);

}  // namespace testsupport
