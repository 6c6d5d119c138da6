// Runs a file operation as a user whose file permissions apply (root's do not).
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "toolkit/file_io.h"

namespace tamlo::test {

// Runs `action` in a child process without the privileges that bypass file permissions
// (as nobody when run as root), and returns the message of the EFileError it threw ("" when
// it threw none, "child failed" when the child could not run it).
inline std::string MessageAsUnprivileged(const std::function<void()>& action) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "pipe failed";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(2);
    std::string message;
    try {
      action();
    } catch (const toolkit::EFileError& error) {
      message = error.what();
    }
    ssize_t ignored = ::write(pipeEnds[1], message.data(), message.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string message;
  char chunk[512];
  for (ssize_t got; (got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
    message.append(chunk, static_cast<std::size_t>(got));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return message;
}

}  // namespace tamlo::test
