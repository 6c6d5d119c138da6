#!/usr/bin/python3
"""Favourites of every size, side by side in one run: start-up, first and later showing of the
Favoritas window, the longest stall of the UI thread, Add, the shutdown write and the memory a
list adds, for lists of 0, 10,000, 100,000 and 1,000,000 entries.

Find in the list comes from favourites-find (beside favourites-showing): the copy of the text
at Ctrl+F, and the median time from a key typed into the find bar to its count. The address
box's suggestions come from favourites-suggest (beside it too): the median and the longest
time from a key to its suggestions, once the list is indexed.

Start-up is measured as bench/startup/startup_bench.py measures it (its functions are used
here): from spawning the browser to its start page's onload, each size in a folder of its
own, the sizes taking turns in every round. The rest comes from favourites-showing, which
drives the favourites window of one list in a process of its own.

    tests/session/run-in-session /usr/bin/python3 bench/favourites/favourites_table.py \\
        --program build/release/app/TamloWebBrowser \\
        --showing build/release/bench/favourites/favourites-showing --runs 5
"""

import argparse
import http.server
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "startup"))
import startup_bench  # noqa: E402  (beside this folder, not a package)

FAVOURITES_FILE = "TamloWebBrowser.ini"


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the browser (start page on "
                        "127.0.0.1:47831, as the ci preset or -DTAMLO_START_PAGE sets it)")
    parser.add_argument("--showing", required=True, help="the favourites-showing executable")
    parser.add_argument("--sizes", default="0,10000,100000,1000000",
                        help="entries of each list, comma-separated; the first is the yardstick")
    parser.add_argument("--runs", type=int, default=5, help="measured start-ups of each size")
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--repeats", type=int, default=5,
                        help="Adds, later showings and shutdown writes of each size")
    parser.add_argument("--port", type=int, default=47831)
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--settle", type=float, default=0.5)
    parser.add_argument("--interval", type=float, default=0.02)
    parser.add_argument("--grace", type=float, default=5.0)
    parser.add_argument("--json", help="also write the table to this file")
    return parser.parse_args(argv)


def prepare_sides(args, sizes, work):
    """A copy of the browser per size, with its favourites file beside it."""
    sides = []
    for entries in sizes:
        folder = os.path.join(work, f"list-{entries}")
        exe = startup_bench.isolated_copy(args.program, folder)
        path = os.path.join(folder, FAVOURITES_FILE)
        if entries:
            subprocess.run([args.showing, "--write", str(entries), path], check=True)
        else:
            open(path, "wb").close()
        sides.append(startup_bench.Side(f"{entries}", [exe]))
    return sides


def measure_startups(args, sides, work):
    clock = startup_bench.OnloadClock()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port),
                                             startup_bench.make_handler(clock))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        env = startup_bench.run_environment(work)
        with open(os.path.join(work, "programs.log"), "a") as log:
            for round_ in range(args.warmup + args.runs):
                shift = round_ % len(sides)
                for side in sides[shift:] + sides[:shift]:
                    result = startup_bench.run_once(side, clock, env, log, args)
                    if result.onload_s is None:
                        side.failures += 1
                        print(f"list {side.name}: FAILED {result.note}", flush=True)
                        continue
                    print(f"list {side.name:>8}: onload {result.onload_s:6.3f} s  "
                          f"tree RSS {result.peak_rss / startup_bench.MIB:7.1f} MiB"
                          + ("  (warm-up)" if round_ < args.warmup else ""), flush=True)
                    if round_ >= args.warmup:
                        side.times_s.append(result.onload_s)
                        side.peak_rss.append(result.peak_rss)
    finally:
        server.shutdown()
        server.server_close()


def measure_window(args, entries):
    done = subprocess.run([args.showing, str(entries), str(args.repeats)], capture_output=True,
                          text=True, timeout=1800)
    for line in done.stdout.splitlines():
        if line.startswith("{"):
            return json.loads(line)
    raise RuntimeError(f"favourites-showing {entries} said nothing: {done.stderr[-2000:]}")


