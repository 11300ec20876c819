#pragma once
// The texts of the firmware upgrade dialog: which one a job's end shows, and the progress figure.

#include <optional>
#include <string>

#include "platform/MessageText.h"
#include "upgrade/FirmwareUpgradeJob.h"

// The text of an automatic job's result.
plat::MessageId AutomaticResultText(int result);
// The same, naming the cause where the job stopped before the erase because the boot loader named no
// platform or the package has no firmware for it.
plat::MessageId AutomaticJobText(int result, JobEnd end);
// The text of those two causes; nothing for any other end.
std::optional<plat::MessageId> StopBeforeEraseText(JobEnd end);
// The text of a package reader's result other than 200.
plat::MessageId PackageResultText(int result);
// R x 1000 / N tenths of a percent, written with at most one decimal: "45.3", "45", "100".
std::string ProgressFigure(int records, int lastRecord);
// What the dialog's own path shows while its job runs or once it has ended.
std::string ManualJobText(const FirmwareUpgradeJob& job);
