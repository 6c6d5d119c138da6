"""Installing the browser as a user would: into a prefix of their own, started from the
desktop's menu and by xdg-open as the default browser, and from an archive unpacked
anywhere; one application id and one version (the CMake project's) in every file."""

import filecmp
import os
import re
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import harness
from harness import interact, xwindows
from harness.program import _has_ended, _pids_running, end_pid

ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
APPLICATION_ID = "io.github.tamlo.TamloWebBrowser"
DESKTOP_ID = APPLICATION_ID
MIME_TYPES = "x-scheme-handler/http;x-scheme-handler/https;text/html;application/xhtml+xml;"


def build_dir():
    path = os.environ.get("TAMLO_BUILD_DIR")
    if not path or not (Path(path) / "cmake_install.cmake").is_file():
        raise unittest.SkipTest("TAMLO_BUILD_DIR does not name a configured build folder")
    return Path(path)


def project_version():
    cache = (build_dir() / "CMakeCache.txt").read_text(encoding="utf-8")
    return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.+)$", cache, re.M).group(1)


def wm_class(window):
    """The two halves of a window's WM_CLASS: (instance, class)."""
    value = subprocess.run(["xprop", "-id", hex(window), "WM_CLASS"], capture_output=True,
                           text=True, timeout=10, check=True).stdout
    return tuple(re.findall(r'"([^"]*)"', value))


