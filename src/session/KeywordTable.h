#pragma once
// Section keywords of the program's text files and platform code keywords of the firmware packages.
// Indexes 0-6 name file sections; keyword k from 7 to 72 names platform number k - 6.

#include <array>
#include <string_view>

constexpr int kKeywordCount = 73;

// Section keyword indexes.
constexpr int kKeywordStandartConf = 0;
constexpr int kKeywordStandartConf2 = 1;
constexpr int kKeywordMapingConf = 2;  // MAPINGCONF1 and MAPINGCONF2 follow
constexpr int kKeywordMapAnalisys = 5;
constexpr int kKeywordFuBlock = 6;
constexpr int kFirstPlatformKeyword = 7;

extern const std::array<std::string_view, kKeywordCount> KeywordTable;

// The index of the keyword equal to text (exact, case-sensitive), or -7 when there is none.
int FindKeyword(std::string_view text);
