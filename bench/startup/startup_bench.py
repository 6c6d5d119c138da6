#!/usr/bin/python3
"""Start-up benchmark: the browser against the bare WebKitGTK program, side by side.

Serves a start page on 127.0.0.1 whose onload requests /onload, then starts the browser, the
bare program (with WebKit's defaults, and with the switches the browser sets for the engine
here) and the other WebKitGTK browsers installed, in turn. Each run measures the time from spawning the process to the
onload request reaching the server, and the peak memory of the whole process tree (sum of
PSS, and of RSS, sampled from /proc). Each run is ended by the pids of its tree. Prints the
medians of both programs and the ratios browser / bare.

Run it inside a desktop session (tests/session/run-in-session, or xvfb-run -a); see
README.md beside this file.
"""

import argparse
import http.server
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field

START_PAGE_PATH = "/start.html"
ONLOAD_PATH = "/onload"
START_PAGE = (
    "<!DOCTYPE html>\n<html><head><meta charset='utf-8'><title>Start</title></head>\n"
    "<body onload=\"fetch('" + ONLOAD_PATH + "', {cache: 'no-store'})\">\n"
    "<h1>Start</h1><p>The page the start-up benchmark waits for.</p>\n</body></html>\n"
).encode("utf-8")

KIB = 1024
MIB = 1024 * 1024


class OnloadClock:
    """The arrival time of the first /onload request since the last reset."""

    def __init__(self):
        self._lock = threading.Lock()
        self._arrived = threading.Event()
        self._time = None

    def reset(self):
        with self._lock:
            self._time = None
            self._arrived.clear()

    def record(self, when):
        with self._lock:
            if self._time is None:
                self._time = when
                self._arrived.set()

    def time(self):
        with self._lock:
            return self._time


def make_handler(clock):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            path = self.path.split("?", 1)[0]
            if path == ONLOAD_PATH:
                clock.record(time.monotonic())
                self._reply(204, b"", "text/plain")
            elif path == START_PAGE_PATH:
                self._reply(200, START_PAGE, "text/html; charset=utf-8")
            else:
                self._reply(404, b"not found\n", "text/plain")

        def _reply(self, status, body, content_type):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            if body:
                self.wfile.write(body)

        def log_message(self, format, *args):  # quiet: the report is the output
            pass

    return Handler


# --- the process tree, from /proc ------------------------------------------------------------


def parent_map():
    """Maps every visible pid to its parent pid."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as stat:
                text = stat.read()
        except OSError:  # the process ended while we looked
            continue
        # The command name is in parentheses and may itself hold ") ".
        fields = text[text.rfind(b")") + 2:].split()
        parents[int(entry)] = int(fields[1])
    return parents


def tree_of(root):
    """The pids of root and all its descendants that are alive now."""
    children = {}
    for pid, parent in parent_map().items():
        children.setdefault(parent, []).append(pid)
    found, pending = [], [root]
    while pending:
        pid = pending.pop()
        found.append(pid)
        pending.extend(children.get(pid, []))
    return found


def read_kib(path, key):
    """The value in kiB of the line 'key: N kB' in a /proc file, or None when unreadable."""
    try:
        with open(path, "r") as source:
            for line in source:
                if line.startswith(key):
                    return int(line.split()[1])
    except (OSError, ValueError, IndexError):
        return None
    return None


def memory_of(pids):
    """PSS and RSS of each of the given processes, in bytes, by pid."""
    return {pid: ((read_kib(f"/proc/{pid}/smaps_rollup", "Pss:") or 0) * KIB,
                  (read_kib(f"/proc/{pid}/status", "VmRSS:") or 0) * KIB) for pid in pids}


def command_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as comm:
            return comm.read().strip()
    except OSError:
        return "?"


def pss_by_name(memory):
    """PSS summed by command name, largest first, for the breakdown of a peak."""
    names = {}
    for pid, (pss, _) in memory.items():
        name = command_name(pid)
        names[name] = names.get(name, 0) + pss
    return sorted(names.items(), key=lambda item: -item[1])


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as stat:
            text = stat.read()
    except OSError:
        return False
    return text[text.rfind(b")") + 2:][:1] != b"Z"


def end_tree(process, known_pids, grace_s):
    """Ends the run's processes by pid: TERM to all, a bounded wait, then KILL."""
    pids = set(known_pids) | set(tree_of(process.pid))
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + grace_s
    while time.monotonic() < deadline:
        process.poll()
        if not any(alive(pid) for pid in pids):
            break
        time.sleep(0.02)
    for pid in pids:
        if alive(pid):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    try:
        process.wait(timeout=grace_s)
    except subprocess.TimeoutExpired:
        print(f"startup_bench: process {process.pid} did not end", file=sys.stderr)


