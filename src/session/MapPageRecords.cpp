/*
 * Reads and writes the two records in map page 1 that are guarded by check bytes, and reads single
 * cells of the correction map on page 0. Every writer copies the working page, clears one region,
 * puts in the record and a fresh Crc8, stores the page back and then calls MarkMapChanged. Readers
 * only look at the working page and return fixed values when a check byte disagrees. ClearMapPage
 * alone sends its page straight away.
 */
#include "session/MapPageRecords.h"

#include <algorithm>
#include <span>

#include "session/ConfigSend.h"
#include "session/Crc8.h"

namespace {

constexpr int kRecordPage = 1;
constexpr std::size_t kCurvesCheckByte = 47;  // covers bytes 0-3 only
constexpr std::size_t kCurvesCheckedBytes = 4;
constexpr std::size_t kLearningFirstByte = 48;
constexpr std::size_t kLearningCheckByte = 63;  // covers bytes 48-62

// The leading 0 is overwritten later by the kept high nibble of the stored byte 48, so only the
// five later values come from here.
constexpr AfrLearningSettings kLearningFailureValues = {0, 25, 12, 10, 50, 5};

}  // namespace

SubstitutionCurves ReadSubstitutionCurves(const EcuSession& session) {
  const MapPage& page = session.WorkingMapPage(kRecordPage);
  SubstitutionCurves curves{};
  // When the check byte matches bytes 0-3, all 32 curve bytes are copied; otherwise curves stays
  // all zero from its value-initialisation.
  if (Crc8(std::span(page.data(), kCurvesCheckedBytes)) == page[kCurvesCheckByte])
    std::copy_n(page.begin(), curves.size(), curves.begin());
  return curves;
}

void WriteSubstitutionCurves(EcuSession& session, const SubstitutionCurves& curves) {
  // A copy, so the session's page changes only through WriteMapPage below.
  MapPage page = session.WorkingMapPage(kRecordPage);
  // Clears bytes 0-47 so the unused bytes 32-46 are stored as zero; the record then overwrites
  // 0-31 and byte 47 gets the check.
  std::fill_n(page.begin(), kCurvesCheckByte + 1, std::uint8_t{0});
  std::copy(curves.begin(), curves.end(), page.begin());
  page[kCurvesCheckByte] = Crc8(std::span(page.data(), kCurvesCheckedBytes));
  session.WriteMapPage(kRecordPage, page);
  MarkMapChanged(session, kRecordPage);
}

// Going through WriteSubstitutionCurves gives the all-zero record a valid check byte, so it reads
// back as zero by match rather than by failure.
SubstitutionCurves ResetSubstitutionCurves(EcuSession& session) {
  const SubstitutionCurves zero{};
  WriteSubstitutionCurves(session, zero);
  return zero;
}

AfrLearningSettings ReadAfrLearningSettings(const EcuSession& session) {
  const MapPage& page = session.WorkingMapPage(kRecordPage);
  AfrLearningSettings settings{};
  // Copied before the check, so on failure the stored byte 48 still supplies the kept high nibble.
  std::copy_n(page.begin() + kLearningFirstByte, settings.size(), settings.begin());
  // Bytes 48-62: the six settings plus the nine unused bytes that the writer zeroes.
  const auto checked = std::span(page.data() + kLearningFirstByte, kLearningCheckByte - kLearningFirstByte);
  if (Crc8(checked) != page[kLearningCheckByte]) {
    // Example: a stored 0xA7 keeps 0xA0, so the result is {0xA0, 25, 12, 10, 50, 5}.
    const std::uint8_t keptBits = settings[0] & 0xF0;
    settings = kLearningFailureValues;
    settings[0] = keptBits;
  }
  return settings;
}

void WriteAfrLearningSettings(EcuSession& session, const AfrLearningSettings& settings) {
  MapPage page = session.WorkingMapPage(kRecordPage);
  // Zeroes bytes 48-63 first, so the unused bytes 54-62 that the check covers always hold zero
  // after a write.
  std::fill(page.begin() + kLearningFirstByte, page.begin() + kLearningCheckByte + 1, std::uint8_t{0});
  std::copy(settings.begin(), settings.end(), page.begin() + kLearningFirstByte);
  page[kLearningCheckByte] =
      Crc8(std::span(page.data() + kLearningFirstByte, kLearningCheckByte - kLearningFirstByte));
  session.WriteMapPage(kRecordPage, page);
  MarkMapChanged(session, kRecordPage);
}

// Cells are stored row by row: load point j picks the row of 16 bytes, RPM point i picks the byte
// within it.
std::int32_t GetCorrectionCell(const EcuSession& session, int i, int j) {
  if (i < 0 || i > 15 || j < 0 || j > 15) return 0;
  const std::uint8_t byte = session.WorkingMapPage(0)[static_cast<std::size_t>(16 * j + i)];
  // The signed view keeps bytes 0-127 and turns 128-255 into -128 to -1. Results below -20 (bytes
  // 128-235) are read unsigned again, e.g. 0xC8 is -56 and becomes 200, while 0xEC is -20 and
  // stays.
  std::int32_t value = static_cast<std::int8_t>(byte);
  if (value < -20) value = byte;
  // Caps the unsigned range: byte 220 gives 200.
  return std::min(value, 200);
}

void ClearMapPage(EcuSession& session, TQzComm& comm, int page) {
  // Only page numbers 0 to kMapPages - 1 are handled.
  if (page < 0 || page >= kMapPages) return;
  {
    // Listeners hear of the cleared page as of any other edit of it, before the send waits.
    EcuSession::ConfigOperation operation(session);
    session.WriteMapPage(page, MapPage{});
    // The page differs from the file now, so closing must offer to save it.
    session.MarkUnsaved();
  }
  // Runs after the ConfigOperation scope has closed.
  SendMapPage(session, comm, page);
}
