#pragma once
// A map page whose every byte is `value`: what a test puts in the working copy or the simulated ECU.

#include <cstdint>

#include "session/EcuSession.h"

inline MapPage FilledMapPage(std::uint8_t value) {
  MapPage page;
  page.fill(value);
  return page;
}
