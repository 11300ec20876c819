#pragma once
// The records kept in map page 1, each guarded by a Crc8 check byte, and the cells of the correction
// map (page 0).
//
// Page 1: bytes 0-31 SubstitutionCurves (two curves of 16 points), byte 47 its check byte over bytes
// 0-3 only; bytes 48-53 AfrLearningSettings, byte 63 its check byte over bytes 48-62.

#include <array>
#include <cstdint>

#include "session/EcuSession.h"

class TQzComm;

using SubstitutionCurves = std::array<std::uint8_t, 32>;
// Option bits, iterations per cell, correction update time, allowed correction percentage, learning
// percentage limit, OBD-II short-term trim margin.
using AfrLearningSettings = std::array<std::uint8_t, 6>;

// A record that fails its check reads as all zero; the page is not changed.
SubstitutionCurves ReadSubstitutionCurves(const EcuSession& session);
// Stores the record with its check byte and schedules page 1 (which marks the configuration unsaved).
void WriteSubstitutionCurves(EcuSession& session, const SubstitutionCurves& curves);
// Stores and returns an all-zero record.
SubstitutionCurves ResetSubstitutionCurves(EcuSession& session);

// A block that fails its check reads as: option bits 0-3 cleared, then 25, 12, 10, 50, 5.
AfrLearningSettings ReadAfrLearningSettings(const EcuSession& session);
void WriteAfrLearningSettings(EcuSession& session, const AfrLearningSettings& settings);

// The correction of RPM point i and load point j in percent (-20 to 200), 0 when i or j is outside
// 0-15: bytes 0-200 are themselves, 201-235 are 200, 236-255 are -20 to -1.
std::int32_t GetCorrectionCell(const EcuSession& session, int i, int j);

// Zeroes page 0, 1 or 2, marks the configuration unsaved and sends the page at once (only page 0
// reaches the ECU); any other page number does nothing.
void ClearMapPage(EcuSession& session, TQzComm& comm, int page);