# --- one run --------------------------------------------------------------------------------


@dataclass
class Side:
    name: str
    command: list
    env: dict = field(default_factory=dict)  # set over the run's environment
    times_s: list = field(default_factory=list)
    peak_pss: list = field(default_factory=list)
    peak_rss: list = field(default_factory=list)
    breakdowns: list = field(default_factory=list)
    failures: int = 0


@dataclass
class RunResult:
    onload_s: float = None  # None when the onload never arrived
    peak_pss: int = 0
    peak_rss: int = 0
    processes: int = 0
    breakdown: list = field(default_factory=list)  # (command name, PSS) at the PSS peak
    note: str = ""


def run_once(side, clock, env, log, args, watch=None):
    """One run of a side; `watch`, when given, sees the pids of its tree at every sample."""
    clock.reset()
    result = RunResult()
    seen = set()
    spawned = time.monotonic()
    process = subprocess.Popen(side.command, env={**env, **side.env}, stdin=subprocess.DEVNULL,
                               stdout=log,
                               stderr=log, cwd=os.path.dirname(side.command[0]),
                               start_new_session=True)
    try:
        deadline = spawned + args.timeout
        settle_until = None
        while True:
            pids = tree_of(process.pid)
            seen.update(pids)
            if watch:
                watch(pids)
            memory = memory_of(pids)
            pss = sum(pss for pss, _ in memory.values())
            rss = sum(rss for _, rss in memory.values())
            if pss > result.peak_pss:
                result.peak_pss = pss
                result.breakdown = pss_by_name(memory)
            result.peak_rss = max(result.peak_rss, rss)
            result.processes = max(result.processes, len(pids))
            now = time.monotonic()
            if settle_until is None and clock.time() is not None:
                result.onload_s = clock.time() - spawned
                settle_until = now + args.settle
            if settle_until is not None and now >= settle_until:
                break
            if process.poll() is not None:
                result.note = f"exited with status {process.returncode}"
                break
            if settle_until is None and now >= deadline:
                result.note = f"no onload within {args.timeout:g} s"
                break
            time.sleep(args.interval)
    finally:
        end_tree(process, seen, args.grace)
    return result


def missing_display_socket():
    """The X socket file of DISPLAY when it is missing, else None. The sandboxed web process
    reaches the display only through this file, not through the abstract socket."""
    display = os.environ.get("DISPLAY", "")
    if not display.startswith(":"):
        return None
    path = "/tmp/.X11-unix/X" + display[1:].split(".", 1)[0]
    return None if os.path.exists(path) else path


def isolated_copy(path, folder):
    """Copies an executable into a folder of its own, so that files it writes beside itself
    stay out of the build tree."""
    os.makedirs(folder)
    target = os.path.join(folder, os.path.basename(path))
    shutil.copy2(path, target)
    return target


def run_environment(work):
    env = dict(os.environ)
    env.pop("NO_AT_BRIDGE", None)
    for name, sub in (("XDG_CACHE_HOME", "cache"), ("XDG_DATA_HOME", "data"),
                      ("XDG_CONFIG_HOME", "config")):
        env[name] = os.path.join(work, sub)
        os.makedirs(env[name], exist_ok=True)
    return env


# --- the compositing choice -----------------------------------------------------------------

SOFTWARE_DRIVERS = ("vgem", "vkms")


def machine_has_gpu(dev="/dev/dri", sys_drm="/sys/class/drm"):
    """The browser's own rule (toolkit/gtk/webkit/render_nodes.cpp): a render node this user
    may open, driven by real hardware, and Mesa not told to render in software."""
    if os.environ.get("LIBGL_ALWAYS_SOFTWARE", "0") not in ("0", "false"):
        return False
    try:
        names = [name for name in os.listdir(dev) if name.startswith("renderD")]
    except OSError:
        return False
    for name in names:
        try:
            driver = os.path.basename(os.readlink(f"{sys_drm}/{name}/device/driver"))
        except OSError:
            continue
        if os.access(f"{dev}/{name}", os.R_OK | os.W_OK) and driver not in SOFTWARE_DRIVERS:
            return True
    return False


