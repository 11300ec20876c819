#pragma once
// The private folder the update check downloads into, and the file operations on it. The folder is
// the user's own (mode 0700) under the user's cache folder and stays the same from run to run, so
// that an installer downloaded earlier is found again. A download is written to "<name>.part",
// created afresh without following links, and takes its name only once it has been verified.

#include <filesystem>
#include <string>

// $XDG_CACHE_HOME/mervane/updates, or ~/.cache/mervane/updates without it.
std::filesystem::path DefaultDownloadFolder();

// Makes the folder (mode 0700) or checks the one there: refused when it, or its last part, is a
// symbolic link, not a folder, or not the user's own. A folder of the user's that others may read is
// closed to them.
bool PreparePrivateFolder(const std::filesystem::path& folder);

std::filesystem::path PartFileOf(const std::filesystem::path& file);

// A new "<file>.part" for writing, mode 0600: any earlier one is removed first, and a link put in
// its place is not followed. -1 when it cannot be made.
int CreatePartFile(const std::filesystem::path& file);
// Flushes and closes the part file, then gives it its final name. False (and nothing left) when that
// fails.
bool CommitPartFile(int descriptor, const std::filesystem::path& file);
// Closes the part file and removes it.
void DiscardPartFile(int descriptor, const std::filesystem::path& file);

// Opens an existing regular file for reading without following a link; -1 when there is none or it
// cannot be read.
int OpenExistingFile(const std::filesystem::path& file);
// Whether anything, even a dangling link, has that name.
bool NameExists(const std::filesystem::path& file);
void RemoveFile(const std::filesystem::path& file);
// Writes all of `data`; false on failure.
bool WriteAll(int descriptor, const char* data, std::size_t size);
