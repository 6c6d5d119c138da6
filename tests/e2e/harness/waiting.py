"""Bounded waits: every wait in the end-to-end tests polls with a deadline.

A deadline is a limit for a hang, never a measurement: each is given for a quiet developer's
machine and stretched by one time factor (time_factor()), so that the same cases pass on a
machine several times slower or busier. Settle times (a case showing that nothing happens
within a moment) are the only short waits, and they are not stretched.
"""

import os
import subprocess
import sys
import time

DEFAULT_TIMEOUT_S = 10.0
TIME_FACTOR_VARIABLE = "TAMLO_TEST_TIME_FACTOR"
# Every deadline allows this many times the time it was given for, on any machine...
SLOW_MACHINE_MARGIN = 2.0
# ... and more again when the processors are shared or slow, up to this.
MAX_MACHINE_FACTOR = 8.0
# A fixed piece of work for the calibration, and its time on the developers' machine (the
# median of a few runs, in seconds, with nothing else running).
_CALIBRATION_LOOPS = 200_000
_CALIBRATION_REFERENCE_S = 0.016
_CALIBRATION_RUNS = 5

_factor = None


def _calibrated_slowness():
    """How many times slower than the developers' machine a fixed loop runs here now."""
    times = []
    for _ in range(_CALIBRATION_RUNS):
        start = time.perf_counter()
        total = 0
        for value in range(_CALIBRATION_LOOPS):
            total += value & 7
        times.append(time.perf_counter() - start)
    return sorted(times)[len(times) // 2] / _CALIBRATION_REFERENCE_S


def _load_slowness():
    """The share of a processor a runnable process gets, from the load average."""
    try:
        load = os.getloadavg()[0]
    except OSError:
        return 1.0
    return (load + 1.0) / (os.cpu_count() or 1)


def _measured_factor():
    machine = max(1.0, _calibrated_slowness(), _load_slowness())
    return SLOW_MACHINE_MARGIN * min(machine, MAX_MACHINE_FACTOR)


def time_factor():
    """The factor every deadline is stretched by: TAMLO_TEST_TIME_FACTOR when set (a
    positive number), else derived once from this machine's load and a short calibration."""
    global _factor
    if _factor is None:
        given = os.environ.get(TIME_FACTOR_VARIABLE, "").strip()
        if given:
            try:
                _factor = float(given)
            except ValueError:
                _factor = 0.0
            if not _factor > 0:
                raise ValueError(f"{TIME_FACTOR_VARIABLE}={given!r} is not a positive number")
        else:
            _factor = _measured_factor()
            print(f"harness: deadlines stretched {_factor:.1f} times (load average "
                  f"{os.getloadavg()[0]:.1f} on {os.cpu_count()} cores; "
                  f"{TIME_FACTOR_VARIABLE} overrides)", file=sys.stderr)
    return _factor


def deadline(seconds):
    """seconds, a limit given for a quiet developer's machine, as a limit for this one."""
    return seconds * time_factor()


class WaitTimeout(AssertionError):
    """A condition did not come true in time; the message says what was awaited."""


def wait_for(condition, timeout=DEFAULT_TIMEOUT_S, what="the condition", interval=0.05):
    """Polls condition() until it returns a truthy value and returns that value; timeout is
    stretched by the time factor.

    An exception raised by condition counts as "not yet" (objects of a starting or ending
    program come and go); the last one is named in the timeout message.
    """
    limit = deadline(timeout)
    end = time.monotonic() + limit
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except Exception as error:  # noqa: BLE001 - reported when the wait times out
            last_error = error
        if time.monotonic() >= end:
            detail = f" (last error: {last_error!r})" if last_error else ""
            raise WaitTimeout(f"timed out after {limit:g}s waiting for {what}{detail}")
        time.sleep(interval)


def run_tool(args, timeout=10.0, check=True, input_text=None):
    """Runs a command-line tool with a time limit (stretched) and returns its standard
    output as text."""
    limit = deadline(timeout)
    try:
        done = subprocess.run(args, input=input_text, capture_output=True, timeout=limit,
                              text=True, errors="replace", check=False)
    except subprocess.TimeoutExpired as error:
        raise WaitTimeout(f"{args[0]} did not finish within {limit:g}s: {args}") from error
    if check and done.returncode != 0:
        raise RuntimeError(f"{args} failed with status {done.returncode}: {done.stderr.strip()}")
    return done.stdout
