#include "toolkit/gtk/webkit/sandbox_check.h"

#include <fcntl.h>
#include <glib.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "toolkit/gtk/webkit/user_folders.h"

namespace toolkit::webkit {

namespace {

// Where Debian's WebKitGTK looks for its two helpers: the paths are built into the library.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kDBusProxy = "/usr/bin/xdg-dbus-proxy";

constexpr const char* kNamespacesRemedy =
    "allow unprivileged user namespaces (sysctl user.max_user_namespaces, "
    "kernel.unprivileged_userns_clone), or load the AppArmor profile the README describes";

bool IsExecutable(const char* path) {
  return g_file_test(path, G_FILE_TEST_IS_EXECUTABLE) && !g_file_test(path, G_FILE_TEST_IS_DIR);
}

bool IsDirectory(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A folder the sandbox mounts for writing must be a folder this user can write; WebKit makes it
// when missing, and when that fails the web process cannot start.
std::optional<SandboxProblem> WritableFolderProblem(const std::string& folder,
                                                    const std::string& what,
                                                    const std::string& remedy) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) == 0 && IsDirectory(folder) &&
      access(folder.c_str(), W_OK | X_OK) == 0)
    return std::nullopt;
  int error = errno;
  return SandboxProblem{what + " " + folder + " is not a folder this user can write (" +
                            std::strerror(error ? error : ENOTDIR) + ")",
                        remedy};
}

// The engine keeps the sockets of its D-Bus proxies in the runtime folder.
std::optional<SandboxProblem> RuntimeFolderProblem() {
  return WritableFolderProblem(g_get_user_runtime_dir(), "the runtime folder",
                               "set XDG_RUNTIME_DIR to a folder of your own");
}

// The web process shares the font cache of the user's cache folder.
std::optional<SandboxProblem> FontCacheProblem() {
  gchar* folder = g_build_filename(g_get_user_cache_dir(), "fontconfig", nullptr);
  std::string path = folder;
  g_free(folder);
  return WritableFolderProblem(path, "the font cache folder",
                               "set XDG_CACHE_HOME to a folder of your own");
}

// The sandbox mounts the folder of every bus socket named by path in a D-Bus address
// ("unix:path=/run/user/1000/bus"); a folder it cannot see ends the program.
std::optional<SandboxProblem> BusFolderProblem(const char* variable) {
  const char* address = g_getenv(variable);
  if (!address) return std::nullopt;
  gchar** entries = g_strsplit(address, ";", -1);
  std::optional<SandboxProblem> problem;
  for (gchar** entry = entries; *entry && !problem; ++entry) {
    const char* path = std::strstr(*entry, "path=");
    if (!g_str_has_prefix(*entry, "unix:") || !path) continue;
    std::string socket(path + 5, std::strcspn(path + 5, ","));
    gchar* folder = g_path_get_dirname(socket.c_str());
    if (!IsDirectory(folder))
      problem = SandboxProblem{
          std::string(variable) + " names a bus in " + folder + ", a folder this user cannot reach",
          "start the program inside your own desktop session, or unset " + std::string(variable)};
    g_free(folder);
  }
  g_strfreev(entries);
  return problem;
}

std::optional<SandboxProblem> HelperProblem() {
  if (!IsExecutable(kBubblewrap))
    return SandboxProblem{std::string(kBubblewrap) + " is missing",
                          "install bubblewrap (apt-get install bubblewrap)"};
  if (!IsExecutable(kDBusProxy))
    return SandboxProblem{std::string(kDBusProxy) + " is missing",
                          "install xdg-dbus-proxy (apt-get install xdg-dbus-proxy)"};
  return std::nullopt;
}

// Runs bubblewrap with the namespaces and mounts WebKit asks for its web process, around the
// D-Bus proxy that WebKit starts the same way; its exit status is the answer. As an ordinary
// user bubblewrap makes a user namespace too, which is what kernels and AppArmor refuse.
class BubblewrapRun {
 public:
  // posix_spawn rather than fork: the child shares our memory until it runs bubblewrap, so
  // starting it no longer copies the page tables of a process that holds WebKit (some 4 ms
  // of the main thread before the first page's request). It gets no descriptor of ours but
  // its standard ones.
  void Start() {
    const char* argv[] = {kBubblewrap,
                          "--die-with-parent",
                          "--unshare-pid",
                          "--unshare-uts",
                          "--unshare-ipc",
                          "--unshare-net",
                          "--unshare-cgroup-try",
                          "--ro-bind",
                          "/",
                          "/",
                          "--proc",
                          "/proc",
                          "--dev",
                          "/dev",
                          "--tmpfs",
                          "/tmp",
                          "--",
                          kDBusProxy,
                          "--version",
                          nullptr};
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
      spawnError_ = std::strerror(errno);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    int failed =
        posix_spawn(&pid_, kBubblewrap, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    started_ = failed == 0;
    if (started_) {
      stderr_ = pipeEnds[0];
    } else {
      spawnError_ = std::strerror(failed);
      close(pipeEnds[0]);
    }
  }

  std::optional<SandboxProblem> Finish() {
    if (!started_)
      return SandboxProblem{"bubblewrap could not be started: " + spawnError_,
                            "install bubblewrap (apt-get install bubblewrap)"};
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    std::string output = ReadAll(stderr_);
    close(stderr_);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    std::string firstLine = output.substr(0, output.find('\n'));
    if (firstLine.empty()) firstLine = "bubblewrap failed";
    return SandboxProblem{firstLine, kNamespacesRemedy};
  }

 private:
  static std::string ReadAll(int fd) {
    std::string text;
    char buffer[512];
    for (;;) {
      ssize_t count = read(fd, buffer, sizeof buffer);
      if (count > 0) {
        text.append(buffer, static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        return text;
      }
    }
  }

  bool started_ = false;
  pid_t pid_ = 0;
  int stderr_ = -1;
  std::string spawnError_;
};

struct Check {
  bool started = false;
  std::optional<SandboxProblem> early;  // found without running anything
  BubblewrapRun run;
};

Check& TheCheck() {
  static Check check;
  return check;
}

}  // namespace

void StartSandboxCheck() {
  Check& check = TheCheck();
  if (check.started) return;
  check.started = true;
  CheckUserFolders();  // first: GLib keeps the folders it is first told
  check.early = HelperProblem();
  if (!check.early) check.early = RuntimeFolderProblem();
  if (!check.early) check.early = FontCacheProblem();
  if (!check.early) check.early = BusFolderProblem("DBUS_SESSION_BUS_ADDRESS");
  if (!check.early) check.early = BusFolderProblem("AT_SPI_BUS_ADDRESS");
  if (!check.early) check.run.Start();
}

std::optional<SandboxProblem> SandboxProblemHere() {
  StartSandboxCheck();
  Check& check = TheCheck();
  static std::optional<SandboxProblem> answer = check.early ? check.early : check.run.Finish();
  return answer;
}

}  // namespace toolkit::webkit
