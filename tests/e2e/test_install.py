"""Installing the browser as a user would: into a prefix of their own, started from the
desktop's menu, and from an archive unpacked anywhere."""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

import harness
from harness import interact, xwindows
from harness.program import _has_ended, _pids_running, end_pid

ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
DESKTOP_ID = "tamlo-web-browser"


def build_dir():
    path = os.environ.get("TAMLO_BUILD_DIR")
    if not path or not (Path(path) / "cmake_install.cmake").is_file():
        raise unittest.SkipTest("TAMLO_BUILD_DIR does not name a configured build folder")
    return Path(path)


def desktop_entry_values(path):
    values = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        if "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            values.setdefault(key, value)
    return values


class InstallTest(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.serve_pages({harness.START_PAGE_PATH: harness.html_page("Start")})

    def run_checked(self, args, **options):
        done = subprocess.run(args, capture_output=True, text=True, timeout=120, **options)
        self.assertEqual(0, done.returncode, f"{args[0]} failed:\n{done.stdout}\n{done.stderr}")
        return done

    def wait_for_started_copy(self, exe):
        pid = harness.wait_for(lambda: next(iter(_pids_running(exe)), None), 30,
                               f"a process of {exe}")
        self.addCleanup(end_pid, pid)
        window = harness.wait_for(
            lambda: next((w for w in xwindows.visible_top_levels(pid)
                          if xwindows.caption(w) == "Start"), None),
            30, "the main window showing the start page")
        return pid, window

    def close_and_wait(self, pid, window):
        interact.close_with_keyboard(window)
        harness.wait_for(lambda: _has_ended(pid), 15, "the program to end")

    def test_installed_into_a_user_prefix_starts_from_the_menu_and_keeps_its_favourites_there(self):
        prefix = Path(os.environ["HOME"]) / ".local"
        self.run_checked(["cmake", "--install", str(build_dir()), "--prefix", str(prefix)])
        exe = prefix / "bin" / "TamloWebBrowser"
        self.assertTrue(os.access(exe, os.X_OK), f"{exe} is not an executable")

        entry = prefix / "share" / "applications" / f"{DESKTOP_ID}.desktop"
        self.run_checked(["desktop-file-validate", str(entry)])
        values = desktop_entry_values(entry)
        self.assertEqual(str(exe), values["TryExec"])
        self.assertEqual(f'"{exe}"', values["Exec"])
        for size in ICON_SIZES:
            icon = prefix / f"share/icons/hicolor/{size}x{size}/apps/{DESKTOP_ID}.png"
            self.assertTrue(icon.is_file(), f"no {size} px icon at {icon}")
        self.assertTrue((prefix / f"share/icons/hicolor/scalable/apps/{DESKTOP_ID}.svg").is_file())
        metainfo = prefix / "share/metainfo/io.github.tamlo.TamloWebBrowser.metainfo.xml"
        self.run_checked(["appstreamcli", "validate", "--no-net", str(metainfo)])

        # The menu finds the entry through XDG_DATA_HOME (~/.local/share), as a desktop does.
        env = dict(os.environ, XDG_DATA_HOME=str(prefix / "share"))
        env.pop("NO_AT_BRIDGE", None)
        # The launched browser inherits gtk-launch's output, so that goes to a file, not a pipe.
        with open(self.artifacts / "program-1.log", "wb") as log:
            launched = subprocess.run(["gtk-launch", DESKTOP_ID], env=env, stdin=subprocess.DEVNULL,
                                      stdout=log, stderr=log, timeout=60)
        self.assertEqual(0, launched.returncode, "gtk-launch failed")
        pid, window = self.wait_for_started_copy(exe)
        self.assertTrue((prefix / "bin" / harness.FAVOURITES_FILE).is_file(),
                        "the favourites file is made beside the installed executable")
        self.close_and_wait(pid, window)

    def test_the_apparmor_profile_is_installed_only_when_asked_for_and_names_the_executable(self):
        prefix = Path(tempfile.mkdtemp(prefix="tamlo-prefix-"))
        profile_path = Path("etc/apparmor.d/tamlo-web-browser")
        for asked, options in ((False, []), (True, ["-DTAMLO_INSTALL_APPARMOR_PROFILE=ON"])):
            with self.subTest(asked=asked):
                staging = Path(tempfile.mkdtemp(prefix="tamlo-destdir-"))
                self.run_checked(["cmake", *options, f"-DCMAKE_INSTALL_PREFIX={prefix}", "-P",
                                  str(build_dir() / "cmake_install.cmake")],
                                 env={**os.environ, "DESTDIR": str(staging)})
                installed = staging / profile_path
                expected = asked and os.path.isdir("/etc/apparmor.d")
                self.assertEqual(expected, installed.exists())
                if expected:
                    text = installed.read_text()
                    self.assertIn(f'"{prefix}/bin/TamloWebBrowser"', text)
                    self.assertIn("userns,", text)

    def test_the_archive_runs_from_wherever_it_is_unpacked(self):
        build = build_dir()
        staging = Path(tempfile.mkdtemp(prefix="tamlo-cpack-"))
        self.run_checked(["cpack", "-G", "TGZ", "--config", str(build / "CPackConfig.cmake"),
                          "-B", str(staging)])
        archives = list(staging.glob("*.tar.gz"))
        self.assertEqual(1, len(archives), f"one archive in {staging}")
        unpacked = Path(tempfile.mkdtemp(prefix="tamlo unpacked "))  # a blank in the path too
        self.run_checked(["tar", "-xzf", str(archives[0]), "-C", str(unpacked)])
        exe = next(unpacked.glob("*/bin/TamloWebBrowser"))
        entry = next(unpacked.glob(f"*/share/applications/{DESKTOP_ID}.desktop"))
        self.run_checked(["desktop-file-validate", str(entry)])

        program = harness.Program(installed=exe, log_path=self.artifacts / "program-1.log")
        self._programs.append(program)
        self.addCleanup(program.stop)
        program.start()
        window = program.x_window("Start")
        self.assertTrue((exe.parent / harness.FAVOURITES_FILE).is_file())
        interact.close_with_keyboard(window)
        self.assertEqual(0, program.wait_exit(timeout=15))


if __name__ == "__main__":
    unittest.main()
