#pragma once
// Reading and replacing the files the program keeps for the user (configuration and analysis files,
// the options): one way for every one of them, so that a check made for one file holds for all.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Why a file could not be read or written: an error number of the system (errno), or one of the
// reasons below that the program finds itself.
constexpr int kFileTooLarge = -1;     // larger than the reader takes
constexpr int kNotARegularFile = -2;  // a pipe, a device, a socket

// Whether there is no file at path: only "no such file" counts. A path that cannot be looked at (a
// link into a folder the user cannot enter, a link loop) may hide a file, so it is not "no file".
// Otherwise `error` (when given) says why the path could not be looked at, or is 0 when a file is there.
bool NoFileAt(const std::string& path, int* error = nullptr);

// Reads a whole regular file of at most maxBytes bytes. A device, pipe, folder or larger file fails
// at once, so a reader never waits on a path that is not a plain file. On failure, `error` (when
// given) says why: a folder is EISDIR.
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& contents,
                     int* error = nullptr);

// A file on disk as it is at one moment: its size, its modification time and a digest of its bytes,
// so that a later look tells whether something changed it.
struct FileStamp {
  std::int64_t size = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::uint64_t digest = 0;  // 0 when the file could not be read
  bool operator==(const FileStamp&) const = default;
};
// The file at path as it is now; nothing when there is no file there. A file that cannot be read, or
// is larger than maxBytes, gets the stamp of its size and time only.
std::optional<FileStamp> StampOfFile(const std::string& path, std::size_t maxBytes);

// Replaces the file at path (or creates it) with contents: writes a temporary file in the same
// folder, flushes it to disk and renames it over the target; the new file keeps the old one's
// permissions. A file that cannot be opened for writing, that has no write permission bit at all
// (write-protected, even for root), or that is not a regular file (a pipe, a device) is refused. A
// symbolic link is followed, so the file it names is replaced; a link that cannot be followed is
// refused and stays as it is. On any failure (a full disk, a quota, a file-size limit) the old file
// stays as it was and no temporary file is left.
// When the folder takes no new file but the file there is writable, the file is written over in
// place instead, once room for the new contents is reserved: a write that then fails all the same
// (an input/output error, a file system that must copy what it overwrites) or a crash part-way can
// leave it damaged.
// On failure, `error` (when given) says why; a write-protected file is EACCES.
bool WriteFileAtomically(const std::string& path, std::string_view contents, int* error = nullptr);

}  // namespace plat