def version_note(exe):
    """The Key=Value strings of the executable's version note."""
    dump = subprocess.run(["readelf", "-p", ".note.tamlo.version", str(exe)],
                          capture_output=True, text=True, timeout=30, check=True).stdout
    return dict(re.findall(r"\]\s+(\w+)=(\S+)", dump))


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
        self.pages = self.serve_pages({harness.START_PAGE_PATH: harness.html_page("Start")})

    def run_checked(self, args, **options):
        done = subprocess.run(args, capture_output=True, text=True, timeout=120, **options)
        self.assertEqual(0, done.returncode, f"{args[0]} failed:\n{done.stdout}\n{done.stderr}")
        return done

    def wait_for_started_copy(self, exe, caption="Start"):
        pid = harness.wait_for(lambda: next(iter(_pids_running(exe)), None), 30,
                               f"a process of {exe}")
        self.addCleanup(end_pid, pid)
        window = harness.wait_for(
            lambda: next((w for w in xwindows.visible_top_levels(pid)
                          if xwindows.caption(w) == caption), None),
            30, f"the main window showing {caption!r}")
        return pid, window

    def install_into_home(self):
        prefix = Path(os.environ["HOME"]) / ".local"
        self.run_checked(["cmake", "--install", str(build_dir()), "--prefix", str(prefix)])
        return prefix, prefix / "bin" / "TamloWebBrowser"

    def desktop_environment(self, prefix):
        """The menu and xdg-open find the entry through XDG_DATA_HOME (~/.local/share), as a
        desktop does; the launched program is accessible."""
        env = dict(os.environ, XDG_DATA_HOME=str(prefix / "share"))
        env.pop("NO_AT_BRIDGE", None)
        return env

    def launch(self, args, env):
        # The launched browser inherits the launcher's output, so that goes to a file, not a
        # pipe.
        with open(self.artifacts / "program-1.log", "ab") as log:
            launched = subprocess.run(args, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                      stderr=log, timeout=60)
        self.assertEqual(0, launched.returncode, f"{args[0]} failed")

    def close_and_wait(self, pid, window):
        interact.close_with_keyboard(window)
        harness.wait_for(lambda: _has_ended(pid), 15, "the program to end")

    def test_installed_into_a_user_prefix_starts_from_the_menu_and_keeps_its_favourites_there(self):
        prefix, exe = self.install_into_home()
        self.assertTrue(os.access(exe, os.X_OK), f"{exe} is not an executable")

        entry = prefix / "share" / "applications" / f"{DESKTOP_ID}.desktop"
        self.run_checked(["desktop-file-validate", str(entry)])
        values = desktop_entry_values(entry)
        self.assertEqual(str(exe), values["TryExec"])
        # Quoted only when the path needs it (xdg-settings takes the word as it is).
        self.assertEqual(f'"{exe}" %u' if " " in str(exe) else f"{exe} %u", values["Exec"])
        self.assertEqual(MIME_TYPES, values["MimeType"])
        self.assertEqual(APPLICATION_ID, values["StartupWMClass"])
        self.assertEqual(APPLICATION_ID, values["Icon"])
        for size in ICON_SIZES:
            icon = prefix / f"share/icons/hicolor/{size}x{size}/apps/{APPLICATION_ID}.png"
            self.assertTrue(icon.is_file(), f"no {size} px icon at {icon}")
        self.assertTrue((prefix / f"share/icons/hicolor/scalable/apps/{APPLICATION_ID}.svg")
                        .is_file())
        metainfo = prefix / f"share/metainfo/{APPLICATION_ID}.metainfo.xml"
        self.run_checked(["appstreamcli", "validate", "--no-net", str(metainfo)])
        component = ElementTree.parse(metainfo).getroot()
        self.assertEqual(APPLICATION_ID, component.findtext("id"))
        self.assertEqual(f"{DESKTOP_ID}.desktop", component.findtext("launchable"))

        # One version: the project's, in the entry, the metainfo, the note and --version.
        version = project_version()
        self.assertEqual(version, values["X-Tamlo-Version"])
        self.assertEqual([version], [r.get("version") for r in component.iter("release")])
        note = version_note(exe)
        self.assertEqual((version, version), (note["FileVersion"], note["ProductVersion"]))
        self.assertEqual(f"Tamlo Web Browser {version}\n",
                         self.run_checked([str(exe), "--version"]).stdout)

        env = self.desktop_environment(prefix)
        self.launch(["gtk-launch", DESKTOP_ID], env)
        pid, window = self.wait_for_started_copy(exe)
        self.assertEqual((APPLICATION_ID, APPLICATION_ID), wm_class(window))
        self.assertTrue((prefix / "bin" / harness.FAVOURITES_FILE).is_file(),
                        "the favourites file is made beside the installed executable")
        self.close_and_wait(pid, window)

    def test_as_the_default_browser_xdg_open_opens_an_address_in_a_new_copy(self):
        self.pages.set_page("/opened.html", harness.html_page("Opened by xdg-open"))
        prefix, exe = self.install_into_home()
        env = self.desktop_environment(prefix)
        env["XDG_CONFIG_HOME"] = str(Path(os.environ["HOME"]) / ".config")
        env.pop("BROWSER", None)
        self.run_checked(["xdg-settings", "set", "default-web-browser", f"{DESKTOP_ID}.desktop"],
                         env=env)
        self.assertEqual(f"{DESKTOP_ID}.desktop", self.run_checked(
            ["xdg-settings", "get", "default-web-browser"], env=env).stdout.strip())
        # Without a desktop of its own, xdg-open runs the browser and waits for it to end.
        log = open(self.artifacts / "program-1.log", "ab")
        self.addCleanup(log.close)
        opener = subprocess.Popen(["xdg-open", self.pages.url("/opened.html")], env=env,
                                  stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.addCleanup(end_pid, opener.pid)
        self.addCleanup(opener.wait, 15)
        pid, window = self.wait_for_started_copy(exe, "Opened by xdg-open")
        self.assertNotIn(harness.START_PAGE_PATH, self.pages.requested_paths())
        self.close_and_wait(pid, window)

    def test_a_staged_install_gives_the_same_tree_as_a_direct_one(self):
        prefix = Path(tempfile.mkdtemp(prefix="tamlo-prefix-"))
        staging = Path(tempfile.mkdtemp(prefix="tamlo-destdir-"))
        self.run_checked(["cmake", "--install", str(build_dir()), "--prefix", str(prefix)])
        self.run_checked(["cmake", "--install", str(build_dir()), "--prefix", str(prefix)],
                         env={**os.environ, "DESTDIR": str(staging)})
        staged = staging / prefix.relative_to("/")

        def files(root):
            return sorted(str(p.relative_to(root)) for p in root.rglob("*") if p.is_file())

        self.assertEqual(files(prefix), files(staged))
        self.assertIn(f"share/applications/{DESKTOP_ID}.desktop", files(prefix))
        _, different, errors = filecmp.cmpfiles(prefix, staged, files(prefix), shallow=False)
        self.assertEqual(([], []), (different, errors))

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
        self.assertTrue(archives[0].name.startswith(f"TamloWebBrowser-{project_version()}-"),
                        archives[0].name)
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
