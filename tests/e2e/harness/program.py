"""The built program, copied into a folder of its own, started and ended by its pid."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from . import accessibility, xwindows
from .waiting import DEFAULT_TIMEOUT_S, WaitTimeout, deadline, wait_for

FAVOURITES_FILE = "TamloWebBrowser.ini"
MAIN_CAPTION = "Tamlo Web Browser"
START_TIMEOUT_S = 30.0
STOP_TIMEOUT_S = 5.0


def built_executable():
    """The executable under test: TAMLO_EXE, else the first command-line argument."""
    path = os.environ.get("TAMLO_EXE") or (sys.argv[1] if len(sys.argv) > 1 else "")
    if not path or not os.path.isfile(path):
        raise RuntimeError(f"no executable to test at {path!r}: build the TamloWebBrowser "
                           "target, and set TAMLO_EXE to it when running a case by hand")
    return Path(path).resolve()


def install_copy(exe=None, folder=None):
    """Copies the executable into folder (a fresh temporary one if None); returns the copy.

    The program keeps its favourites file beside its executable, so every case that starts
    it from its own copy starts from an empty folder of its own.
    """
    exe = Path(exe) if exe else built_executable()
    folder = Path(folder) if folder else Path(tempfile.mkdtemp(prefix="tamlo-e2e-"))
    folder.mkdir(parents=True, exist_ok=True)
    copy = folder / exe.name
    shutil.copy2(exe, copy)
    return copy


def program_environment(extra=None):
    """The session's environment with the accessibility bridge allowed, plus extra."""
    env = dict(os.environ)
    env.pop("NO_AT_BRIDGE", None)
    env.update(extra or {})
    return env


def _pids_running(executable):
    """Pids of every process whose executable is the given file (each case has its own)."""
    found = []
    target = str(executable)
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.readlink(f"/proc/{entry}/exe") == target:
                found.append(int(entry))
        except OSError:
            continue
    return found


def _stat_fields(pid):
    """The fields of /proc/PID/stat after the command's name: state, parent pid, ..."""
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii", errors="replace") as stat:
            return stat.read().rsplit(")", 1)[1].split()
    except OSError:
        return None


def _has_ended(pid):
    fields = _stat_fields(pid)
    return fields is None or fields[0] in ("Z", "X")


def end_pid(pid, timeout=STOP_TIMEOUT_S):
    """TERM, a bounded wait, then KILL."""
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        wait_for(lambda: _has_ended(pid), timeout, f"process {pid} to end")
    except WaitTimeout:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def _read(path):
    try:
        return Path(path).read_text(errors="replace").strip()
    except OSError as error:
        return f"({error.strerror})"


