// Runs a file operation as a user whose file permissions apply (root's do not).
#pragma once

#include <grp.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <string>

#include "tests/support/child_process.h"
#include "toolkit/file_io.h"

namespace tamlo::test {

// Runs `action` in a child process without the privileges that bypass file permissions
// (as nobody when run as root), and returns the message of the exception it threw, such as
// an EFileError ("" when it threw none, "child failed" when the child could not run it).
inline std::string MessageAsUnprivileged(const std::function<void()>& action) {
  return TextFromChild([&]() -> std::string {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(2);
    try {
      action();
    } catch (const std::exception& error) {
      return error.what();
    }
    return "";
  });
}

}  // namespace tamlo::test
