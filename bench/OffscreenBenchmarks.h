#pragma once
// The main function of a benchmark that needs widgets: an offscreen application, then Google
// Benchmark with the command line's options.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

inline int RunOffscreenBenchmarks(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
