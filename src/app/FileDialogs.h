#pragma once
// The main window's open and save dialogs, and the two rules for the paths chosen in them: which
// bytes a chosen path stands for, and which name a file is saved under.

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "session/MainWindowServices.h"

class QWidget;

// The path a file is saved under, from the path chosen: dots that end the name go, as a name typed
// without an extension gets `extension` (given without its dot; an empty one adds none). A name of
// blanks, or of nothing but dots, is no name.
std::optional<std::string> SaveFilePath(const std::string& chosen, const std::string& extension);

// A dialog works in text, so a path the program gave it in bytes that are not UTF-8 comes back with
// replacement characters. The chosen path as the bytes it stands for: as far as its leading folders
// and name read as those of one of the `given` absolute paths, they are that path's bytes; the rest
// is the text's UTF-8.
std::string ChosenPathBytes(const QString& chosen, const std::vector<std::string>& given);

// Shows the open or the save dialog of `request`, modal over parent: the chosen path as bytes, or
// nothing when the user cancelled. The save dialog stays open on a name that is no name, gives back
// the path SaveFilePath makes of the one typed, and does not ask itself whether to replace a file.
std::optional<std::string> RunFileDialog(QWidget* parent, const FileDialogRequest& request, bool save);
