/*
 * Keeps the process-wide startup values as globals, fills them in one call, and starts an
 * installer detached after exit.
 */
#include "app/StartupValues.h"

#include <QFileInfo>
#include <QProcess>

#include "Version.h"

QString AppDir;
QString ConfigDir;
// Set during static initialisation so that a title read early has a version; RecordStartupValues
// computes it again.
QString AppVersion = GetFileVersionString();
std::string CmdLineFile;
QString RunAfterExit;

QString VersionTextOrDefault(const QString& built) {
  return built.trimmed().isEmpty() ? QStringLiteral("1.6.58.0") : built.trimmed();
}

QString GetFileVersionString() {
  return VersionTextOrDefault(QStringLiteral(MERVANE_VERSION_TEXT));
}

std::string CommandLineTail(const std::vector<std::string>& arguments) {
  std::string tail;
  // For {"prog", "a", "b c"} the tail is "a b c": the blank comes only before the second and later
  // arguments, and with no arguments after the name the tail is empty.
  for (std::size_t i = 1; i < arguments.size(); ++i) tail += (i > 1 ? " " : "") + arguments[i];
  return tail;
}

void RecordStartupValues(const QString& programFolder, const QString& currentFolder,
                         const std::vector<std::string>& arguments) {
  RunAfterExit.clear();
  // Adds '/' only when missing: "/opt/app" and "/opt/app/" both give "/opt/app/".
  AppDir = programFolder.endsWith('/') ? programFolder : programFolder + '/';
  ConfigDir = currentFolder;
  AppVersion = GetFileVersionString();
  CmdLineFile = CommandLineTail(arguments);
}

bool StartDetachedProgram(const QString& program) {
  return QProcess::startDetached(program, {});
}

bool StartInstallerAfterExit(const QString& installer, const ProgramLauncher& launch) {
  if (installer.isEmpty()) return false;
  // Only an existing regular file: never a folder, a device or a name the shell would interpret.
  if (!QFileInfo(installer).isFile()) return false;
  launch(installer);
  return true;
}
