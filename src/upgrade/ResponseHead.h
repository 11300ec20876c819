#pragma once
// The heads of the HTTP responses that one request receives (interim answers and redirects before
// the final answer), taken line by line as they arrive, and what the end of each head says about
// what follows it.

#include <string_view>

class ResponseHead {
 public:
  enum class End {
    None,       // the line does not end a head
    Interim,    // a status below 200: another head follows
    Followed,   // a redirect that names where to go: the request goes on there, this body is not taken
    NoAddress,  // a redirect that names no address: there is nothing to follow and nothing to take
    Failed,     // a status of 400 and above
    Body,       // the body asked for follows
  };

  // One header line as received, with its line end; the first line of a head is its status line.
  // `status` is the status code of the response whose head the line belongs to.
  End Take(std::string_view line, long status);

 private:
  bool inHead_ = false;
  bool location_ = false;  // the head names an address
};
