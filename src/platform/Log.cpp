/*
 * Sends each log message to the installed sink, or to stderr as "category level: message" when
 * none is set. The sink is copied under the mutex and called after the lock is released, so a sink
 * may log or replace the sink without deadlocking.
 */
#include "platform/Log.h"

#include <cstdio>
#include <mutex>

namespace plat {
namespace {

std::mutex sinkMutex;
LogSink installedSink;

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  // Reached only for a value outside the enum, which prints an empty level name.
  return "";
}

void WriteToStderr(std::string_view category, LogLevel level, std::string_view message) {
  std::fprintf(stderr, "%.*s %s: %.*s\n", static_cast<int>(category.size()), category.data(),
               LevelName(level), static_cast<int>(message.size()), message.data());
}

}  // namespace

void Log(std::string_view category, LogLevel level, std::string_view message) {
  LogSink sink;
  {
    std::lock_guard lock(sinkMutex);
    sink = installedSink;
  }
  if (sink)
    sink(category, level, message);
  else
    WriteToStderr(category, level, message);
}

void SetLogSink(LogSink sink) {
  std::lock_guard lock(sinkMutex);
  installedSink = std::move(sink);
}

}  // namespace plat
