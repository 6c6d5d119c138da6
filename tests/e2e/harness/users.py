"""Running the program and its accessibility client as an unprivileged user.

GTK's accessibility bridge, the D-Bus session and the accessibility bus all answer only
their own user, so the part of a case that drives the program runs entirely as that user:
a function of the case file, in a child Python process with buses of its own
(run-in-session --buses-only) on the same display and network.
"""

import json
import os
import pwd
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from .program import install_copy
from .waiting import TIME_FACTOR_VARIABLE, deadline, time_factor

HARNESS = Path(__file__).resolve().parent
RUN_IN_SESSION = HARNESS.parent.parent / "session" / "run-in-session"
USER_CANDIDATES = ("nobody",)
PASSED_ON = ("DISPLAY", "PATH", "LANG", "LANGUAGE", "TZ", "TAMLO_EXE", "TAMLO_SESSION_NETWORK",
             "GDK_BACKEND", "GSETTINGS_BACKEND",
             # A sanitized build reports to the same place, with the same suppressions, as
             # whoever runs it.
             "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")


def unprivileged_user():
    """The pwd entry of the user cases run as; skips the case when that cannot be done."""
    if os.geteuid() != 0:
        raise unittest.SkipTest("running as another user needs root")
    for candidate in USER_CANDIDATES:
        try:
            return pwd.getpwnam(candidate)
        except KeyError:
            continue
    raise unittest.SkipTest(f"none of the users {USER_CANDIDATES} exists")


def _folder_for(user, prefix, parent=None):
    folder = Path(tempfile.mkdtemp(prefix=prefix, dir=parent))
    os.chown(folder, user.pw_uid, user.pw_gid)
    return folder


def install_copy_for(user, writable=True, exe=None):
    """Copies the executable into a fresh folder the user can run it from; with
    writable=False the folder belongs to root and the user cannot create files in it."""
    folder = Path(tempfile.mkdtemp(prefix="tamlo-e2e-"))
    folder.chmod(0o755)
    copy = install_copy(exe, folder)
    copy.chmod(0o755)
    if writable:
        os.chown(folder, user.pw_uid, user.pw_gid)
    return copy


def run_as(user, case_file, function_name, *args, timeout=120.0, artifacts=None):
    """Calls function_name(*args) from case_file as user and returns its JSON result.

    The arguments and the result must be JSON values. A failure in the function is raised
    here as an AssertionError carrying the user-side traceback; what the user side saved
    about the failure goes to artifacts/as-<user>.
    """
    # The user's session keeps its runtime folder in here, and the browser engine puts
    # sockets below that: a path under the session's own TMPDIR grew past the 107 bytes a
    # socket's path may have, so the folder is made in /tmp.
    work = _folder_for(user, "tamlo-as-user-", parent="/tmp")
    try:
        # The user may not reach the source tree: the case runs from copies it can read.
        shutil.copytree(HARNESS, work / "harness", ignore=shutil.ignore_patterns("__pycache__"))
        shutil.copy2(case_file, work / "case.py")
        shutil.copy2(RUN_IN_SESSION, work / "run-in-session")
        user_artifacts = work / "artifacts"
        user_artifacts.mkdir()
        for path in [*work.rglob("*"), work]:
            os.chown(path, user.pw_uid, user.pw_gid)
        request = work / "request.json"
        result = work / "result.json"
        request.write_text(json.dumps({"file": str(work / "case.py"),
                                       "function": function_name, "args": list(args)}))
        env = {key: os.environ[key] for key in PASSED_ON if key in os.environ}
        env.update({key: value for key, value in os.environ.items() if key.startswith("LC_")})
        env.update({"HOME": str(work), "TMPDIR": str(work), "USER": user.pw_name,
                    "LOGNAME": user.pw_name, "PYTHONPATH": str(work),
                    "PYTHONDONTWRITEBYTECODE": "1", "TAMLO_E2E_ARTIFACTS": str(user_artifacts),
                    # the user's side stretches its deadlines as this side does
                    TIME_FACTOR_VARIABLE: str(time_factor())})
        command = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}",
                   "--init-groups", "--", str(work / "run-in-session"), "--buses-only", "--",
                   "/usr/bin/python3", "-m", "harness.as_user", str(request), str(result)]
        log = work / "output.txt"
        with open(log, "wb") as output:
            process = subprocess.Popen(command, env=env, cwd=work, stdin=subprocess.DEVNULL,
                                       stdout=output, stderr=subprocess.STDOUT)
            try:
                process.wait(deadline(timeout))
                timed_out = False
            except subprocess.TimeoutExpired:
                timed_out = True
                process.terminate()  # run-in-session ends what it started when terminated
                try:
                    process.wait(15)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(5)
        text = log.read_text(errors="replace")
        if artifacts and any(user_artifacts.iterdir()):
            shutil.copytree(user_artifacts, Path(artifacts) / f"as-{user.pw_name}",
                            dirs_exist_ok=True)
        if timed_out:
            raise AssertionError(f"{function_name} as {user.pw_name} did not finish within "
                                 f"{deadline(timeout):g}s:\n{text}")
        if not result.exists():
            raise AssertionError(f"{function_name} as {user.pw_name} ended with status "
                                 f"{process.returncode} and no result:\n{text}")
        answer = json.loads(result.read_text())
        if not answer["ok"]:
            raise AssertionError(f"{function_name} as {user.pw_name} failed:\n"
                                 f"{answer['error']}\n{text}")
        return answer["value"]
    finally:
        shutil.rmtree(work, ignore_errors=True)
