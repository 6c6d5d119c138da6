"""Bounded waits: every wait in the end-to-end tests polls with a deadline."""

import subprocess
import time

DEFAULT_TIMEOUT_S = 10.0


class WaitTimeout(AssertionError):
    """A condition did not come true in time; the message says what was awaited."""


def wait_for(condition, timeout=DEFAULT_TIMEOUT_S, what="the condition", interval=0.05):
    """Polls condition() until it returns a truthy value and returns that value.

    An exception raised by condition counts as "not yet" (objects of a starting or ending
    program come and go); the last one is named in the timeout message.
    """
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except Exception as error:  # noqa: BLE001 - reported when the wait times out
            last_error = error
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error!r})" if last_error else ""
            raise WaitTimeout(f"timed out after {timeout:g}s waiting for {what}{detail}")
        time.sleep(interval)


def run_tool(args, timeout=10.0, check=True, input_text=None):
    """Runs a command-line tool with a time limit and returns its standard output as text."""
    try:
        done = subprocess.run(args, input=input_text, capture_output=True, timeout=timeout,
                              text=True, errors="replace", check=False)
    except subprocess.TimeoutExpired as error:
        raise WaitTimeout(f"{args[0]} did not finish within {timeout:g}s: {args}") from error
    if check and done.returncode != 0:
        raise RuntimeError(f"{args} failed with status {done.returncode}: {done.stderr.strip()}")
    return done.stdout
