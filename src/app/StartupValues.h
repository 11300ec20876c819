#pragma once
// The process-wide values recorded at start: the program folder, the folder current at start, the
// program's version, the command line and the installer to start after the windows have closed.

#include <QString>
#include <functional>
#include <string>
#include <vector>

// Folder of the program file, ending in '/': the base of "custom/", "locale/" and the manuals.
extern QString AppDir;
// The folder current at start; the main window's creation replaces it with PathEntrada.
extern QString ConfigDir;
// The program's version text, shown in the window title.
extern QString AppVersion;
// The command line after the program name, its arguments joined by blanks: the bytes given, so that
// a file name that is not valid text still names its file.
extern std::string CmdLineFile;
// An installer to start once the message loop has ended; empty: none.
extern QString RunAfterExit;

// The program's version as the build set it, or "1.6.58.0" when the build gave none.
QString GetFileVersionString();
QString VersionTextOrDefault(const QString& built);

// The command line after the program name: the arguments Qt has not taken, joined by blanks, so that
// an unquoted path with blanks comes back whole.
std::string CommandLineTail(const std::vector<std::string>& arguments);

// Records AppDir, ConfigDir, AppVersion and CmdLineFile; RunAfterExit is emptied. arguments: the
// program's arguments as bytes, its name first.
void RecordStartupValues(const QString& programFolder, const QString& currentFolder,
                         const std::vector<std::string>& arguments);

// Starts a program directly, with its path as argv[0] and no arguments, without a shell; no wait.
using ProgramLauncher = std::function<bool(const QString& program)>;
bool StartDetachedProgram(const QString& program);

// After the message loop: starts RunAfterExit when it names an existing regular file (links
// followed). Returns whether a start was attempted.
bool StartInstallerAfterExit(const QString& installer, const ProgramLauncher& launch = StartDetachedProgram);
