/*
 * Asks a unit in boot mode which platform it is. An ECU unit (0 to 3) gets a handshake built from
 * its boot challenge, and its answer is matched against the table's boot signatures. The interface
 * device gives its platform number in its information block. Any other case gives 0.
 */
#include "upgrade/IdentifyBootPlatform.h"

#include <array>

#include "link/BootLoaderConstants.h"
#include "link/usb/ByteOrder.h"
#include "link/usb/UsbRequests.h"
#include "platform/EventLoop.h"

int IdentifyBootPlatform(TQzComm& link, TQzComm::BootSession& session, int unit, const PlatformEntries& table,
                         plat::Ms pauseAfterChallenge) {
  if (link.GetLinkState(unit) != kLinkStateBootMode) return 0;
  const std::uint32_t challenge = session.GetBootChallenge(unit);
  if (pauseAfterChallenge.count() > 0) plat::pumpingSleep(pauseAfterChallenge);
  if (challenge == 0) return 0;
  if (unit >= 0 && unit < 4) {
    const EcuCommandFrame request = boot::HandshakeFrame(challenge);
    std::array<std::uint8_t, 8> answer{};
    if (!session.ReadIdentity(unit, request, answer)) return 0;
    // Entry numbers are table indices, so the first entry whose signature matches wins.
    for (int entry = 0; entry < kPlatformCount; ++entry)
      if (table[static_cast<std::size_t>(entry)].BootSignature == answer) return entry;
    return 0;
  }
  if (unit == usb::kInterfaceTarget) {
    std::array<std::uint8_t, usb::kInterfaceInfoSize> info{};
    link.GetInterfaceInfo(info);
    return usb::Le16(info.data() + 2);
  }
  return 0;
}
