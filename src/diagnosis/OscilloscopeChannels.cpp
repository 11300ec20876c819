/*
 * Derives a chart's Y division count from a channel row.
 */
#include "diagnosis/OscilloscopeChannels.h"

#include <algorithm>
#include <cmath>

namespace scope {

int YDivisions(const ChannelRow& row) {
  if (row.increment <= 0) return 1;
  // For example, a span of 1 over an increment of 0.2 gives 5 divisions.
  const double divisions = std::round((row.yMax - row.yMin) / row.increment);
  return int(std::clamp(divisions, 1.0, 20.0));
}

}  // namespace scope
