"""What a failed case leaves behind: a screenshot, the widget trees, the program's folder."""

import os
import re
import shutil
import sys
from pathlib import Path

from . import accessibility, xwindows
from .waiting import run_tool


def artifacts_root():
    """TAMLO_E2E_ARTIFACTS, else e2e-artifacts in the current folder."""
    return Path(os.environ.get("TAMLO_E2E_ARTIFACTS") or Path.cwd() / "e2e-artifacts")


def folder_for_case(case_id):
    return artifacts_root() / re.sub(r"[^A-Za-z0-9_.-]+", "_", case_id)


def screenshot(path):
    """Saves the whole screen as PNG."""
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    run_tool(["import", "-window", "root", str(path)], timeout=20)
    return path


def _describe_windows(program):
    lines = []
    for window in program.x_windows():
        lines.append(f"{hex(window)} {xwindows.caption(window)!r} "
                     f"state={sorted(xwindows.net_wm_state(window))} "
                     f"viewable={xwindows.is_viewable(window)} "
                     f"geometry={xwindows.geometry(window)}")
    return "\n".join(lines) + "\n"


def _attempt(what, action):
    try:
        action()
    except Exception as error:  # noqa: BLE001 - save what can be saved
        print(f"e2e: could not save {what}: {error}", file=sys.stderr)


def save_failure_artifacts(folder, programs, servers=()):
    """Saves the screen, the requests each page server was sent and, for each program, the
    files of its folder other than the executable, and while it runs, its windows and its
    accessible tree."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    _attempt("a screenshot", lambda: screenshot(folder / "screen.png"))
    for index, server in enumerate(servers, start=1):
        _attempt("the requests", lambda: (folder / f"pages-{index}.requests.txt").write_text(
            server.request_log()))
    for index, program in enumerate(programs, start=1):
        prefix = folder / f"program-{index}"
        if not program.is_running():
            (folder / f"program-{index}.exit-status.txt").write_text(f"{program.returncode()}\n")
        else:
            _attempt("the window list", lambda: (prefix.with_suffix(".windows.txt")
                                                   .write_text(_describe_windows(program))))
            _attempt("the accessible tree", lambda: (prefix.with_suffix(".tree.txt").write_text(
                accessibility.dump(program.application(timeout=2)))))

        def copy_folder():
            target = Path(f"{prefix}-folder")
            target.mkdir(exist_ok=True)
            for entry in program.folder.iterdir():
                if entry.is_file() and entry != program.exe_path:
                    shutil.copy2(entry, target / entry.name)
        _attempt("the program's folder", copy_folder)
    print(f"e2e: artifacts of the failed case are in {folder}", file=sys.stderr)
