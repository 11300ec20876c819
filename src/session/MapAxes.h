#pragma once
// Where the 16 RPM points and the 16 load points of the correction map lie for each map type (CNF item
// 26), and how a live RPM or load value is located between two points.

#include <array>
#include <cstdint>

constexpr int kMapAxisPoints = 16;

using RpmAxis = std::array<std::uint16_t, kMapAxisPoints>;
using LoadAxis = std::array<std::int16_t, kMapAxisPoints>;  // mbar
using LoadAxisBar = std::array<double, kMapAxisPoints>;

// What GetMapAxes fills for one map type, with the current values the caller points at and the
// results of FindAxisSegment and FindLoadAxisSegment.
struct MapAxisSet {
  const RpmAxis* rpmAxis = nullptr;
  const LoadAxis* loadAxis = nullptr;
  const LoadAxisBar* loadAxisBar = nullptr;
  const std::int16_t* currentRpm = nullptr;   // set by the caller; may be none
  const std::int16_t* currentLoad = nullptr;  // mbar; set by the caller; may be none
  std::uint16_t rpmSegment = 0;
  std::uint16_t rpmFraction = 0;  // 0-255: position between point rpmSegment and the next
  std::uint16_t loadSegment = 0;
  std::uint16_t loadFraction = 0;
  std::int16_t rpmLimit = 0;   // chart end of the RPM range
  std::int16_t loadLimit = 0;  // chart end of the load range, mbar
  std::int32_t rpmDivisions = 0;
  std::int32_t loadDivisions = 0;
};

// The axes of mapType, without selecting them.
const RpmAxis& RpmAxisOf(int mapType);
const LoadAxis& LoadAxisOf(int mapType);

// Makes the axes of mapType the program's current axes (the default set until first called).
void SelectMapAxes(int mapType);
const RpmAxis& CurrentRpmAxis();
const LoadAxis& CurrentLoadAxis();
const LoadAxisBar& CurrentLoadAxisBar();

// Selects the axes of mapType and fills the axis references, limits and division counts of set; the
// current-value references and the results stay as they were.
void GetMapAxes(MapAxisSet& set, int mapType);

// Locate the current RPM (or load) on the set's axis: segment i and fraction (v - p[i]) * 256 /
// (p[i+1] - p[i]). A value at or above the last point gives segment 15, one below the first point or
// no current value gives segment 0; both with fraction 0.
void FindAxisSegment(MapAxisSet& set);
void FindLoadAxisSegment(MapAxisSet& set);

// a + (b - a) * fraction / 256.
double InterpolateAxis(double a, double b, double fraction);
