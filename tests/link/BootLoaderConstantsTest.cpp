#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "link/BootLoaderConstants.h"

// The worked examples the boot-loader frames are checked against.
TEST(BootLoaderConstants, HandshakeAndIdentityCheckMatchTheWorkedExamples) {
  const EcuCommandFrame handshake1234 = {0x5A, 0xA5, 0x12, 0x34, 0x48, 0x18, 0x38, 0xDA};
  EXPECT_EQ(boot::HandshakeFrame(0x1234), handshake1234);
  // Only the challenge's low 16 bits go into the handshake.
  EXPECT_EQ(boot::HandshakeFrame(0xABCD1234u), handshake1234);

  const std::array<std::uint8_t, 8> check1234 = {0x00, 0x00, 0x12, 0x34, 0xB0, 0x91, 0xC3, 0x2B};
  EXPECT_EQ(boot::IdentityCheckBytes(0x1234), check1234);
  const std::array<std::uint8_t, 8> checkBeef = {0x00, 0x00, 0xBE, 0xEF, 0xE7, 0x02, 0xCF, 0xE6};
  EXPECT_EQ(boot::IdentityCheckBytes(0xBEEF), checkBeef);
}
