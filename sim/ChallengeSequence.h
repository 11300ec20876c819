#pragma once
// The challenges a simulated device hands out: `next` is the one the next request gets (tests set
// it to a value they want to see on the wire); each one taken moves on to a fresh one. A challenge
// is never 0 in its low 16 bits, the only part a handshake carries.

#include <cstdint>

namespace sim {

struct ChallengeSequence {
  std::uint32_t next = 0x00C0FFEE;

  std::uint32_t take() {
    const std::uint32_t taken = next;
    std::uint32_t x = next ? next : 1;
    do {  // xorshift: a different value every time, with no pattern a host could rely on
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
    } while ((x & 0xFFFF) == 0);
    next = x;
    return taken;
  }
};

}  // namespace sim
