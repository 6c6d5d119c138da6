// Runs a file operation as if the disk filled up part of the way through its write.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <functional>
#include <string>

#include "toolkit/file_io.h"

namespace tamlo::test {

// Runs `action` with every file limited to `bytes` (the file-size limit stands in for a full
// disk: a write stops part of the way, with EFBIG instead of the signal), then restores the
// limit. Returns the message of the EFileError it threw ("" when it threw none).
inline std::string MessageWithFileSizeLimit(rlim_t bytes, const std::function<void()>& action) {
  struct sigaction ignore {
  }, previousAction{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &previousAction);
  rlimit previousLimit{};
  ::getrlimit(RLIMIT_FSIZE, &previousLimit);
  rlimit small = previousLimit;
  small.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &small);
  std::string message;
  try {
    action();
  } catch (const toolkit::EFileError& error) {
    message = error.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &previousLimit);
  ::sigaction(SIGXFSZ, &previousAction, nullptr);
  return message;
}

}  // namespace tamlo::test
