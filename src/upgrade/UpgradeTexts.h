#pragma once
// The texts of the firmware upgrade dialog: which one a job's end shows, and the progress figure.

#include <string>

#include "platform/MessageText.h"
#include "upgrade/FirmwareUpgradeJob.h"

// The text of a package reader's result other than 200.
plat::MessageId PackageResultText(int result);
// R x 1000 / N tenths of a percent, written with at most one decimal: "45.3", "45", "100".
std::string ProgressFigure(int records, int lastRecord);
// What a job's end shows, on either of the dialog's paths; where the second ECU's part failed, the
// main ECU's success comes first. Empty while the job runs.
std::string JobEndText(const FirmwareUpgradeJob& job);
// What the dialog's own path shows while its job runs: the step, and the progress figure.
std::string JobProgressText(const FirmwareUpgradeJob& job);
