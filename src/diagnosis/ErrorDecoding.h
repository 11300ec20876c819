#pragma once
// The ECU's 32-bit error words turned into the string-table ids of their messages, in the order the
// error list shows them.

#include <cstdint>
#include <vector>

// `unit1` and `unit2` are the same kind of word (both active or both stored) of the two units; with six
// cylinders or fewer on unit 1, unit 2's injectors are listed after unit 1's own.
std::vector<int> DecodeErrors(std::uint32_t unit1, std::uint32_t unit2, int unit1Cylinders);
