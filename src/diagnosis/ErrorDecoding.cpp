/*
 * Builds the list of message ids from the two units' error words. When unit 1 has six cylinders or
 * fewer, unit 2's injector bits are first folded into unit 1's word. The single-bit errors then
 * follow in table order, and last each injector's two-bit fault code.
 */
#include "diagnosis/ErrorDecoding.h"

namespace {

constexpr std::uint32_t Bit(int n) {
  return std::uint32_t{1} << n;
}

struct SingleBitError {
  int bit;
  int id;
  bool eitherUnit;  // unit 2's bit counts too
};

// In the order they are listed.
constexpr SingleBitError kSingleBitErrors[] = {
    {16, 4272, false}, {25, 4281, false}, {28, 4331, false}, {29, 4332, false}, {17, 4329, false},
    {18, 4330, false}, {19, 4275, false}, {20, 4276, false}, {21, 4277, false}, {30, 4282, false},
    {22, 4278, false}, {23, 4279, true},  {24, 4280, true},
};

constexpr int kInjectors = 8;
constexpr int kNotConnectedFirstId = 4289;
constexpr int kActivationCircuitFirstId = 4305;
constexpr int kControlCircuitFirstId = 4321;

}  // namespace

std::vector<int> DecodeErrors(std::uint32_t unit1, std::uint32_t unit2, int unit1Cylinders) {
  std::vector<int> ids;
  std::uint32_t e = unit1;
  if (unit1Cylinders <= 6) {
    // Without injectors 7 and 8 of its own, unit 1 uses bits 12-14 as flags.
    if ((e | unit2) & Bit(12)) ids.push_back(4283);
    if ((e | unit2) & Bit(13)) ids.push_back(4284);
    if (e & Bit(14)) ids.push_back(4333);
    e &= ~(Bit(14) | Bit(15));
    // Example with 4 cylinders: unit 2's byte 0x0D lands in bits 8-15. Injector 5 then reads code
    // 1, which is not connected, and injector 6 reads code 3.
    if (unit1Cylinders == 4)
      e = (e & ~0xFF00u) | ((unit2 & 0xFFu) << 8);  // unit 2's injectors 1-4 become 5-8
    else
      e = (e & ~0xF000u) | ((unit2 & 0xFu) << 12);  // unit 2's injectors 1-2 become 7-8
  }
  for (const SingleBitError& error : kSingleBitErrors) {
    const std::uint32_t word = error.eitherUnit ? (e | unit2) : e;
    if (word & Bit(error.bit)) ids.push_back(error.id);
  }
  for (int injector = 0; injector < kInjectors; ++injector) {
    // Each injector has two bits, injector 1 in bits 0-1. Code 1 is not connected, 2 is the
    // activation circuit and 3 is the control circuit. Each kind's ids run on from its own base.
    switch ((e >> (2 * injector)) & 0x3u) {
      case 1:
        ids.push_back(kNotConnectedFirstId + injector);
        break;
      case 2:
        ids.push_back(kActivationCircuitFirstId + injector);
        break;
      case 3:
        ids.push_back(kControlCircuitFirstId + injector);
        break;
      default:
        break;
    }
  }
  return ids;
}
