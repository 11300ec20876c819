#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/FileDescriptor.h"

namespace plat {
namespace {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A name for the temporary file that no other save in this process or another one picks. It begins
// with the target's name, cut (at a character's start) so that the whole name stays within the
// folder's limit whenever the target's own name does.
std::string TemporaryName(const std::string& fileName, std::size_t nameMax) {
  static std::atomic<unsigned> counter{0};
  const auto ticks =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::string tail(1, '.');
  tail.append(std::to_string(::getpid())).append(1, '-').append(std::to_string(counter++));
  tail.append(1, '-').append(std::to_string(ticks % 1000000007ULL)).append(".tmp");
  std::size_t length = fileName.size();
  const std::size_t room = nameMax > tail.size() + 1 ? nameMax - tail.size() - 1 : 0;
  if (length > room) {
    length = room;  // the first byte left out: back to the start of its character
    while (length > 0 && (static_cast<unsigned char>(fileName[length]) & 0xC0) == 0x80) --length;
  }
  std::string name(1, '.');
  return name.append(fileName, 0, length).append(tail);
}

// The longest name the folder takes, in bytes.
std::size_t NameMax(const std::filesystem::path& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

// Whether the file at target may be replaced: a file that is not there may be created, and one that is
// there must be a regular file and writable. A pipe or a device is never replaced by a file. Root
// opens a write-protected file all the same, so a file without any write permission bit counts as
// protected as well: the user took the permission away on purpose.
// 0 when it may, or why not.
int MayReplace(const char* target, const struct stat& existing) {
  if (S_ISDIR(existing.st_mode)) return EISDIR;
  if (!S_ISREG(existing.st_mode)) return kNotARegularFile;
  if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
  const FileDescriptor probe(::open(target, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  return probe.get() >= 0 ? 0 : errno;
}

// Records why, when the caller asked, and fails.
bool Fail(int* error, int why) {
  if (error) *error = why;
  return false;
}

// Writes contents over the file itself: for a writable file in a folder where no temporary file can
// be made. Room for the new contents is reserved first, so that a full disk, a quota or a file-size
// limit fails the save before any byte of the old file has changed.
bool WriteInPlace(const char* target, std::string_view contents, int* error) {
  FileDescriptor file(::open(target, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return Fail(error, errno);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return Fail(error, errno);
  if (!S_ISREG(status.st_mode)) return Fail(error, kNotARegularFile);
  if (!contents.empty()) {
    const int reserved = ::posix_fallocate(file.get(), 0, static_cast<off_t>(contents.size()));
    if (reserved != 0) {
      // A reservation cut short may have grown the file: what it added goes again.
      [[maybe_unused]] const int restored = ::ftruncate(file.get(), status.st_size);
      return Fail(error, reserved);
    }
  }
  const bool written = WriteAll(file.get(), contents) &&
                       ::ftruncate(file.get(), static_cast<off_t>(contents.size())) == 0 &&
                       ::fsync(file.get()) == 0;
  const int writeError = errno;
  if (!file.close()) return Fail(error, errno);
  return written || Fail(error, writeError);
}

}  // namespace

bool NoFileAt(const std::string& path, int* error) {
  struct stat status {};
  const int why = path.empty() || ::stat(path.c_str(), &status) == 0 ? 0 : errno;
  if (error) *error = why;
  return why == ENOENT;
}

bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& contents, int* error) {
  if (path.empty()) return Fail(error, ENOENT);
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) return Fail(error, errno);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return Fail(error, errno);
  if (S_ISDIR(status.st_mode)) return Fail(error, EISDIR);
  if (!S_ISREG(status.st_mode)) return Fail(error, kNotARegularFile);
  if (status.st_size < 0 || static_cast<std::size_t>(status.st_size) > maxBytes)
    return Fail(error, kFileTooLarge);

  std::string data(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t filled = 0;
  char more[4096];  // the file may have grown since fstat: what follows is read here, up to the cap
  for (;;) {
    const bool grown = filled == data.size();
    const ssize_t got = grown ? ::read(file.get(), more, sizeof more)
                              : ::read(file.get(), data.data() + filled, data.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail(error, errno);
    }
    if (got == 0) break;
    if (grown) {
      if (data.size() + static_cast<std::size_t>(got) > maxBytes) return Fail(error, kFileTooLarge);
      data.append(more, static_cast<std::size_t>(got));
    }
    filled += static_cast<std::size_t>(got);
  }
  data.resize(filled);  // a file that shrank since fstat
  contents = std::move(data);
  return true;
}

std::optional<FileStamp> StampOfFile(const std::string& path, std::size_t maxBytes) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return FileStamp{-1, 0, 0};  // something is there that cannot be looked at
  }
  FileStamp stamp;
  stamp.size = static_cast<std::int64_t>(status.st_size);
  stamp.modifiedNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                              static_cast<std::int64_t>(status.st_mtim.tv_nsec);
  std::string contents;
  if (ReadRegularFile(path, maxBytes, contents)) stamp.digest = std::hash<std::string>{}(contents) | 1;
  return stamp;
}

bool WriteFileAtomically(const std::string& path, std::string_view contents, int* error) {
  namespace fs = std::filesystem;
  if (path.empty()) return Fail(error, ENOENT);
  std::error_code linkError;
  fs::path target(path);
  if (fs::is_symlink(target, linkError)) {
    // A link that cannot be followed (into a folder the user cannot enter, a loop) must not be
    // taken for the file: the rename would put a new file in the link's place.
    target = fs::weakly_canonical(target, linkError);
    if (linkError) return Fail(error, linkError.value());
  }
  if (!target.has_filename()) return Fail(error, EISDIR);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string temporary =
      (folder / TemporaryName(target.filename().string(), NameMax(folder))).string();

  struct stat existing {};
  const bool replacing = ::stat(target.c_str(), &existing) == 0;
  if (!replacing && errno != ENOENT) return Fail(error, errno);  // something may be there unseen
  if (replacing) {
    if (const int refused = MayReplace(target.c_str(), existing); refused != 0) return Fail(error, refused);
  }

  // The mode argument passes through the umask, as for any new file of the user's.
  FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (file.get() < 0) {
    // A folder the user may not write into: the file itself may still be writable.
    const int openError = errno;
    const bool folderRefused = openError == EACCES || openError == EPERM;
    if (folderRefused && replacing && S_ISREG(existing.st_mode))
      return WriteInPlace(target.c_str(), contents, error);
    return Fail(error, openError);
  }
  if (replacing && S_ISREG(existing.st_mode))
    ::fchmod(file.get(), existing.st_mode & 07777);  // a replaced file keeps its permissions

  const bool written = WriteAll(file.get(), contents) && ::fsync(file.get()) == 0;
  int why = written ? 0 : errno;
  if (!file.close() && why == 0) why = errno;
  if (why == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) why = errno;
  if (why != 0) {
    ::unlink(temporary.c_str());
    return Fail(error, why);
  }
  // Make the rename itself durable; the data is safe already, so a failure here is not one of the save.
  FileDescriptor folderHandle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderHandle.get() >= 0) ::fsync(folderHandle.get());
  return true;
}

}  // namespace plat
