#pragma once
// The texts of the firmware upgrade dialog: which one a job's end shows, and the progress figure.

#include <string>
#include <vector>

#include "platform/MessageText.h"
#include "upgrade/FirmwareUpgradeJob.h"

// The text of a package reader's result other than 200.
plat::MessageId PackageResultText(int result);
// R x 1000 / N tenths of a percent, written with at most one decimal: "45.3", "45", "100".
std::string ProgressFigure(int records, int lastRecord);
// What a job's end is made of.
struct JobEnding {
  JobEnd end = JobEnd::None;
  int target = 0;
  int recordsTaken = 0;
  int lastRecord = 0;
  int linkError = 0;
  int fileResult = 200;
};
JobEnding EndingOf(const FirmwareUpgradeJob& job);
// What a job's end shows, on either of the dialog's paths; where the second ECU's part failed, the
// main ECU's success comes first. A cut (an unplug, a boot loader that restarted or fell silent)
// says that a second run with the same file finishes the upgrade. Empty while the job runs.
std::string JobEndText(const JobEnding& ending);
std::string JobEndText(const FirmwareUpgradeJob& job);
// Every text an ending can show in the language in use, each at its longest (the widest progress
// figure and error code), alone and after the second ECU's preamble: what the status line must
// hold.
std::vector<std::string> EveryEndingText();
// What the dialog's own path shows while its job runs: the step, and the progress figure.
std::string JobProgressText(const FirmwareUpgradeJob& job);
