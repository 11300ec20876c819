#pragma once
// Collects what the program logs into one category while it lives (from any thread), and gives the
// sink back to stderr when it goes. A thread that took the sink just before then still finds the
// lines it writes to.

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Log.h"

namespace testsupport {

class LogCapture {
 public:
  explicit LogCapture(std::string_view category = plat::kLogLink) {
    plat::SetLogSink([state = state_, wanted = std::string(category)](std::string_view logged, plat::LogLevel,
                                                                      std::string_view message) {
      if (logged != wanted) return;
      std::lock_guard lock(state->mutex);
      state->lines.emplace_back(message);
    });
  }
  ~LogCapture() { plat::SetLogSink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The lines so far that start with `prefix`.
  std::vector<std::string> lines(std::string_view prefix = {}) const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> found;
    std::copy_if(state_->lines.begin(), state_->lines.end(), std::back_inserter(found),
                 [&](const std::string& line) { return line.starts_with(prefix); });
    return found;
  }

 private:
  struct State {
    std::mutex mutex;
    std::vector<std::string> lines;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace testsupport
