#pragma once
// Runs the program's Qt loop until `done` or until `limitMs` of real time have passed. The limit is
// a margin for a loaded machine: the wait ends as soon as `done` holds.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

inline bool RunUntil(const std::function<bool()>& done, int limitMs = 30000) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (!done()) {
    if (elapsed.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}