def compositing_choice(requested):
    """"never" or "default": the requested one, or for "auto" the browser's choice here."""
    if requested != "auto":
        return requested
    return "default" if machine_has_gpu() else "never"


# --- what the browser sets for the engine -----------------------------------------------------

# The command name of WebKit's network process (the kernel keeps 15 characters): the first
# helper the engine starts, outside the sandbox, with the environment the program gave it.
NETWORK_PROCESS = "WebKitNetworkPr"


def environment_of(pid):
    """The environment a process was started with, or None when unreadable."""
    try:
        with open(f"/proc/{pid}/environ", "rb") as source:
            entries = source.read().decode("utf-8", "replace").split("\0")
    except OSError:
        return None
    return dict(entry.split("=", 1) for entry in entries if "=" in entry)


def engine_switches(program, clock, env, log, args):
    """The environment switches the program sets for the engine on this machine: what its
    network process was started with beyond the program's own environment, found by one
    unmeasured run. None when no network process was seen."""
    found = {}

    def watch(pids):
        if "env" in found:
            return
        for pid in pids:
            if command_name(pid) == NETWORK_PROCESS:
                engine_env = environment_of(pid)
                if engine_env is not None:
                    found["env"] = engine_env
                    return

    own = {**env, **program.env}
    result = run_once(program, clock, env, log, args, watch)
    if "env" not in found:
        print(f"startup_bench: no {NETWORK_PROCESS} seen in the program's tree "
              f"({result.note or 'onload arrived'})", file=sys.stderr)
        return None
    return {name: value for name, value in sorted(found["env"].items())
            if own.get(name) != value}


# --- the other browsers over the same engine, when installed ----------------------------------


def peer_sides(work, url):
    """GNOME Web and surf, each with a fresh profile folder of its own; the warm-up round
    makes the profile, the measured runs reuse it."""
    sides, missing = [], []
    epiphany = shutil.which("epiphany") or shutil.which("epiphany-browser")
    if epiphany:
        profile = os.path.join(work, "epiphany-profile")
        os.makedirs(profile)
        sides.append(Side("epiphany", [epiphany, f"--profile={profile}", url]))
    else:
        missing.append("GNOME Web (epiphany)")
    surf = shutil.which("surf")
    if surf:
        home = os.path.join(work, "surf-home")  # surf keeps its data in $HOME/.surf
        os.makedirs(home)
        sides.append(Side("surf", [surf, url], env={"HOME": home}))
    else:
        missing.append("surf")
    return sides, missing


# --- the report -------------------------------------------------------------------------------

ROWS = [
    ("time to onload (s)", "times_s", 1.0, "{:.3f}"),
    ("peak PSS of tree (MiB)", "peak_pss", MIB, "{:.1f}"),
    ("peak RSS of tree (MiB)", "peak_rss", MIB, "{:.1f}"),
]


def median(values):
    return statistics.median(values) if values else float("nan")


def ratio(a, b):
    return a / b if b else float("nan")


def spread(values):
    """(lowest, highest) as a fraction of the median: how noisy the runs were."""
    if not values:
        return float("nan"), float("nan")
    middle = median(values)
    return min(values) / middle, max(values) / middle


def report_table(program, baselines, args, out):
    """Medians of program and of each baseline side, with the ratios program / baseline.
    Returns {attr: {side name: median, "ratio to <name>": ratio}}."""
    print(f"\nmedians over {args.runs} runs each (after {args.warmup} warm-up):", file=out)
    header = f"{'':24}{program.name:>12}"
    for base in baselines:
        header += f"{base.name:>16}{'ratio':>8}"
    print(header, file=out)
    summary = {}
    for label, attr, unit, fmt in ROWS:
        p = median(getattr(program, attr)) / unit
        line = f"{label:24}{fmt.format(p):>12}"
        summary[attr] = {program.name: p}
        for base in baselines:
            b = median(getattr(base, attr)) / unit
            summary[attr][base.name] = b
            summary[attr][f"ratio to {base.name}"] = ratio(p, b)
            line += f"{fmt.format(b):>16}{ratio(p, b):>8.3f}"
        print(line, file=out)
    print("spread of the runs (lowest and highest / median):", file=out)
    for side in (program, *baselines):
        parts = [f"{label.split(' (')[0]} {low:.2f}-{high:.2f}"
                 for label, attr, _, _ in ROWS
                 for low, high in [spread(getattr(side, attr))]]
        print(f"  {side.name:16}" + ", ".join(parts), file=out)
    for side in (program, *baselines):
        if side.failures:
            print(f"{side.name}: {side.failures} failed runs", file=out)
    return summary


