#pragma once
// Helpers of the text-file tests: a private temporary folder, whole-file reads and writes, and the
// example files kept beside the tests.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/TempFolder.h"

namespace texttest {

// The build names the folder: __FILE__ may be relative to wherever the compiler ran.
inline std::string FixturePath(const std::string& name) {
  return (std::filesystem::path(MERVANE_SESSION_FIXTURES) / name).string();
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace texttest
