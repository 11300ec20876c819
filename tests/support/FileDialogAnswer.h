#pragma once
// Answers a file dialog of the program from a test as a user does: the path goes into the dialog's
// name field and the dialog is accepted; an empty path cancels it. A dialog that is still open after
// that (it refused the path, or did not take it) is a test failure that says so at once, and the
// dialog is closed all the same, so that no test can wait on it for ever.

#include <QFileDialog>
#include <string>

namespace testsupport {

void AnswerFileDialog(QFileDialog& dialog, const std::string& path);

}  // namespace testsupport