def verdicts(summary, targets):
    """One line per baseline: each (name, attr, target) met or not."""
    lines = []
    for base, checks in targets:
        parts = []
        for name, attr, target in checks:
            r = summary[attr][f"ratio to {base}"]
            parts.append(f"{name} {r:.3f} <= {target:g} {'met' if r <= target else 'NOT met'}")
        lines.append(f"target against {base}: " + ", ".join(parts))
    return lines


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bare", required=True, help="the bare-engine executable")
    parser.add_argument("--program", help="the browser executable (default: --bare again, "
                        "to check the benchmark itself)")
    parser.add_argument("--before", help="an earlier build of the browser, run side by side as "
                        "program-before, to show what a change did by itself")
    parser.add_argument("--runs", type=int, default=15, help="measured runs of each program")
    parser.add_argument("--warmup", type=int, default=1, help="unmeasured runs of each first")
    parser.add_argument("--port", type=int, default=47831)
    parser.add_argument("--timeout", type=float, default=30.0,
                        help="seconds to wait for the onload of one run")
    parser.add_argument("--settle", type=float, default=1.0,
                        help="seconds to keep sampling memory after the onload")
    parser.add_argument("--interval", type=float, default=0.02,
                        help="seconds between memory samples")
    parser.add_argument("--grace", type=float, default=5.0,
                        help="seconds a process gets to end after SIGTERM")
    parser.add_argument("--compositing", choices=("auto", "never", "default"), default="auto",
                        help="the compositing of the second bare side: the browser's choice "
                        "on this machine (auto), or the one given")
    parser.add_argument("--target", type=float, default=1.00,
                        help="ratio to the bare program with the browser's own switches the "
                        "browser should stay within (time and RSS)")
    parser.add_argument("--target-defaults-time", type=float, default=0.95,
                        help="time ratio to the bare program with WebKit's defaults")
    parser.add_argument("--target-defaults-memory", type=float, default=1.00,
                        help="RSS ratio to the bare program with WebKit's defaults")
    parser.add_argument("--breakdown", action="store_true",
                        help="print each run's PSS at its peak by command name (MiB)")
    parser.add_argument("--json", help="also write the runs and medians to this file")
    parser.add_argument("--log", help="append the programs' output to this file "
                        "(default: a file in the temporary folder, shown on failure)")
    return parser.parse_args(argv)


def make_program(args, work, url):
    """The browser's side; without --program, the bare program with WebKit's defaults."""
    program_path = args.program or args.bare
    return Side("program", [isolated_copy(program_path, os.path.join(work, "program"))]
                + ([] if args.program else [url]))


def make_baselines(args, work, url, switches):
    """The sides to compare the browser with: the bare program with WebKit's defaults; when
    the browser chooses otherwise here, with the same compositing choice per view; when it
    sets switches in the environment, with those switches too, set the same way (the limit
    the targets are against). Then the earlier build and the peers."""
    bare_copy = isolated_copy(args.bare, os.path.join(work, "bare"))
    baselines = [Side("bare-defaults", [bare_copy, url])]
    choice = compositing_choice(args.compositing)
    per_view = ["--no-compositing"] if choice == "never" else []
    if per_view:
        baselines.append(Side("bare-same", [bare_copy, *per_view, url]))
    if switches:
        baselines.append(Side("bare-switches", [bare_copy, *per_view, url], env=switches))
    limit = baselines[-1].name
    if args.before:
        baselines.append(Side("program-before",
                              [isolated_copy(args.before, os.path.join(work, "before"))]))
    peers, missing = peer_sides(work, url)
    return baselines + peers, limit, choice, missing


