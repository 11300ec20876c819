#include "upgrade/UpgradeTexts.h"

#include "session/Tokenizer.h"
#include "upgrade/FirmwarePackage.h"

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

std::string ProgressFigure(int records, int lastRecord) {
  if (lastRecord <= 0) return "100";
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
std::string EndCauseText(const FirmwareUpgradeJob& job) {
  const std::string figure = ProgressFigure(job.RecordsTaken(), job.LastRecord());
  switch (job.End()) {
    case JobEnd::None:
      return {};
    case JobEnd::BadFile:
      return LoadMessageText(PackageResultText(job.FileResult()));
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
      return LoadMessageText(4399);
    case JobEnd::EraseFailed:
      return LoadMessageText(4389);
    case JobEnd::RecordFailed:
      return LoadMessageText(4391) + " " + figure + "%";
    case JobEnd::BlockFailed:
      return LoadMessageText(4391) + " " + figure + "%: Error: " + std::to_string(job.LinkError());
    case JobEnd::RecordRefused:
      return LoadMessageText(4406);
    case JobEnd::LeaveFailed:
      return LoadMessageText(4404);
    case JobEnd::Cancelled:
      return LoadMessageText(4393);
    case JobEnd::LinkBusy:
      return LoadMessageText(4398);
    case JobEnd::Succeeded:
      return LoadMessageText(4392);
  }
  return {};
}

}  // namespace

std::string JobEndText(const FirmwareUpgradeJob& job) {
  const std::string cause = EndCauseText(job);
  // The second ECU is taken up only after the main one was programmed and started.
  if (job.Target() == 1 && job.End() != JobEnd::Succeeded && !cause.empty())
    return LoadMessageText(4405) + "\n" + cause;
  return cause;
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
  return LoadMessageText(4390) + " " + ProgressFigure(job.RecordsTaken(), job.LastRecord()) + "%";
}
