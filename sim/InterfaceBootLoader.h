#pragma once
// The interface device's own boot loader: the flash of its application region (laid out for the
// interface's platform) and the frame blocks of requests 60/61, each frame a record
// (sim/BootImage.h). The host sends it no erase request, so the boot loader erases the region itself
// when a block brings the record of the region's first word: every programming run starts there,
// also one that takes up an image a cut-short run left half-written. From then on the image is
// intact again only once every word is programmed.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/SimFlash.h"

namespace sim {

class InterfaceBootLoader {
 public:
  // Start an incomplete image all the same (for tests that do not program a whole one).
  bool startIncompleteImage = false;

  void setPlatform(int platform);  // lays the flash out again
  std::vector<std::uint8_t> answerBlock(const std::vector<std::uint8_t>& frames);
  bool canStartApplication() const { return flash_.intact() || startIncompleteImage; }
  // The version word of an image programmed here (its first word), which the application then
  // reports; none before the first erase.
  std::optional<std::uint16_t> imageVersion() const;
  const SimFlash& flash() const { return flash_; }

 private:
  SimFlash flash_;
};

}  // namespace sim
