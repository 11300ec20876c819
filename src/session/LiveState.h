#pragma once
// The live words the session itself relies on (the sends, the dashboard, the windows that follow
// the ECU), copied from the link into the session once per on-line tick: unit 1's live firmware
// version, status, lock and error words, unit 2's status and error words while it is followed, and
// the installation's cylinder count.

#include <cstdint>

#include "link/LiveWords.h"
#include "session/ConfigItems.h"
#include "session/EcuSession.h"

// Firmware that reports no cylinder counts runs six cylinders on unit 1 alone; the total is unit 1's
// and unit 2's counts.
void SettleCylinderCounts(EcuSession& session);

// `link` answers GetLinkState, GetVidWord, GetSecondVidWord and GetVid2Word as the link thread does.
template <typename Link>
void CopyLiveWords(EcuSession& session, const Link& link) {
  EcuUnit1State& unit1 = session.Unit1;
  unit1.LiveFirmwareVersion = std::uint16_t(link.GetVidWord(kVidFirmwareVersion));
  unit1.StatusWord = std::uint16_t(link.GetVidWord(kVidStatusWord));
  unit1.LockWord = std::uint16_t(link.GetVid2Word(kVid2LockWord));
  unit1.ActiveErrors = ErrorSet(link.GetVidWord(kVidActiveErrorsLow), link.GetVidWord(kVidActiveErrorsHigh));
  unit1.StoredErrors = ErrorSet(link.GetVidWord(kVidStoredErrorsLow), link.GetVidWord(kVidStoredErrorsHigh));

  EcuUnit2State& unit2 = session.Unit2;
  // Unit 2 counts only while it is on line and the configuration follows it.
  const bool followed = std::uint16_t(session.WorkingCnf()[kCnfOptions]) & kCnfOptionSecondUnit;
  if (followed && link.GetLinkState(1) == kLinkStateOnLine) {
    unit2.StatusWord = std::uint16_t(link.GetSecondVidWord(kVidStatusWord));
    unit2.ActiveErrors =
        ErrorSet(link.GetSecondVidWord(kVidActiveErrorsLow), link.GetSecondVidWord(kVidActiveErrorsHigh));
    unit2.StoredErrors =
        ErrorSet(link.GetSecondVidWord(kVidStoredErrorsLow), link.GetSecondVidWord(kVidStoredErrorsHigh));
  } else {
    unit2 = EcuUnit2State{};
  }
  SettleCylinderCounts(session);
}
