#!/usr/bin/python3
"""Where start-up time goes: the steps of each program's way to its start page, side by side.

Runs each side in turn (--runs rounds after one warm-up) with startup_marks loaded, serving
the same start page as startup_bench.py, and prints for every step its median time after the
spawn, with the lowest and highest. A side is a label, optional NAME=VALUE settings of its
environment, and a command; sides are separated by "::":

    tests/session/run-in-session /usr/bin/python3 bench/startup/timeline.py \\
        --marks build/release/bench/startup/libstartup-marks.so -- \\
        bare build/release/bench/startup/bare-engine --no-compositing \\
            http://127.0.0.1:47831/start.html :: \\
        browser build/release/app/TamloWebBrowser

A measuring aid for finding a difference; the figures to quote are startup_bench.py's (the
marks and their writes cost a little time themselves).
"""

import argparse
import contextlib
import http.server
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import startup_bench as bench

MARK = re.compile(r"^startup-mark (\d+\.\d+) (.*)$")


def parse_sides(words):
    """[(label, environment settings, command)] from 'LABEL [NAME=VALUE...] CMD... :: ...'."""
    sides, current = [], []
    for word in words + ["::"]:
        if word != "::":
            current.append(word)
            continue
        if len(current) < 2:
            raise SystemExit(f"timeline: a side needs a label and a command: {current}")
        label, rest = current[0], current[1:]
        settings = {}
        while rest and "=" in rest[0] and not rest[0].startswith("/"):
            name, value = rest.pop(0).split("=", 1)
            settings[name] = value
        sides.append((label, settings, rest))
        current = []
    return sides


@contextlib.contextmanager
def start_page_served(port, prefix):
    """The onload clock and a fresh work folder, the start page served on 127.0.0.1 meanwhile."""
    clock = bench.OnloadClock()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), bench.make_handler(clock))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        yield clock, work
    finally:
        server.shutdown()
        server.server_close()
        shutil.rmtree(work, ignore_errors=True)


def run_once(command, env, clock, folder, args):
    """The marks of one run as [(step, seconds after the spawn)], the server's two arrivals
    included."""
    clock.reset()
    with tempfile.TemporaryFile("w+") as output:
        spawned = time.monotonic()
        process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=output,
                                   stderr=output, cwd=folder, start_new_session=True)
        seen = set()
        deadline = spawned + args.timeout
        while clock.time() is None and time.monotonic() < deadline and process.poll() is None:
            seen.update(bench.tree_of(process.pid))
            time.sleep(0.005)
        onload = clock.time()
        time.sleep(args.settle)
        bench.end_tree(process, seen | set(bench.tree_of(process.pid)), args.grace)
        output.seek(0)
        marks = [(m.group(2), float(m.group(1)) - spawned)
                 for m in map(MARK.match, output) if m]
    if onload is None:
        print("timeline: a run had no onload", file=sys.stderr)
    else:
        marks.append(("server: onload arrived", onload - spawned))
    return marks


def numbered(marks):
    """Steps that occur more than once get '#2', '#3' in their order."""
    counts, out = {}, []
    for step, when in marks:
        counts[step] = counts.get(step, 0) + 1
        out.append((step if counts[step] == 1 else f"{step} #{counts[step]}", when))
    return out


def parse_arguments(argv, doc, runs, settle, settle_help, add_own=None):
    """The options a side-by-side tool shares, its own (add_own), and the parsed sides."""
    parser = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=runs)
    parser.add_argument("--port", type=int, default=47831)
    parser.add_argument("--timeout", type=float, default=30.0)
    parser.add_argument("--settle", type=float, default=settle, help=settle_help)
    parser.add_argument("--grace", type=float, default=5.0)
    if add_own:
        add_own(parser)
    parser.add_argument("sides", nargs=argparse.REMAINDER)
    args = parser.parse_args(argv)
    return args, parse_sides([word for word in args.sides if word != "--"])


def main(argv):
    args, sides = parse_arguments(
        argv, __doc__, 10, 0.3, "seconds the run goes on after the onload",
        lambda parser: parser.add_argument("--marks", required=True,
                                           help="the startup-marks library"))
    marks_library = os.path.abspath(args.marks)

    with start_page_served(args.port, "tamlo-startup-timeline.") as (clock, work):
        base_env = bench.run_environment(work)
        prepared = []
        for n, (label, settings, command) in enumerate(sides):
            copy = bench.isolated_copy(command[0], os.path.join(work, f"side{n}"))
            env = {**base_env, **settings, "LD_PRELOAD": marks_library}
            prepared.append((label, env, [copy] + command[1:], os.path.dirname(copy)))
        found = {label: {} for label, _, _ in sides}
        for round_number in range(args.runs + 1):
            for label, env, command, folder in prepared:
                marks = numbered(run_once(command, env, clock, folder, args))
                if round_number == 0:
                    continue  # warm-up
                for step, when in marks:
                    found[label].setdefault(step, []).append(when)
        for label, steps in found.items():
            print(f"== {label} ({args.runs} runs; ms after the spawn: median (lowest-highest))")
            for step, times in sorted(steps.items(), key=lambda item: statistics.median(item[1])):
                print(f"  {statistics.median(times) * 1000:7.1f} ({min(times) * 1000:6.1f}-"
                      f"{max(times) * 1000:6.1f})  {step}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
