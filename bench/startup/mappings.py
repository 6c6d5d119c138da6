#!/usr/bin/python3
"""Where start-up memory goes: resident memory by process and mapping, side by side.

Runs each side in turn (--runs rounds after one warm-up), serving the same start page as
startup_bench.py, and reads /proc/PID/smaps of every process of the run's tree at its last
sample (--settle seconds after the onload). Prints, for each process kind (the UI process as
"UI") and mapping (a file, [heap], [anon], /SYSV... for X shared memory), the median resident
kiB of each side, the rows that differ most first. Sides are written as for timeline.py:

    tests/session/run-in-session /usr/bin/python3 bench/startup/mappings.py -- \\
        bare WEBKIT_DISABLE_COMPOSITING_MODE=1 build/release/bench/startup/bare-engine \\
            --no-compositing http://127.0.0.1:47831/start.html :: \\
        browser build/release/app/TamloWebBrowser

A measuring aid for finding a difference; the figures to quote are startup_bench.py's.
"""

import collections
import os
import statistics
import sys

import startup_bench as bench
from timeline import parse_arguments, start_page_served


def resident_by_mapping(pid):
    """Resident kiB of one process by mapping name, from its smaps."""
    resident = collections.Counter()
    name = None
    try:
        with open(f"/proc/{pid}/smaps") as smaps:
            for line in smaps:
                fields = line.split()
                if fields and "-" in fields[0] and not fields[0].endswith(":"):
                    name = fields[5] if len(fields) > 5 else "[anon]"
                elif fields and fields[0] == "Rss:":
                    resident[name] += int(fields[1])
    except OSError:  # the process ended while we looked
        pass
    return resident


def process_kind(pid, ui_pid):
    return "UI" if pid == ui_pid else bench.command_name(pid)


def measure(side, clock, env, log, args):
    """Resident kiB by (process kind, mapping) of the tree at the run's last sample."""
    last = {}

    def watch(pids):
        if clock.time() is None:
            return
        last.clear()
        root = pids[0]  # the tree's root, the spawned program
        for pid in pids:
            for mapping, kib in resident_by_mapping(pid).items():
                key = (process_kind(pid, root), os.path.basename(mapping) if "/tmp" in mapping
                       else mapping)
                last[key] = last.get(key, 0) + kib

    result = bench.run_once(side, clock, env, log, args, watch)
    if result.onload_s is None:
        print(f"mappings: {side.name}: {result.note or 'no onload'}", file=sys.stderr)
    return last


def print_table(labels, found):
    keys = set().union(*(sample.keys() for runs in found.values() for sample in runs))
    median = {label: {key: statistics.median(run.get(key, 0) for run in found[label])
                      for key in keys} for label in labels}
    spread = lambda key: max(median[l][key] for l in labels) - min(median[l][key] for l in labels)
    print(f"{'process':16} {'mapping':48} " + " ".join(f"{label:>12}" for label in labels))
    for key in sorted(keys, key=lambda key: -spread(key)):
        if spread(key) >= 64:
            print(f"{key[0][:16]:16} {key[1][-48:]:48} " +
                  " ".join(f"{median[label][key]:12.0f}" for label in labels))
    print(f"{'all (kiB)':65} " + " ".join(f"{sum(median[label].values()):12.0f}"
                                          for label in labels))


def main(argv):
    args, sides = parse_arguments(
        argv, __doc__, 5, 1.0, "seconds after the onload at which the mappings are read",
        lambda parser: parser.add_argument("--interval", type=float, default=0.02))

    with start_page_served(args.port, "tamlo-startup-mappings.") as (clock, work):
        env = bench.run_environment(work)
        prepared = [bench.Side(label, [bench.isolated_copy(command[0],
                                                           os.path.join(work, f"side{n}"))]
                               + command[1:], settings)
                    for n, (label, settings, command) in enumerate(sides)]
        found = {side.name: [] for side in prepared}
        with open(os.path.join(work, "programs.log"), "w") as log:
            for round_number in range(args.runs + 1):
                for side in prepared:
                    sample = measure(side, clock, env, log, args)
                    if round_number > 0:  # the first round warms up
                        found[side.name].append(sample)
        print_table([side.name for side in prepared], found)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
