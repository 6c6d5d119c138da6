#!/usr/bin/python3
"""The favourites list's context menu over misspelt words, two builds side by side in one run:
favourites-spelling-menu of each side runs in turns, RUNS times, and the table gives the
medians of its runs' medians (menu shown, first drawn, suggestions in it; shown and drawn
over a word spelt right, the view's own menu, for a yardstick) and their maxima.

    tests/session/run-in-session /usr/bin/python3 bench/favourites/spelling_menu_table.py \\
        --side before=../old/build/release/bench/favourites/favourites-spelling-menu \\
        --side after=build/release/bench/favourites/favourites-spelling-menu --runs 5
"""

import argparse
import json
import statistics
import subprocess
import sys

FIELDS = ("shown_ms", "drawn_ms", "suggestions_ms", "plain_shown_ms", "plain_drawn_ms")


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--side", action="append", required=True, metavar="NAME=EXECUTABLE",
                        help="a build's favourites-spelling-menu; give two or more")
    parser.add_argument("--runs", type=int, default=5, help="runs of each side")
    parser.add_argument("--entries", type=int, default=10000, help="entries of the list")
    parser.add_argument("--rounds", type=int, default=3, help="clicks on each word in a run")
    parser.add_argument("--timeout", type=float, default=300.0, help="limit of one run, in s")
    return parser.parse_args(argv)


def run_once(executable, args):
    done = subprocess.run([executable, str(args.entries), str(args.rounds)], check=True,
                          capture_output=True, text=True, timeout=args.timeout)
    return json.loads(done.stdout.strip().splitlines()[-1])


def main(argv):
    args = parse_args(argv)
    sides = [side.split("=", 1) for side in args.side]
    runs = {name: [] for name, _ in sides}
    for run in range(args.runs):
        for name, executable in sides:  # the sides take turns
            runs[name].append(run_once(executable, args))
            print(f"run {run + 1}/{args.runs} {name}: {runs[name][-1]}", file=sys.stderr)
    print(f"{args.entries} entries, {args.runs} runs a side, medians of the runs' medians "
          "(the longest of all clicks)")
    print(f"{'':16}" + "".join(f"{name:>24}" for name, _ in sides))
    for field in FIELDS:
        cells = []
        for name, _ in sides:
            median = statistics.median(result[field] for result in runs[name])
            longest = max(result[field.replace("_ms", "_max_ms")] for result in runs[name])
            cells.append(f"{median:.2f} ({longest:.1f}) ms")
        print(f"{field:16}" + "".join(f"{cell:>24}" for cell in cells))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
