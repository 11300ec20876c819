/*
 * Wraps a starter so that `start` runs only after the installer verifies once more.
 */
#include "upgrade/InstallerStart.h"

#include "upgrade/VerifiedInstaller.h"

InstallerStarter VerifiedInstallerStarter(InstallerStarter start) {
  return [start = std::move(start)](const QString& program) {
    return ReverifyInstaller(program.toStdString()) && start(program);
  };
}
