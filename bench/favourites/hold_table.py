#!/usr/bin/python3
"""The longest hold of the UI thread while the favourites window is hidden, two builds side by
side in one run: favourites-hold of each side runs in turns, RUNS times for each size, and the
table gives the medians of the runs (the longest hold on the clock and in the UI thread's own
processor time, how long the loop stayed busy, the first showing afterwards).

    tests/session/run-in-session /usr/bin/python3 bench/favourites/hold_table.py \\
        --side before=../old/build/release/bench/favourites/favourites-hold \\
        --side after=build/release/bench/favourites/favourites-hold --runs 3

With --all, each run also shows the list once, hides it and makes an Add while it is hidden,
and the table has those holds too (a run of a million entries then takes minutes).
"""

import argparse
import json
import statistics
import subprocess
import sys

HIDDEN = ("hidden_hold_ms", "hidden_hold_cpu_ms", "hidden_busy_ms", "first_show_ms")
ALL = HIDDEN + ("shown_then_hidden_hold_ms", "shown_then_hidden_hold_cpu_ms",
                "shown_then_hidden_busy_ms", "after_add_hold_ms", "after_add_hold_cpu_ms",
                "add_ms")


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--side", action="append", required=True, metavar="NAME=EXECUTABLE",
                        help="a build's favourites-hold; give two or more")
    parser.add_argument("--sizes", default="100000,1000000", help="entries, comma-separated")
    parser.add_argument("--runs", type=int, default=3, help="runs of each side and size")
    parser.add_argument("--all", action="store_true", help="also shown once, then an Add")
    parser.add_argument("--timeout", type=float, default=1800.0, help="limit of one run, in s")
    return parser.parse_args(argv)


def run_once(executable, entries, args):
    command = [executable, str(entries)] + ([] if args.all else ["--hidden-only"])
    done = subprocess.run(command, check=True, capture_output=True, text=True,
                          timeout=args.timeout)
    return json.loads(done.stdout.strip().splitlines()[-1])


def main(argv):
    args = parse_args(argv)
    sides = [side.split("=", 1) for side in args.side]
    sizes = [int(size) for size in args.sizes.split(",")]
    fields = ALL if args.all else HIDDEN
    runs = {(name, entries): [] for name, _ in sides for entries in sizes}
    for run in range(args.runs):
        for entries in sizes:
            for name, executable in sides:  # the sides take turns
                runs[name, entries].append(run_once(executable, entries, args))
                print(f"run {run + 1}/{args.runs} {name} {entries}: {runs[name, entries][-1]}",
                      file=sys.stderr, flush=True)
    print(f"medians of {args.runs} runs a side, sides taking turns")
    print(f"{'entries':>10}  {'':32}" + "".join(f"{name:>12}" for name, _ in sides))
    for entries in sizes:
        for field in fields:
            cells = [statistics.median(r[field] for r in runs[name, entries]) for name, _ in sides]
            print(f"{entries:>10,}  {field:32}" + "".join(f"{cell:>12.1f}" for cell in cells))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
