#pragma once
// What the fuzz targets share: the check that stops a run when a property of a reader does not hold
// (libFuzzer then keeps the input that broke it), and a temporary folder of the process's own for
// the readers that take a path.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace fuzz {

inline void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "Property does not hold: %s\n", property);
  std::abort();
}

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Where the temporary folder goes: TMPDIR when it is set, else memory (/dev/shm) where there is
// such a folder, since the readers and writers under test flush every file they write.
inline std::filesystem::path TempBase() {
  if (const char* set = std::getenv("TMPDIR"); set != nullptr && *set != '\0') return set;
  std::error_code missing;
  if (std::filesystem::is_directory("/dev/shm", missing)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// The process's temporary folder, removed with its files when the run ends normally (a crash leaves
// it for a look at the files).
class Folder {
 public:
  Folder() {
    std::string pattern = (TempBase() / "mervane-fuzz-XXXXXX").string();
    Require(::mkdtemp(pattern.data()) != nullptr, "a temporary folder can be made");
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline const Folder& TempFolder() {
  static const Folder folder;
  return folder;
}

// Writes bytes as the whole of the folder's file `name`; returns its path.
inline std::string WriteFile(const std::string& name, std::string_view bytes) {
  const std::string path = TempFolder().File(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  Require(out.good(), "the input can be written to a file");
  return path;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace fuzz
