#include "session/TextFileAccess.h"

#include <algorithm>
#include <cerrno>

#include "platform/MessageText.h"
#include "platform/RegularFile.h"

TextFileReadLock::TextFileReadLock(std::chrono::milliseconds slice, std::chrono::milliseconds bound)
    : mutex_(plat::namedMutex(kMutexName)) {
  slice = std::max(slice, std::chrono::milliseconds(1));
  for (std::chrono::milliseconds waited{0}; !owns_ && waited <= bound; waited += slice)
    owns_ = mutex_.try_lock_for(slice);
}

TextFileReadLock::~TextFileReadLock() {
  if (owns_) mutex_.unlock();
}

std::string FileProblemText(int error) {
  struct Reason {
    int code;
    plat::MessageId text;
  };
  static const Reason kTexts[] = {
      {plat::kFileTooLarge, 1051},
      {plat::kNotARegularFile, 1063},
      {ENOENT, 1052},
      {EACCES, 1053},
      {EPERM, 1053},
      {EISDIR, 1054},
      {ENOSPC, 1055},
      {EDQUOT, 1056},
      {EFBIG, 1057},
      {EROFS, 1058},
      {ELOOP, 1059},
      {ENOTDIR, 1060},
      {ENAMETOOLONG, 1061},
      {EIO, 1062},
      {EBUSY, 1064},
      {ETXTBSY, 1064},
  };
  for (const auto& [code, text] : kTexts)
    if (code == error) return LoadMessageText(text);
  // A reason the program has no text of its own for: the system's own text would come in the
  // system's language, so a general one in the user's, with the number that tells which.
  return error > 0 ? LoadMessageText(1079) + " " + std::to_string(error) : std::string();
}
