#pragma once
// Unit 1's live words as the link last received them, for the pages that follow the ECU's live
// firmware word rather than the identity the main timer recorded. 0 without a link.
//
// User-interface thread only.

#include <cstdint>
#include <functional>

std::int16_t LiveVidWord(int index);

// Tests answer instead of the link; empty: the link again.
void SetLiveVidSource(std::function<std::int16_t(int index)> source);

// The same for unit 1's second group of live words.
std::int16_t LiveVid2Word(int index);
void SetLiveVid2Source(std::function<std::int16_t(int index)> source);
