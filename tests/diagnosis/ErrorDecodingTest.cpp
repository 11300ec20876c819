/*
 * Table-driven check of DecodeErrors, which turns the two units' error bitmasks and the cylinder
 * count into an ordered list of message ids. Each case's text names the rule it pins down.
 */
#include <gtest/gtest.h>

#include "diagnosis/ErrorDecoding.h"

namespace {

// what labels a failure; ids is the exact expected list, order included.
struct DecodeCase {
  const char* what;
  std::uint32_t unit1;
  std::uint32_t unit2;
  int cylinders;
  std::vector<int> ids;
};

TEST(DecodeErrors, ListsTheMessagesOfBothUnitsInTheirOrder) {
  // The cylinder count changes both how unit 2's injector bits are numbered and what bits 14 and
  // 15 mean. The last case packs a two-bit code per injector: 01, 10 and 11 for injectors 1 to 3.
  const DecodeCase cases[] = {
      {"nothing set", 0, 0, 4, {}},
      {"4 cylinders: unit 2's injector 1 is injector 5", 0x1, 0x2, 4, {4289, 4309}},
      {"6 cylinders: unit 2's injector 1 is injector 7", 0, 0x3, 6, {4327}},
      {"8 cylinders: bit 14 is injector 8's own", 0x4000, 0, 8, {4296}},
      {"6 cylinders: bit 14 is the lost second board", 0x4000, 0, 6, {4333}},
      {"unit 2's power failure counts", 0, 1u << 23, 4, {4279}},
      {"unit 2's low gas pressure does not", 0, 1u << 16, 4, {}},
      {"currents from either unit, before the single bits",
       1u << 16,
       (1u << 12) | (1u << 13),
       6,
       {4283, 4284, 4272}},
      {"single bits in the list's order, never 26, 27, 31",
       (1u << 30) | (1u << 25) | (1u << 16) | (1u << 24) | (1u << 26) | (1u << 27) | (1u << 31),
       0,
       8,
       {4272, 4281, 4282, 4280}},
      {"bit 15 carries nothing with 6 cylinders", 0x8000, 0, 6, {}},
      {"codes 1 to 3 of injectors 1 to 3", 0b11'10'01, 0, 8, {4289, 4306, 4323}},
  };
  // Whole vectors are compared, so an extra, missing or reordered id fails the case.
  for (const DecodeCase& c : cases) EXPECT_EQ(DecodeErrors(c.unit1, c.unit2, c.cylinders), c.ids) << c.what;
}

}  // namespace
