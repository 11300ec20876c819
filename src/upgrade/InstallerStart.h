#pragma once
// How a downloaded installer is started after the program has ended: only one the update check
// verified in this run, checked once more just before, then started by `start`.

#include <QString>
#include <functional>

using InstallerStarter = std::function<bool(const QString& program)>;

// A starter that checks the installer again and hands it to `start` only when it still verifies.
InstallerStarter VerifiedInstallerStarter(InstallerStarter start);
