#pragma once
// The results with which the readers of the program's text files stop where their text is wrong.

#include "session/Tokenizer.h"

namespace fuzz {

// A token where a number was due, a "{" followed by no word, or a token no reader can use.
inline bool IsStoppingToken(int result) {
  switch (result) {
    case kTokenIdentifier:
    case kTokenString:
    case kTokenOpenBrace:
    case kTokenCloseBrace:
    case kTokenEnd:
    case kTokenLineInString:
    case kTokenUnusable:
    case kHeaderNotIdentifier:
      return true;
    default:
      return false;
  }
}

}  // namespace fuzz
