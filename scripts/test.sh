#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit, integration and end-to-end
# (the latter two inside private virtual desktops that the tests start and end themselves),
# and beside them the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and a few end-to-end files on the sanitized program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
cmake --preset ci
cmake --preset ci-sanitize

# What runs in the background is ended with this script, however it ends: first the command
# itself, so that it starts nothing more, then what it had started, each by its pid (a desktop
# session ends what it started when it is ended).
background=()
descendants_of() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    echo "$child"
    descendants_of "$child"
  done
}
end_background() {
  local pid tree
  for pid in "${background[@]}"; do
    tree=$(descendants_of "$pid")
    kill "$pid" $tree 2>/dev/null || true
  done
}
trap end_background EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The sanitized tree builds beside the first one at the lowest priority, so that it takes only
# the cores the first tree's build and then its tests leave idle (the end-to-end files wait on
# the program far more than they compute); its tests follow. A few end-to-end files run on
# the sanitized program, so a fault at exit cannot come back unseen: start and close, windows
# a page opens, script dialogs, downloads. All of them: tests/sanitized-e2e.sh.
sanitized_checks() {
  nice -n 19 cmake --build --preset ci-sanitize -j "$jobs"
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build/ci-sanitize --output-on-failure -j "$jobs" -L unit
  tests/sanitized-e2e.sh \
    'e2e\.test_(startup|new_windows|new_windows_shown|script_dialogs|downloads|download_questions)$'
}
sanitized_log=build/ci-sanitize/checks.log
sanitized_checks >"$sanitized_log" 2>&1 &
background+=($!)

cmake --build --preset ci -j "$jobs"
# In the background too, so that a signal ends the script at once instead of after the tests.
ctest --test-dir build/ci --output-on-failure -j "$jobs" --timeout 900 &
background+=($!)

status=0
wait "${background[1]}" || { echo "FAILED: the tests of build/ci"; status=1; }
echo "=== The sanitized build and its tests (kept in $sanitized_log):"
wait "${background[0]}" || sanitized_failed=1
cat "$sanitized_log"
if [[ -n ${sanitized_failed:-} ]]; then
  echo "FAILED: the sanitized build or its tests"
  status=1
fi
exit "$status"
