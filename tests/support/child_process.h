// Runs part of a test in a child process (to change its user or its mounts without touching
// the test's own), and brings back what the child had to say.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace tamlo::test {

// Runs `body` in a forked child and returns the text it returned; "child failed" when the
// child ended otherwise (a crash, or _exit with a status other than 0).
inline std::string TextFromChild(const std::function<std::string()>& body) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "pipe failed";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    const std::string text = body();
    ssize_t ignored = ::write(pipeEnds[1], text.data(), text.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string text;
  char chunk[512];
  for (ssize_t got; (got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
    text.append(chunk, static_cast<std::size_t>(got));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return text;
}

}  // namespace tamlo::test
