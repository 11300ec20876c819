// Loading and saving a configuration file (budget: 1 ms each). Saving includes flushing the file to
// disk before it replaces the old one, so its figure depends on the file system of the temporary
// folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "session/ConfigurationFile.h"
#include "session/FactoryDefaults.h"
#include "session/NoMainWindow.h"

namespace {

// A folder of its own under the temporary folder, with a configuration file written once.
struct Workspace {
  Workspace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mervane-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) folder = pattern;
    ApplyFactoryDefaults(session);
    for (std::size_t i = 0; i < session.WorkingMapPage(0).size(); ++i)
      session.WriteMapByte(0, i, static_cast<std::uint8_t>(i * 7));
    file = (folder / "bench.qzp").string();
    ready = !folder.empty() && SaveConfigurationFile(session, file) == kFileOk;
  }
  ~Workspace() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }

  NoMainWindow window;
  EcuSession session{window};
  std::filesystem::path folder;
  std::string file;
  bool ready = false;
};

void LoadConfiguration(benchmark::State& state) {
  Workspace workspace;
  if (!workspace.ready) return state.SkipWithError("cannot write the file");
  for (auto _ : state) {
    if (LoadConfigurationFile(workspace.session, workspace.file) != kFileOk)
      return state.SkipWithError("load failed");
  }
}
BENCHMARK(LoadConfiguration)->Unit(benchmark::kMicrosecond);

void SaveConfiguration(benchmark::State& state) {
  Workspace workspace;
  if (!workspace.ready) return state.SkipWithError("cannot write the file");
  for (auto _ : state) {
    workspace.session.WriteWord(ConfigBlock::Cnf, 3, static_cast<std::int16_t>(state.iterations()));
    if (SaveConfigurationFile(workspace.session, workspace.file) != kFileOk)
      return state.SkipWithError("save failed");
  }
}
BENCHMARK(SaveConfiguration)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
