#pragma once
// Which platform a target in boot mode really is: its boot loader's answer to the identification
// request, looked up among the table's signatures (the number an ECU reports while running is not
// trusted). For the interface device (unit 255) the platform number of its information block.

#include <cstdint>

#include "link/TQzComm.h"
#include "platform/Clock.h"
#include "upgrade/FirmwarePackage.h"

// The platform number, 0 when the unit is not in boot mode, gives no challenge, does not answer or
// answers with no known signature. The upgrade threads pass a pause of 100 ms after the challenge.
// The boot-loader exchanges go through `session`, which the calling thread must hold.
int IdentifyBootPlatform(TQzComm& link, TQzComm::BootSession& session, int unit,
                         const PlatformEntries& table = PlatformTable,
                         plat::Ms pauseAfterChallenge = plat::Ms(0));