def thread_report(pid):
    """Each thread's name, state and where the kernel holds it, then gdb's backtraces
    (when gdb is installed): what keeps a process from ending."""
    lines = []
    for task in sorted(Path(f"/proc/{pid}/task").glob("*"), key=lambda path: int(path.name)):
        state = next((line for line in _read(task / "status").splitlines()
                      if line.startswith("State:")), "State: ?")
        lines.append(f"thread {task.name} {_read(task / 'comm')!r} {state} "
                     f"wchan={_read(task / 'wchan')}")
        lines += ["    " + frame for frame in _read(task / "stack").splitlines()]
    if shutil.which("gdb"):
        try:
            lines.append(subprocess.run(
                ["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "thread apply all bt"],
                capture_output=True, text=True, errors="replace", timeout=60).stdout)
        except subprocess.TimeoutExpired:
            lines.append("gdb did not finish within 60s")
    return "\n".join(lines) + "\n"


_started = []


def running_programs():
    return [started for started in _started if started.is_running()]


def stop_all_programs():
    """Ends every program started in this process that is still running."""
    while _started:
        _started.pop().stop()


class Program:
    """One run of the program.

    Program() copies the built executable into a fresh folder; Program(installed=path) runs
    a copy made beforehand with install_copy (for folders prepared with other rights).
    prefix is a command that runs the program in a changed setting (a namespace) and ends by
    exec-ing its last argument, the executable's path, so the pid stays the program's.
    args are the program's command-line arguments.
    """

    def __init__(self, exe=None, installed=None, env=None, log_path=None, prefix=(), args=()):
        self.exe_path = Path(installed) if installed else install_copy(exe)
        self.folder = self.exe_path.parent
        self.favourites_path = self.folder / FAVOURITES_FILE
        self.log_path = Path(log_path) if log_path else None
        self._env = env
        self._prefix = list(prefix)
        self._args = [str(arg) for arg in args]
        self._process = None
        self._log = None

    @property
    def pid(self):
        return self._process.pid

    def start(self):
        if self.log_path:
            self.log_path.parent.mkdir(parents=True, exist_ok=True)
            self._log = open(self.log_path, "ab")
        output = self._log or subprocess.DEVNULL
        self._process = subprocess.Popen([*self._prefix, str(self.exe_path), *self._args],
                                         cwd=self.folder,
                                         env=program_environment(self._env),
                                         stdin=subprocess.DEVNULL, stdout=output,
                                         stderr=output)
        _started.append(self)
        return self

    def is_running(self):
        return self._process is not None and self._process.poll() is None

    def returncode(self):
        return self._process.poll() if self._process else None

    def wait_exit(self, timeout=DEFAULT_TIMEOUT_S):
        """Waits for the program to end (timeout stretched, see waiting.deadline) and returns
        its exit status."""
        limit = deadline(timeout)
        try:
            return self._process.wait(limit)
        except subprocess.TimeoutExpired:
            where = self._save_threads()
            raise WaitTimeout(f"the program (pid {self.pid}) did not exit within "
                              f"{limit:g}s{where}") from None

    def _save_threads(self):
        """What each thread of a program that does not end is doing, beside its log."""
        if not self.log_path:
            return ""
        path = self.log_path.with_suffix(".threads.txt")
        path.write_text(thread_report(self.pid), errors="replace")
        return f"; its threads: {path.name}"

    def other_copies(self):
        """Pids of further copies started from this program's executable (Home). A child
        that a copy (this one too) forked and that has not yet run the program it starts
        shows the same executable: it is none, nor is the go-between of a double fork
        (GLib's way to start a copy), which ends at once."""
        running = set(_pids_running(self.exe_path))
        copies = []
        for pid in sorted(running - {self.pid}):
            fields = _stat_fields(pid)
            if fields and fields[0] not in ("Z", "X") and int(fields[1]) not in running:
                copies.append(pid)
        return copies

    def stop(self):
        """Ends this program and every further copy of it, each by its pid."""
        if self._process is not None:
            for pid in self.other_copies():
                end_pid(pid)
            if self._process.poll() is None:
                end_pid(self.pid)
            try:
                self._process.wait(deadline(STOP_TIMEOUT_S))
            except subprocess.TimeoutExpired:
                pass
        if self._log:
            self._log.close()
            self._log = None
        if self in _started:
            _started.remove(self)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    # --- what a person sees ------------------------------------------------------------
    def application(self, timeout=START_TIMEOUT_S):
        """The program's accessible application (found by its pid)."""
        return accessibility.application_of_pid(self.pid, timeout)

    def window(self, caption, timeout=START_TIMEOUT_S):
        """The accessible top-level window with this name, once it is shown."""
        application = self.application(timeout)
        return wait_for(
            lambda: next((window for window in accessibility.windows(application)
                          if accessibility.name(window) == caption
                          and accessibility.is_showing(window)), None),
            timeout, f"a shown window named {caption!r}")

    def x_windows(self):
        """Managed top-level X windows of the program, shown or not."""
        return xwindows.windows_of_pid(self.pid)

    def visible_top_levels(self):
        return xwindows.visible_top_levels(self.pid)

    def x_window(self, caption, timeout=START_TIMEOUT_S):
        """The visible top-level X window with this caption."""
        return wait_for(
            lambda: next((window for window in self.visible_top_levels()
                          if xwindows.caption(window) == caption), None),
            timeout, f"a visible top-level window captioned {caption!r}")

    def wait_until_started(self, timeout=START_TIMEOUT_S):
        """Waits for the main window on the screen; returns its X window id."""
        return self.x_window(MAIN_CAPTION, timeout)


def pause(seconds):
    """A short settle time after an action whose effect has nothing to poll for."""
    time.sleep(seconds)
