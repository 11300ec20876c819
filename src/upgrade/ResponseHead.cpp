#include "upgrade/ResponseHead.h"

#include <cctype>

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// "Location:" in any case, followed by an address that is not blank.
bool NamesAnAddress(std::string_view line) {
  constexpr std::string_view kName = "location:";
  if (line.size() < kName.size()) return false;
  for (std::size_t i = 0; i < kName.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != kName[i]) return false;
  for (const char c : line.substr(kName.size()))
    if (!IsBlank(c)) return true;
  return false;
}

}  // namespace

ResponseHead::End ResponseHead::Take(std::string_view line, long status) {
  if (!inHead_) {  // a status line: a new response begins
    inHead_ = true;
    location_ = false;
    return End::None;
  }
  if (line != "\r\n" && line != "\n") {
    if (NamesAnAddress(line)) location_ = true;
    return End::None;
  }
  inHead_ = false;
  if (status < 200) return End::Interim;
  if (status >= 400) return End::Failed;
  if (status >= 300) return location_ ? End::Followed : End::NoAddress;
  return End::Body;
}
