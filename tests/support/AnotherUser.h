#pragma once
// Runs part of a test as a user who is not root, in a child process of its own: the tests run as root
// in continuous integration, where no permission check refuses anything.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

// `body` returns what went wrong (empty: nothing); the result is that text, or why the child did not
// get as far as telling it. A process that is not root runs `body` as itself.
inline std::string AsAnotherUser(const std::function<std::string()>& body) {
  constexpr uid_t kNobody = 65534;
  int report[2];
  if (::pipe(report) != 0) return "cannot make a pipe";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return "cannot start a child process";
  if (child == 0) {
    ::close(report[0]);
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(2);
    const std::string failures = body();
    for (std::size_t sent = 0; sent < failures.size();) {
      const ssize_t written = ::write(report[1], failures.data() + sent, failures.size() - sent);
      if (written <= 0) break;
      sent += std::size_t(written);
    }
    ::_exit(failures.empty() ? 0 : 1);  // no exit handlers: they belong to the parent
  }
  ::close(report[1]);
  std::string failures;
  char buffer[512];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
    failures.append(buffer, std::size_t(got));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status))
    return "the child process did not end by itself (status " + std::to_string(status) + ")";
  if (WEXITSTATUS(status) == 2) return "the child process could not become another user";
  if (WEXITSTATUS(status) != 0 && failures.empty()) return "the child process failed without saying why";
  return failures;
}
