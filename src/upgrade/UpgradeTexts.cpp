/*
 * Turns a firmware upgrade job into the texts its dialog shows, loaded by message id. EndingOf
 * copies a job's end, target, record counts, link error and file result into a JobEnding.
 * JobEndText passes that to EndCauseText for the cause, and puts a preamble before it when target
 * 1 fails. EveryEndingText runs every combination of end, target and file result through the same
 * path. JobProgressText covers a job that is still running.
 */
#include "upgrade/UpgradeTexts.h"

#include <algorithm>

#include "link/usb/UsbRequests.h"
#include "session/Tokenizer.h"
#include "upgrade/FirmwarePackage.h"

// Only the listed results share the first text; every other result, including codes not listed
// here, gets the second.
plat::MessageId PackageResultText(int result) {
  switch (result) {
    case -10:
    case kPackageNoFirmware:
    case -7:
    case -5:
    case -4:
    case kTokenEnd:
    case kTokenCloseBrace:
      return 4395;
    default:
      return 4394;
  }
}

// Truncates rather than rounds, and a zero or negative lastRecord reads as done. For example, 453
// of 1000 gives 453 tenths, which is "45.3", and 450 gives "45".
std::string ProgressFigure(int records, int lastRecord) {
  if (lastRecord <= 0) return "100";
  // The product is taken in long long so that records times 1000 cannot overflow int on large
  // packages.
  const long long tenths = static_cast<long long>(records) * 1000 / lastRecord;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    text += '.';
    text += std::to_string(tenths % 10);
  }
  return text;
}

namespace {

// The cause alone, without the second ECU's preamble.
std::string EndCauseText(const JobEnding& ending) {
  const std::string figure = ProgressFigure(ending.recordsTaken, ending.lastRecord);
  // A cut leaves the target waiting in its boot loader (or, unplugged, for its return): the same file
  // finishes the upgrade.
  const auto cut = [](const std::string& text) { return text + "\n" + LoadMessageText(4408); };
  switch (ending.end) {
    case JobEnd::None:
      return {};
    case JobEnd::BadFile:
      return LoadMessageText(PackageResultText(ending.fileResult));
    case JobEnd::NotConnected:
      return LoadMessageText(4386);
    case JobEnd::Lost:
      return LoadMessageText(4407);
    case JobEnd::NoChallenge:
      return LoadMessageText(4384);
    case JobEnd::NotAccepted:
    case JobEnd::EnterFailed:
      return LoadMessageText(4385);
    case JobEnd::NotIdentified:
      return LoadMessageText(4402);
    case JobEnd::NoFirmware:
      // Only the interface target gets its own text; targets 0, 1 and any other value share the
      // other one.
      return LoadMessageText(ending.target == usb::kInterfaceTarget ? plat::MessageId(4410)
                                                                    : plat::MessageId(4399));
    case JobEnd::EraseFailed:
      return LoadMessageText(4389);
    case JobEnd::EraseCut:
      return cut(LoadMessageText(4389));
    case JobEnd::RecordFailed:
    case JobEnd::Unanswered:
      return cut(LoadMessageText(4391) + " " + figure + "%");
    case JobEnd::BlockFailed:
      // The link error is appended as a plain decimal number after the figure.
      return cut(LoadMessageText(4391) + " " + figure + "%: Error: " + std::to_string(ending.linkError));
    case JobEnd::RecordRefused:
      return LoadMessageText(4406);
    case JobEnd::LeaveFailed:
      return LoadMessageText(4404);
    case JobEnd::Cancelled:
      return LoadMessageText(4393);
    case JobEnd::CancelledInBootLoader:
      return LoadMessageText(4393) + "\n" + LoadMessageText(4409);
    case JobEnd::LinkBusy:
      return LoadMessageText(4398);
    case JobEnd::Succeeded:
      return LoadMessageText(4392);
  }
  // Reached only when end holds a value outside the enumerators.
  return {};
}

}  // namespace

JobEnding EndingOf(const FirmwareUpgradeJob& job) {
  return {job.End(), job.Target(), job.RecordsTaken(), job.LastRecord(), job.LinkError(), job.FileResult()};
}

std::string JobEndText(const JobEnding& ending) {
  const std::string cause = EndCauseText(ending);
  // The second ECU is taken up only after the main one was programmed and started.
  if (ending.target == 1 && ending.end != JobEnd::Succeeded && !cause.empty())
    return LoadMessageText(4405) + "\n" + cause;
  // Success, an empty cause, or a target other than 1 returns the cause alone.
  return cause;
}

std::string JobEndText(const FirmwareUpgradeJob& job) {
  return JobEndText(EndingOf(job));
}

// The loop counts from 0 up to Succeeded, so it assumes Succeeded is the last enumerator and that
// the values between are contiguous.
std::vector<std::string> EveryEndingText() {
  // 13,823 records of 13,824 read "99.9"; a two-digit code is the widest the link gives.
  constexpr int kLastRecord = 13823;
  // Gives 13822000 / 13823 = 999 tenths, which is "99.9", the widest figure short of "100".
  constexpr int kWidestFigure = kLastRecord - 1;
  constexpr int kWidestLinkError = static_cast<int>(LinkErrorCode::WrongBootAnswer);
  std::vector<std::string> texts;
  for (int end = 0; end <= static_cast<int>(JobEnd::Succeeded); ++end)
    for (const int target : {0, 1, static_cast<int>(usb::kInterfaceTarget)})
      for (const int fileResult : {kFileCannotOpen, kPackageSectionBad})
        texts.push_back(JobEndText(JobEnding{static_cast<JobEnd>(end), target, kWidestFigure, kLastRecord,
                                             kWidestLinkError, fileResult}));
  // JobEnd::None yields an empty text, and that empty text is dropped here.
  std::erase(texts, std::string());
  std::sort(texts.begin(), texts.end());
  // Many ends ignore the target and the file result, so duplicates are common; unique drops only
  // adjacent ones, which is why the sort comes first.
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  return texts;
}

std::string JobProgressText(const FirmwareUpgradeJob& job) {
  switch (job.Phase()) {
    case JobPhase::Initializing:
      return LoadMessageText(4397);
    case JobPhase::Erasing:
      return LoadMessageText(4388);
    case JobPhase::Programming:
      break;
  }
  // Programming, and any phase value outside the enumerators, ends up here.
  return LoadMessageText(4390) + " " + ProgressFigure(job.RecordsTaken(), job.LastRecord()) + "%";
}
