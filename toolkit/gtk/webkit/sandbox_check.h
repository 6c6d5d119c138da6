// Whether the engine's web-process sandbox (bubblewrap) can start on this machine. When it
// cannot, WebKit ends the whole program at its first web process, so this is known before
// any view is made. Declares no GTK or WebKit type: the application starts the check.
#pragma once

#include <optional>
#include <string>

namespace toolkit::webkit {

struct SandboxProblem {
  std::string reason;  // what stops the sandbox here
  std::string remedy;  // what the user can do about it
};

// Starts the check in the background (a short bubblewrap run), so that it overlaps with the
// rest of start-up. Calling it again does nothing.
void StartSandboxCheck();

// The check's answer, waiting for it (and starting it first when nobody did): nothing when
// the sandbox can start, else why not.
std::optional<SandboxProblem> SandboxProblemHere();

}  // namespace toolkit::webkit