def measure_beside(args, program, entries):
    """The JSON line of a benchmark beside favourites-showing, run over `entries` entries."""
    path = os.path.join(os.path.dirname(args.showing), program)
    done = subprocess.run([path, str(entries)], capture_output=True, text=True, timeout=1800)
    for line in done.stdout.splitlines():
        if line.startswith("{"):
            return json.loads(line)
    raise RuntimeError(f"{program} {entries} said nothing: {done.stderr[-2000:]}")


def median(values):
    return statistics.median(values) if values else float("nan")


def print_table(rows):
    base = rows[0]
    columns = [
        ("entries", lambda r: f"{r['entries']:,}"),
        ("file MiB", lambda r: f"{r['file_mib']:.1f}"),
        ("start-up s", lambda r: f"{r['startup_s']:.3f}"),
        ("ratio", lambda r: f"{r['startup_s'] / base['startup_s']:.3f}"),
        ("create ms", lambda r: f"{r['create_ms']:.0f}"),
        ("1st show ms", lambda r: f"{r['first_show_ms']:.0f}"),
        ("later ms", lambda r: f"{r['later_show_ms']:.0f}"),
        ("stall idle/shown ms", lambda r: f"{r['idle_stall_ms']:.0f}/{r['show_stall_ms']:.0f}"),
        ("Add ms", lambda r: f"{r['add_ms']:.0f}"),
        ("exit write ms", lambda r: f"{r['shutdown_write_ms']:.0f}"),
        ("Ctrl+F ms", lambda r: f"{r['find']['show_bar_ms']:.0f}"),
        ("find key/count ms", lambda r: "{:.1f}/{:.0f}".format(r["find"]["key_ui_ms"],
                                                              r["find"]["key_count_ms"])),
        ("suggest key/max ms", lambda r: "{:.1f}/{:.1f}".format(
            r["suggest"]["key_answer_ms"], r["suggest"]["key_answer_max_ms"])),
        ("+RSS created/idle/shown MiB", lambda r: "{:.0f}/{:.0f}/{:.0f}".format(
            r["rss_created_mib"] - base["rss_created_mib"],
            r["rss_idle_mib"] - base["rss_idle_mib"],
            r["rss_shown_mib"] - base["rss_shown_mib"])),
    ]
    cells = [[name for name, _ in columns]] + [[cell(r) for _, cell in columns] for r in rows]
    widths = [max(len(row[i]) for row in cells) for i in range(len(columns))]
    for row in cells:
        print("  ".join(text.rjust(width) for text, width in zip(row, widths)))


def main(argv):
    args = parse_args(argv)
    if not os.environ.get("DISPLAY"):
        print("favourites_table: no DISPLAY; run it under tests/session/run-in-session",
              file=sys.stderr)
        return 2
    sizes = [int(size) for size in args.sizes.split(",")]
    work = tempfile.mkdtemp(prefix="tamlo-favourites-table.")
    try:
        sides = prepare_sides(args, sizes, work)
        measure_startups(args, sides, work)
        rows = []
        for side, entries in zip(sides, sizes):
            row = measure_window(args, entries)
            row["find"] = measure_beside(args, "favourites-find", max(entries, 1))
            row["suggest"] = measure_beside(args, "favourites-suggest", max(entries, 1))
            row["startup_s"] = median(side.times_s)
            row["startup_runs"] = side.times_s
            row["tree_rss_mib"] = median(side.peak_rss) / startup_bench.MIB
            rows.append(row)
            print(f"list {entries:>8}: {json.dumps(row)}", flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"\nmedians: start-up over {args.runs} runs of each size taking turns, the rest over "
          f"{args.repeats}; ratio and +RSS against the list of {sizes[0]:,} entries")
    print_table(rows)
    if args.json:
        with open(args.json, "w") as out:
            json.dump(rows, out, indent=2)
    return 1 if any(side.failures for side in sides) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
