#pragma once
// The oscilloscope's channels: which word of unit 1's `VID` group each one shows, its name, its
// scale, and the Y axis it is drawn on. The names are data: they stay as they are in every language.

#include <array>

namespace scope {

struct ChannelRow {
  int variable;  // index in `VID`; -1: no channel
  const char* name;
  double scale;  // value shown = the word taken as signed × scale
  double yMin;
  double yMax;
  double increment;  // the desired distance between Y-axis labels
};

// The highest word a channel may name.
constexpr int kHighestVariable = 72;

inline constexpr std::array<ChannelRow, 26> ChannelTable{{
    {-1, "", 1, 0, 1, 1},
    {32, "RPM", 1, 0, 8000, 1000},
    {34, "Lambda 1", 0.001, 0, 1, 0.2},
    {42, "Lambda 2 [V]", 0.001, 0, 2.5, 0.5},
    {35, "M.A.P. [mbar]", 1, 0, 3000, 100},
    {0, "Presión de Gas [BAR]", 0.001, 0, 5, 1},
    {1, "Temp. Gas [°C]", 1, 0, 120, 20},
    {2, "Temp. Reductor [°C]", 1, 0, 120, 20},
    {5, "Corrección [%]", 0.1, -150, 150, 50},
    {16, "T.Iny. Nafta 1 [ms]", 0.001, 0, 10, 10},
    {17, "T.Iny. Nafta 2 [ms]", 0.001, 0, 10, 10},
    {18, "T.Iny. Nafta 3 [ms]", 0.001, 0, 10, 10},
    {19, "T.Iny. Nafta 4 [ms]", 0.001, 0, 10, 10},
    {24, "T.Iny. Nafta 5 [ms]", 0.001, 0, 10, 10},
    {25, "T.Iny. Nafta 6 [ms]", 0.001, 0, 10, 10},
    {26, "T.Iny. Nafta 7 [ms]", 0.001, 0, 15, 10},
    {27, "T.Iny. Nafta 8 [ms]", 0.001, 0, 15, 10},
    {20, "T.Iny. Gas 1 [ms]", 0.001, 0, 25, 10},
    {21, "T.Iny. Gas 2 [ms]", 0.001, 0, 25, 10},
    {22, "T.Iny. Gas 3 [ms]", 0.001, 0, 25, 10},
    {23, "T.Iny. Gas 4 [ms]", 0.001, 0, 25, 10},
    {28, "T.Iny. Gas 5 [ms]", 0.001, 0, 25, 10},
    {29, "T.Iny. Gas 6 [ms]", 0.001, 0, 25, 10},
    {30, "T.Iny. Gas 7 [ms]", 0.001, 0, 25, 10},
    {31, "T.Iny. Gas 8 [ms]", 0.001, 0, 25, 10},
    {41, "Map Sensor [V]", 0.001, 0, 20, 4},
}};

// The chart's Y divisions for a row: its span over the desired increment, to the nearest whole
// number from 1 to 20.
int YDivisions(const ChannelRow& row);

}  // namespace scope
