/*
 * Turns the device's request log into readable lines for one channel's ECU. The constructor marks
 * where the log ends now and takes a snapshot of the ECU's blocks in an EcuBlockWatch. Each take()
 * reads the entries from that mark, names each one by its request code and formats it as a line.
 * For a complete, accepted block write it also adds the words the watch reports as changed. The
 * map page a map write goes to is followed from the select-page frames seen on the traced channel,
 * starting from the ECU's page at construction.
 */
#include "sim/UsbRequestTrace.h"

#include <algorithm>
#include <cstdio>

#include "link/usb/ByteOrder.h"

namespace sim {
namespace {

// How a traced request is named and how many data bytes make it complete; take() compares this
// size with the logged data to tell a finished write from one whose data is still arriving.
struct Traced {
  const char* what;
  std::size_t dataSize;  // what the host writes after the request; 0 for a read
};

// Frame codes form one contiguous range with a code per channel, so they are tested by range
// before the switch; any code not listed gives nullopt and is skipped without a line.
std::optional<Traced> TracedRequest(std::uint8_t code) {
  if (code >= usb::kRequestEcuFrame && code < usb::kRequestEcuFrame + usb::kChannelCount)
    return Traced{"frame to channel", usb::kEcuFrameSize};
  switch (code) {
    case usb::kRequestReadCnf:
      return Traced{"configuration read", 0};
    case usb::kRequestWriteCnf:
      return Traced{"configuration write", usb::kCnfSize};
    case usb::kRequestReadCnf2:
      return Traced{"second configuration block read", 0};
    case usb::kRequestWriteCnf2:
      return Traced{"second configuration block write", usb::kCnf2Size};
    case usb::kRequestReadMap:
      return Traced{"map read", 0};
    case usb::kRequestWriteMap:
      return Traced{"map write", usb::kMapSize};
    case usb::kRequestRefreshConfig:
      return Traced{"configuration refresh", 0};
    default:
      return std::nullopt;
  }
}

std::string Line(const SimInterface::LogEntry& entry, const Traced& traced) {
  char head[64];
  std::snprintf(head, sizeof head, "%8lld ms  ", static_cast<long long>(entry.time.count()));
  std::string line = head;
  line += traced.what;
  // Frame requests are the ones recognised here by their size, and they alone get their channel
  // and bytes printed; block requests show only their name and code.
  if (traced.dataSize == usb::kEcuFrameSize) {
    // The channel is the code's offset from the first frame code, so kRequestEcuFrame + 2 prints
    // as 2.
    line += ' ' + std::to_string(entry.code - usb::kRequestEcuFrame) + ':';
    char byte[4];
    for (std::size_t i = 0; i < entry.data.size(); ++i) {
      // The configuration key travels in clear in its frame; keep it out of the trace.
      const bool key = entry.data[0] == kFrameConfigurationKey && (i == 1 || i == 2);
      std::snprintf(byte, sizeof byte, key ? " **" : " %02X", entry.data[i]);
      line += byte;
    }
  }
  line += " (" + std::to_string(entry.code) + ")";
  if (entry.refused) line += " refused";
  return line;
}

template <std::size_t N>
std::array<std::int16_t, N> WordsOf(const std::vector<std::uint8_t>& bytes) {
  std::array<std::int16_t, N> words{};
  // Each word is read little-endian from byte 2*i, so the bytes 0x34 0x12 give 0x1234; take()
  // calls this only once the data holds a full block.
  for (std::size_t i = 0; i < N; ++i) words[i] = static_cast<std::int16_t>(usb::Le16(bytes.data() + 2 * i));
  return words;
}

MapPage MapOf(const std::vector<std::uint8_t>& bytes) {
  MapPage cells{};
  std::copy_n(bytes.begin(), cells.size(), cells.begin());
  return cells;
}

}  // namespace

UsbRequestTrace::UsbRequestTrace(SimInterface& device, int channel)
    : device_(device), channel_(channel), next_(device.logged()) {
  // With no ECU on the channel this callback leaves watch_ empty, and take() then lists requests
  // without any change lines.
  device_.withEcu(channel_, [this](const SimEcu& ecu) {
    watch_.emplace(ecu);
    mapPage_ = ecu.mapPage();
  });
}

std::vector<std::string> UsbRequestTrace::take() {
  const std::vector<SimInterface::LogEntry> entries = device_.logFrom(&next_);
  std::vector<std::string> lines;
  bool locked = false;
  device_.withEcu(channel_, [&](const SimEcu& ecu) { locked = ecu.locked(); });
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const SimInterface::LogEntry& entry = entries[i];
    const std::optional<Traced> traced = TracedRequest(entry.code);
    // The last request may still be taking its data; a later one means its data stage is over.
    const bool arriving =
        traced && !entry.refused && i + 1 == entries.size() && entry.data.size() < traced->dataSize;
    // Breaking leaves next_ on this entry, so the next call reads it again with all its data; only
    // the last entry can wait, because any later entry means its data stage is over.
    if (arriving) break;
    ++next_;
    if (!traced) continue;
    lines.push_back(Line(entry, *traced));
    // A refused or short request, or any request while there is no watch, adds no change lines and
    // does not move the selected map page.
    if (entry.refused || entry.data.size() != traced->dataSize || !watch_) continue;
    // Only a select-page frame sent to this trace's own channel moves the page that later map
    // writes go to.
    if (entry.code == usb::kRequestEcuFrame + channel_ && entry.data[0] == kFrameSelectMapPage)
      mapPage_ = entry.data[1];
    const bool blockWrite = entry.code == usb::kRequestWriteCnf || entry.code == usb::kRequestWriteCnf2 ||
                            entry.code == usb::kRequestWriteMap;
    if (!blockWrite) continue;
    // locked was read once before the loop, so a lock that changes partway through a batch shows
    // up only on the next call.
    if (locked) {
      lines.push_back("            the ECU is locked: it keeps its configuration");
      continue;
    }
    std::vector<std::string> changes;
    if (entry.code == usb::kRequestWriteCnf)
      changes = watch_->cnfWritten(WordsOf<usb::kCnfWords>(entry.data));
    else if (entry.code == usb::kRequestWriteCnf2)
      changes = watch_->cnf2Written(WordsOf<usb::kCnf2Words>(entry.data));
    else
      changes = watch_->mapWritten(mapPage_, MapOf(entry.data));
    for (std::string& change : changes) lines.push_back("            " + std::move(change));
  }
  return lines;
}

}  // namespace sim
