// Any heads an update server may send before a body, line by line as the HTTP client receives them.
// Only an empty line ends a head; at its end an interim status (below 200) lets the next head follow,
// a redirect (300-399) is followed when one of its lines names an address ("Location:" with a value,
// in any case) and refused when none does, a status of 400 and above fails, and only a status of
// 200-299 begins the body. A Location line of an earlier head does not count for a later one.
//
// Input: heads, each two bytes that give its status (their value modulo 1000), then its header
// lines up to the empty line that ends it. Each head's status line is made from its status.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "upgrade/ResponseHead.h"

namespace {

using End = ResponseHead::End;

bool NamesAddress(std::string_view line) {
  std::string lower(line.substr(0, 9));
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower == "location:" && line.find_first_not_of(" \t\r\n", 9) != std::string_view::npos;
}

End Expected(long status, bool address) {
  if (status < 200) return End::Interim;
  if (status < 300) return End::Body;
  if (status < 400) return address ? End::Followed : End::NoAddress;
  return End::Failed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::Text(data, size);
  ResponseHead head;
  while (input.size() >= 2) {
    const long status =
        (static_cast<std::uint8_t>(input[0]) << 8 | static_cast<std::uint8_t>(input[1])) % 1000;
    input.remove_prefix(2);
    const std::string statusLine = "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
    fuzz::Require(head.Take(statusLine, status) == End::None, "a status line ends no head");
    bool address = false;
    End end = End::None;
    while (!input.empty() && end == End::None) {
      const auto lineEnd = input.find('\n');
      const std::string_view line =
          input.substr(0, lineEnd == std::string_view::npos ? input.size() : lineEnd + 1);
      input.remove_prefix(line.size());
      end = head.Take(line, status);
      if (line == "\r\n" || line == "\n") {
        fuzz::Require(end == Expected(status, address),
                      "a head's end follows its status and whether it names an address");
      } else {
        fuzz::Require(end == End::None, "only an empty line ends a head");
        address = address || NamesAddress(line);
      }
    }
    // A body, a failure or a refusal ends what the client reads as heads.
    if (end != End::Interim && end != End::Followed) break;
  }
  return 0;
}
