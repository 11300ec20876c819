// Any file opened as an analysis file. The load ends in one of its documented results; one that
// fails leaves the caller's block as it was; one that succeeds gives a block whose uninterpreted
// first bytes are zero, and which saves to a file that loads again to the same block.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "TextFileResults.h"
#include "session/AnalysisFile.h"
#include "session/NoMainWindow.h"

namespace {

bool IsDocumentedResult(int result) {
  if (result == kFileOk || result == kHeaderUnknownKeyword || fuzz::IsStoppingToken(result)) return true;
  return result >= 0 && result <= 72 && result != 5;  // a section of another kind of file
}

// A block no file gives: every byte set, the first 20 too.
AnalysisBlock Filled() {
  AnalysisBlock block;
  for (std::size_t i = 0; i < block.bytes.size(); ++i) block.bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteFile("input.qza", fuzz::Text(data, size));
  AnalysisBlock block = Filled();
  const int result = LoadAnalysisFile(path, block);
  fuzz::Require(IsDocumentedResult(result), "the load ends in a documented result");
  if (result != kFileOk) {
    fuzz::Require(block == Filled(), "a failed load leaves the block as it was");
    return 0;
  }
  for (std::size_t i = 0; i < kAnalysisHeaderBytes; ++i)
    fuzz::Require(block.bytes[i] == 0, "a loaded block's first bytes are zero");

  NoMainWindow window;
  const EcuSession session(window);
  const std::string saved = fuzz::TempFolder().File("saved.qza");
  fuzz::Require(SaveAnalysisFile(session, saved, block) == kFileOk, "the loaded block saves");
  AnalysisBlock reloaded = Filled();
  fuzz::Require(LoadAnalysisFile(saved, reloaded) == kFileOk, "the saved file loads");
  fuzz::Require(reloaded == block, "the saved file loads to the same block");
  return 0;
}
