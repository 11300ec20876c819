/*
 * Gives firmware older than kFirstFirmwareWithCylinderCounts fixed cylinder counts, six and zero,
 * then sums both units' counts.
 */
#include "session/LiveState.h"

namespace {

constexpr int kOldFirmwareCylinders = 6;

}  // namespace

void SettleCylinderCounts(EcuSession& session) {
  if (session.Unit1.LiveFirmwareVersion < kFirstFirmwareWithCylinderCounts) {
    session.Unit1.StatusWord = WithCylinderCount(session.Unit1.StatusWord, kOldFirmwareCylinders);
    session.Unit2.StatusWord = WithCylinderCount(session.Unit2.StatusWord, 0);
  }
  session.TotalCylinders = CylinderCount(session.Unit1.StatusWord) + CylinderCount(session.Unit2.StatusWord);
}
