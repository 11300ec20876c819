#pragma once
// The main window's open and save dialogs, and the two rules for the paths chosen in them: which
// bytes a chosen path stands for, and which name a file is saved under.

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "session/MainWindowServices.h"

class QWidget;

// The path a file is saved under, from the path chosen: dots that end the name go, and a name that
// does not end in `extension` (given without its dot, in any letter case; an empty one adds none) gets
// it, so that the open dialog's filter lists the file. A name of blanks, or of nothing but dots, is no
// name.
std::optional<std::string> SaveFilePath(const std::string& chosen, const std::string& extension);

// A name or path of bytes as the user reads it: UTF-8 as it stands, and every other byte as the
// Latin-1 letter it most likely is (a replacement character where it is none).
QString ReadableText(const std::string& bytes);

// A dialog works in text, so a path the program gave it in bytes that are not UTF-8 comes back as
// its readable text. The chosen path as the bytes it stands for: as far as its leading folders
// and name read as those of one of the `given` absolute paths, they are that path's bytes (unless
// the text's UTF-8 names a folder or file that is there); the rest is the text's UTF-8.
std::string ChosenPathBytes(const QString& chosen, const std::vector<std::string>& given);

// Shows the open or the save dialog of `request`, modal over parent: the chosen path as bytes, or
// nothing when the user cancelled. Its list shows every folder, and every file of a folder that the
// filter lets through, those whose names are not UTF-8 under their readable names: such a folder is
// entered as any other, and picking such a file gives its own bytes. The save dialog stays open on
// a name that is no name, gives back the path SaveFilePath makes of the one typed, and does not ask
// itself whether to replace a file.
std::optional<std::string> RunFileDialog(QWidget* parent, const FileDialogRequest& request, bool save);
