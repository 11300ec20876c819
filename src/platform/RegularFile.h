#pragma once
// Reading and replacing the files the program keeps for the user (configuration and analysis files,
// the options): one way for every one of them, so that a check made for one file holds for all.

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// Whether there is no file at path: only "no such file" counts. A path that cannot be looked at (a
// link into a folder the user cannot enter, a link loop) may hide a file, so it is not "no file".
bool NoFileAt(const std::string& path);

// Reads a whole regular file of at most maxBytes bytes. A device, pipe, folder or larger file fails
// at once, so a reader never waits on a path that is not a plain file.
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& contents);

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
bool WriteFileAtomically(const std::string& path, std::string_view contents);

}  // namespace plat