def run_all(sides, clock, env, log, args):
    """Warm-up then measured rounds; each round runs every side once, the order turning by
    one side each round. Returns True when a measured run failed."""
    failed = False
    schedule = []
    for i in range(args.warmup + args.runs):
        shift = i % len(sides)
        schedule.extend((i < args.warmup, side) for side in sides[shift:] + sides[:shift])
    for n, (warmup, side) in enumerate(schedule, 1):
        result = run_once(side, clock, env, log, args)
        kind = "warm-up" if warmup else "run"
        if result.onload_s is None:
            socket = missing_display_socket()
            if socket:
                result.note += f" ({socket} is missing: the sandboxed web process " \
                               "cannot reach the display)"
            side.failures += not warmup
            failed = failed or not warmup
            print(f"{n:3} {kind:7} {side.name:14} FAILED: {result.note}")
            continue
        print(f"{n:3} {kind:7} {side.name:14} onload {result.onload_s:6.3f} s  "
              f"PSS {result.peak_pss / MIB:7.1f} MiB  RSS {result.peak_rss / MIB:7.1f} "
              f"MiB  {result.processes} processes", flush=True)
        if not warmup:
            side.times_s.append(result.onload_s)
            side.peak_pss.append(result.peak_pss)
            side.peak_rss.append(result.peak_rss)
            side.breakdowns.append(result.breakdown)
        if args.breakdown:
            print("      " + ", ".join(f"{name} {pss / MIB:.1f}"
                                       for name, pss in result.breakdown))
    return failed


def main(argv):
    args = parse_args(argv)
    if not os.environ.get("DISPLAY"):
        print("startup_bench: no DISPLAY; run it under tests/session/run-in-session or "
              "xvfb-run -a", file=sys.stderr)
        return 2
    for path in filter(None, (args.bare, args.program, args.before)):
        if not os.access(path, os.X_OK):
            print(f"startup_bench: not an executable: {path}", file=sys.stderr)
            return 2

    clock = OnloadClock()
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(clock))
    except OSError as error:
        print(f"startup_bench: cannot serve on 127.0.0.1:{args.port}: {error}",
              file=sys.stderr)
        return 2
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{args.port}{START_PAGE_PATH}"

    work = tempfile.mkdtemp(prefix="tamlo-startup-bench.")
    try:
        env = run_environment(work)
        program = make_program(args, work, url)
        log_path = args.log or os.path.join(work, "programs.log")
        with open(log_path, "a") as log:
            switches = engine_switches(program, clock, env, log, args)
            if switches is None:
                return 1
            baselines, limit, choice, missing = make_baselines(args, work, url, switches)
            print(f"compositing the browser chooses here: {choice}"
                  + ("" if choice == "never" else " (WebKit's own)"))
            print("switches the browser sets for the engine here: "
                  + (" ".join(f"{name}={value}" for name, value in switches.items())
                     or "none (bare-switches would be bare-defaults)"))
            for name in missing:
                print(f"{name} is not installed: no side for it")
            failed = run_all([*baselines, program], clock, env, log, args)
        summary = report_table(program, baselines, args, sys.stdout)
        targets = [(baselines[0].name, [("time", "times_s", args.target_defaults_time),
                                        ("RSS", "peak_rss", args.target_defaults_memory)])]
        if limit != baselines[0].name:
            targets.append((limit, [("time", "times_s", args.target),
                                    ("RSS", "peak_rss", args.target)]))
        else:
            targets[0][1].extend([("time", "times_s", args.target),
                                  ("RSS", "peak_rss", args.target)])
        for line in verdicts(summary, targets):
            print(line)
        if args.json:
            with open(args.json, "w") as out:
                json.dump({"compositing": choice, "engine switches": switches,
                           "medians": summary,
                           "runs": {s.name: {"times_s": s.times_s, "peak_pss": s.peak_pss,
                                             "peak_rss": s.peak_rss,
                                             "pss_at_peak_by_name": s.breakdowns}
                                    for s in (program, *baselines)}},
                          out, indent=2)
        if failed and not args.log:
            with open(log_path) as log:
                tail = log.read()[-4000:]
            print(f"--- output of the programs (last part) ---\n{tail}", file=sys.stderr)
    finally:
        server.shutdown()
        server.server_close()
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
