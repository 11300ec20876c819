#pragma once
// The core's diagnostics: one message with a category (for example "mervane.link") and a level goes
// to one sink. The sink writes to stderr until the program installs its own (the Qt program routes
// the messages into its logging categories). Any thread may log; the sink is called under no lock
// of the caller's.

#include <functional>
#include <string_view>

namespace plat {

enum class LogLevel { Debug, Info, Warning, Error };

inline constexpr std::string_view kLogLink = "mervane.link";

using LogSink = std::function<void(std::string_view category, LogLevel level, std::string_view message)>;

void Log(std::string_view category, LogLevel level, std::string_view message);
// Replaces the sink; an empty one restores stderr.
void SetLogSink(LogSink sink);

}  // namespace plat
