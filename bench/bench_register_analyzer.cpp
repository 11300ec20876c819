// The register-file analyzer: loading a drive of 100,000 records from the simulator's writer (budget:
// 1 s, LF and CRLF line ends), and switching the statistic the window shows, with one paint of its
// grid at the window's size (budget: 16 ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QImage>
#include <filesystem>
#include <string>

#include "OffscreenBenchmarks.h"
#include "diagnosis/RegisterAnalyzer.h"
#include "diagnosis/TFRegistros.h"
#include "sim/SimRegisterFile.h"

namespace {

constexpr int kRecords = 100000;

// A folder of its own under the temporary folder, with the drive written once per line end.
struct Workspace {
  Workspace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mervane-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) folder = pattern;
    lf = (folder / "drive-lf.csv").string();
    crlf = (folder / "drive-crlf.csv").string();
    ready = !folder.empty() && sim::WriteRegisterFile(lf, kRecords, sim::LineEnd::Lf) &&
            sim::WriteRegisterFile(crlf, kRecords, sim::LineEnd::CrLf);
  }
  ~Workspace() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }

  std::filesystem::path folder;
  std::string lf;
  std::string crlf;
  bool ready = false;
};

Workspace& Files() {
  static Workspace workspace;
  return workspace;
}

void LoadDrive(benchmark::State& state, const std::string& path) {
  if (!Files().ready) {
    state.SkipWithError("cannot write the drive");
    return;
  }
  for (auto _ : state) {
    ResetRegisterAnalysis();
    if (!AnalyzeRegisterFile(path)) state.SkipWithError("cannot read the drive");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_LoadDriveLf(benchmark::State& state) {
  LoadDrive(state, Files().lf);
}
BENCHMARK(BM_LoadDriveLf)->Unit(benchmark::kMillisecond);

void BM_LoadDriveCrLf(benchmark::State& state) {
  LoadDrive(state, Files().crlf);
}
BENCHMARK(BM_LoadDriveCrLf)->Unit(benchmark::kMillisecond);

// Every cell filled, then the shown statistic switched back and forth between two that differ in
// every cell, each switch followed by one paint of the grid.
void BM_SwitchStatistic(benchmark::State& state) {
  if (!Files().ready) {
    state.SkipWithError("cannot write the drive");
    return;
  }
  ResetRegisterAnalysis();
  AnalyzeRegisterFile(Files().lf);
  TFRegistros window;
  window.adjustSize();
  QImage canvas(window.SGMapeo->size(), QImage::Format_ARGB32_Premultiplied);
  int what = 0;
  for (auto _ : state) {
    what = what == 1 ? 2 : 1;  // Med and MAX
    window.WhatButtons->button(what)->click();
    window.SGMapeo->render(&canvas);
  }
  ResetRegisterAnalysis();
}
BENCHMARK(BM_SwitchStatistic)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunOffscreenBenchmarks(argc, argv);
}
