#include "upgrade/UpgradeTexts.h"

#include "session/Tokenizer.h"
#include "upgrade/FirmwarePackage.h"

plat::MessageId AutomaticResultText(int result) {
  switch (result) {
    case kUpgradeOk:
      return 4392;
    case 1:
    case kUpgradeNoFile:
      return 4384;
    case kUpgradeNoLink:
      return 4386;
    case kUpgradeAborted:
      return 4393;
    default:
      return 4391;
  }
}

std::optional<plat::MessageId> StopBeforeEraseText(JobEnd end) {
  switch (end) {
    case JobEnd::NotIdentified:
      return plat::MessageId(4402);
    case JobEnd::NoFirmware:
      return plat::MessageId(4399);
    default:
      return std::nullopt;
  }
}

plat::MessageId AutomaticJobText(int result, JobEnd end) {
  if (result == kUpgradePrepareFailed)
    if (const auto text = StopBeforeEraseText(end)) return *text;
  return AutomaticResultText(result);
}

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

std::string ManualJobText(const FirmwareUpgradeJob& job) {
  const std::string figure = ProgressFigure(job.RecordsTaken(), job.LastRecord());
  switch (job.End()) {
    case JobEnd::None:
      break;
    case JobEnd::NotConnected:
      return LoadMessageText(4386);
    case JobEnd::NoChallenge:
      return LoadMessageText(4384);
    case JobEnd::NotAccepted:
    case JobEnd::EnterFailed:
      return LoadMessageText(4385);
    case JobEnd::NotIdentified:
    case JobEnd::NoFirmware:
      return LoadMessageText(*StopBeforeEraseText(job.End()));
    case JobEnd::EraseFailed:
      return LoadMessageText(4389);
    case JobEnd::RecordFailed:
      return LoadMessageText(4391) + " " + figure + "%";
    case JobEnd::BlockFailed:
      return LoadMessageText(4391) + " " + figure + "%: Error: " + std::to_string(job.LinkError());
    case JobEnd::LeaveFailed:
      return LoadMessageText(4391);
    case JobEnd::Cancelled:
      return LoadMessageText(4393);
    case JobEnd::LinkBusy:
      return LoadMessageText(4398);
    case JobEnd::Succeeded:
      return LoadMessageText(4392);
  }
  switch (job.Phase()) {
    case JobPhase::Initializing:
      return LoadMessageText(4397);
    case JobPhase::Erasing:
      return LoadMessageText(4388);
    case JobPhase::Programming:
      break;
  }
  return LoadMessageText(4390) + " " + figure + "%";
}
