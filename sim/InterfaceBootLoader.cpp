/*
 * Programs the simulated interface flash. Each frame block is first checked for a record of the
 * region's first word, which erases the region. Then every frame is programmed in turn, and its
 * answer is placed at the frame's offset in the reply.
 */
#include "sim/InterfaceBootLoader.h"

#include <algorithm>

#include "link/usb/UsbRequests.h"
#include "sim/BootImage.h"
#include "sim/SimPlatforms.h"

namespace sim {

// Replaces the flash with a fresh one over the platform's application range, which drops anything
// programmed before.
void InterfaceBootLoader::setPlatform(int platform) {
  const SimPlatform& layout = SimPlatformOf(platform);
  flash_ = SimFlash(layout.appStart, layout.appEnd);
}

std::vector<std::uint8_t> InterfaceBootLoader::answerBlock(const std::vector<std::uint8_t>& frames) {
  if (frames.size() >= usb::kFrameSize) {
    BootFrame first;
    std::copy_n(frames.begin(), first.size(), first.begin());
    // The erase comes before any programming, so the first frame of the block lands in the freshly
    // erased region.
    if (ReadRecordFrame(first).address == flash_.firstWordAddress()) flash_.erase();
  }
  std::vector<std::uint8_t> answer(frames.size());
  // A trailing part shorter than a frame is not programmed, and its answer bytes stay zero.
  for (std::size_t at = 0; at + usb::kFrameSize <= frames.size(); at += usb::kFrameSize) {
    BootFrame frame;
    std::copy_n(frames.begin() + static_cast<std::ptrdiff_t>(at), frame.size(), frame.begin());
    const BootAnswer reply = ProgramRecordFrame(flash_, frame);
    std::copy(reply.begin(), reply.end(), answer.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return answer;
}

std::optional<std::uint16_t> InterfaceBootLoader::imageVersion() const {
  if (!flash_.everErased()) return std::nullopt;
  // Reads 0 when word gives no value for the first word.
  return static_cast<std::uint16_t>(flash_.word(flash_.firstWordAddress()).value_or(0));
}

}  // namespace sim
