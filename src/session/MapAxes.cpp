/*
 * Picks fixed RPM and load axes by map type, with the default set for any unlisted type, and keeps
 * one selection as the program's current axes. GetMapAxes selects the type's axes and fills a
 * MapAxisSet with them and the chart limits. FindAxisSegment and FindLoadAxisSegment then place
 * the set's current RPM or load on its axis as a segment and a fraction in 256ths. InterpolateAxis
 * blends two neighbouring values with that fraction.
 */
#include "session/MapAxes.h"

namespace {

// Each millibar point divided by 1000 gives bar, so 1050 becomes 1.05.
constexpr LoadAxisBar InBar(const LoadAxis& mbar) {
  LoadAxisBar bar{};
  for (int i = 0; i < kMapAxisPoints; ++i) bar[i] = mbar[i] / 1000.0;
  return bar;
}

constexpr RpmAxis kDefaultRpm = {1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500,
                                 5000, 5500, 6000, 6500, 7000, 7500, 8000, 8500};
constexpr RpmAxis kType3Rpm = {600,  800,  1200, 1600, 2000, 2400, 2800, 3200,
                               3600, 4000, 4400, 4800, 5200, 5600, 6000, 6400};
constexpr RpmAxis kType4Rpm = {600,  700,  800,  900,  1000, 1200, 1400, 1600,
                               1800, 2000, 2200, 2400, 2600, 2800, 3000, 3200};
constexpr RpmAxis kType5And6Rpm = {600,  800,  1000, 1200, 1400, 1500, 1600, 1700,
                                   1800, 1900, 2000, 2500, 3250, 4000, 5500, 7000};

constexpr LoadAxis kDefaultLoad = {200, 250, 300,  350,  400,  450,  500,  600,
                                   700, 800, 1050, 1250, 1500, 1750, 2000, 2500};
constexpr LoadAxis kType3And4Load = {1000, 1100, 1200, 1300, 1400, 1500, 1600, 1800,
                                     2000, 2200, 2400, 2600, 2800, 3000, 3200, 3400};
constexpr LoadAxis kType5Load = {250, 325, 375, 400,  425,  450,  475,  500,
                                 550, 650, 800, 1000, 1400, 1800, 2400, 3200};
constexpr LoadAxis kType6Load = {300,  400,  500,  600,  700,  800,  1000, 1200,
                                 1400, 1600, 1800, 2000, 2300, 2600, 2900, 3200};

constexpr LoadAxisBar kDefaultLoadBar = InBar(kDefaultLoad);
constexpr LoadAxisBar kType3And4LoadBar = InBar(kType3And4Load);
constexpr LoadAxisBar kType5LoadBar = InBar(kType5Load);
constexpr LoadAxisBar kType6LoadBar = InBar(kType6Load);

struct AxisTables {
  const RpmAxis* rpm;
  const LoadAxis* load;
  const LoadAxisBar* loadBar;
};

// Types 3 and 4 share a load axis, and types 5 and 6 share an RPM axis; any other type, 0
// included, falls to the default tables.
AxisTables TablesOf(int mapType) {
  switch (mapType) {
    case 3:
      return {&kType3Rpm, &kType3And4Load, &kType3And4LoadBar};
    case 4:
      return {&kType4Rpm, &kType3And4Load, &kType3And4LoadBar};
    case 5:
      return {&kType5And6Rpm, &kType5Load, &kType5LoadBar};
    case 6:
      return {&kType5And6Rpm, &kType6Load, &kType6LoadBar};
    default:
      return {&kDefaultRpm, &kDefaultLoad, &kDefaultLoadBar};
  }
}

// The program's current axes; only the user-interface thread selects and reads them.
AxisTables current = TablesOf(0);

// Leaves segment and fraction at 0 when either pointer is null or the value lies below the first
// point. Example on the default RPM axis with 1700: the first point above it is 2000 at index 2,
// so the segment is 1 and the fraction is (1700-1500)*256/500 = 102 (102.4 truncated).
template <typename Axis>
void FindSegment(const Axis* axis, const std::int16_t* value, std::uint16_t& segment,
                 std::uint16_t& fraction) {
  segment = 0;
  fraction = 0;
  if (axis == nullptr || value == nullptr) return;
  // Points are compared as signed 16-bit values; the fraction is worked out in 32 bits because
  // (v - p) * 256 does not fit 16.
  const std::int32_t v = *value;
  // Each point is narrowed to int16 before it is compared, so it is read as signed; every table
  // here stays below 32768.
  const auto point = [&](int i) { return static_cast<std::int32_t>(static_cast<std::int16_t>((*axis)[i])); };
  if (v < point(0)) return;
  for (int i = 0; i < kMapAxisPoints - 1; ++i) {
    if (point(i + 1) > v) {
      segment = static_cast<std::uint16_t>(i);
      fraction = static_cast<std::uint16_t>((v - point(i)) * 256 / (point(i + 1) - point(i)));
      return;
    }
  }
  // A value at or past the last point gets the last index with fraction 0.
  segment = kMapAxisPoints - 1;
}

}  // namespace

const RpmAxis& RpmAxisOf(int mapType) {
  return *TablesOf(mapType).rpm;
}
const LoadAxis& LoadAxisOf(int mapType) {
  return *TablesOf(mapType).load;
}

void SelectMapAxes(int mapType) {
  current = TablesOf(mapType);
}
const RpmAxis& CurrentRpmAxis() {
  return *current.rpm;
}
const LoadAxis& CurrentLoadAxis() {
  return *current.load;
}
const LoadAxisBar& CurrentLoadAxisBar() {
  return *current.loadBar;
}

// Also replaces the current selection, so CurrentRpmAxis, CurrentLoadAxis and CurrentLoadAxisBar
// follow this type afterwards.
void GetMapAxes(MapAxisSet& set, int mapType) {
  SelectMapAxes(mapType);
  set.rpmAxis = current.rpm;
  set.loadAxis = current.load;
  set.loadAxisBar = current.loadBar;
  switch (mapType) {
    case 3:
      set.rpmLimit = 7000, set.loadLimit = 3500, set.rpmDivisions = 14, set.loadDivisions = 14;
      break;
    case 4:
      set.rpmLimit = 3500, set.loadLimit = 3500, set.rpmDivisions = 14, set.loadDivisions = 14;
      break;
    case 5:
    case 6:
      set.rpmLimit = 8000, set.loadLimit = 4000, set.rpmDivisions = 16, set.loadDivisions = 20;
      break;
    default:
      set.rpmLimit = 9000, set.loadLimit = 3000, set.rpmDivisions = 18, set.loadDivisions = 12;
      break;
  }
}

void FindAxisSegment(MapAxisSet& set) {
  FindSegment(set.rpmAxis, set.currentRpm, set.rpmSegment, set.rpmFraction);
}

void FindLoadAxisSegment(MapAxisSet& set) {
  FindSegment(set.loadAxis, set.currentLoad, set.loadSegment, set.loadFraction);
}

// `fraction` is in 256ths, as FindSegment produces it: a = 10, b = 20 and fraction = 128 give 15.
double InterpolateAxis(double a, double b, double fraction) {
  return a + (b - a) * fraction / 256.0;
}
