/*
 * Each reader asks its installed source first and otherwise falls back to the main window's link,
 * answering 0 when the window or its link is missing.
 */
#include "editors/LiveVidWord.h"

#include "session/MainWindowAccess.h"

namespace {

// The function-local static is built on first use, so it exists before any caller, whatever the
// order of static initialisation.
std::function<std::int16_t(int)>& Source() {
  static std::function<std::int16_t(int)> source;
  return source;
}

std::function<std::int16_t(int)>& Source2() {
  static std::function<std::int16_t(int)> source;
  return source;
}

}  // namespace

std::int16_t LiveVidWord(int index) {
  if (Source()) return Source()(index);
  return FMain && FMain->Comm ? FMain->Comm->GetVidWord(index) : 0;
}

void SetLiveVidSource(std::function<std::int16_t(int index)> source) {
  // Installing an empty function makes LiveVidWord read from the link again.
  Source() = std::move(source);
}

std::int16_t LiveVid2Word(int index) {
  if (Source2()) return Source2()(index);
  return FMain && FMain->Comm ? FMain->Comm->GetVid2Word(index) : 0;
}

void SetLiveVid2Source(std::function<std::int16_t(int index)> source) {
  Source2() = std::move(source);
}
