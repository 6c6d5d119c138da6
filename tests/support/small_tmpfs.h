// Runs file operations on a small tmpfs that the test mounts in a mount namespace of its own,
// so that a full disk or a file system without free inodes can be tried as root without
// touching the machine's mounts.
#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <exception>
#include <functional>
#include <string>

#include "tests/support/child_process.h"

namespace tamlo::test {

// What InSmallTmpfs returns when the namespace or the mount cannot be made (not root, or a
// container that forbids it); the test then skips.
inline const std::string kNoTmpfs = "no tmpfs of its own here";

// Mounts a tmpfs with `options` (e.g. "size=64k,nr_inodes=16") over the empty folder
// `mountPoint` in a child process with a mount namespace of its own, runs `body` there with
// the folder and returns its text; the mount ends with the child. `body` says what went wrong
// ("" when nothing did), since the test's assertions do not reach out of the child.
inline std::string InSmallTmpfs(const std::string& mountPoint, const std::string& options,
                                const std::function<std::string()>& body) {
  return TextFromChild([&]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tamlo-test", mountPoint.c_str(), "tmpfs", 0, ("mode=0777," + options).c_str()) !=
            0)
      return kNoTmpfs;
    try {
      return body();
    } catch (const std::exception& error) {
      return std::string("exception: ") + error.what();
    }
  });
}

}  // namespace tamlo::test
