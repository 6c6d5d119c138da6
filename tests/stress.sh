#!/usr/bin/env bash
# Runs the whole test suite several times in a row beside busy processes, as on a loaded
# machine, and prints each run's failures: how a change to the end-to-end harness or to
# timing-sensitive code is checked. Not part of CI (it takes a run's time N times over).
#
#   tests/stress.sh [-n RUNS] [-m BUSY] [-j JOBS] [-b BUILD_DIR] [-- CTEST_ARGS...]
#
#   -n RUNS       runs of the suite, one after another (default 10)
#   -m BUSY       busy processes beside them, each spinning on a core (default: the cores)
#   -j JOBS       ctest's parallel jobs (default: the cores)
#   -b BUILD_DIR  a built tree (default build/ci)
#   CTEST_ARGS    passed on to ctest, e.g. -- -L e2e  or  -- -R e2e.test_titles
#
# The tree is built first, so that the runs test the program of the sources they read.
# Each run's whole output is kept in BUILD_DIR/stress/run-N.log, and the artifacts of its
# failed end-to-end cases in BUILD_DIR/stress/run-N-artifacts/. Exits 0 when every run was
# green. The busy processes are ended by their pids when the script ends, however it ends.
set -uo pipefail
cd "$(dirname "$0")/.."

runs=10
busy=$(nproc)
jobs=$(nproc)
build=build/ci
while getopts "n:m:j:b:h" option; do
  case "$option" in
    n) runs=$OPTARG ;;
    m) busy=$OPTARG ;;
    j) jobs=$OPTARG ;;
    b) build=$OPTARG ;;
    *) sed -n '6,12p' "$0" | sed 's/^# *//' >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[[ "${1:-}" == -- ]] && shift
if [[ ! -f "$build/CTestTestfile.cmake" ]]; then
  echo "stress: $build is not a built tree (cmake --preset ci && cmake --build --preset ci)" >&2
  exit 2
fi
# The case files are read from the sources as they are now, the program from the tree: a tree
# built before the last change tests an older program against newer cases.
echo "stress: bringing $build up to date"
if ! cmake --build "$build" -j "$((jobs < 4 ? jobs : 4))" >"$build/stress-build.log" 2>&1; then
  tail -n 20 "$build/stress-build.log" >&2
  echo "stress: the build failed (the whole log: $build/stress-build.log)" >&2
  exit 2
fi

busy_pids=()
ctest_pid=""
# ctest leaves its running tests behind when it is ended: they are ended first (a session
# ends what it started when it is ended), then ctest, then the busy loops.
end_all() {
  local pid
  if [[ -n "$ctest_pid" ]]; then
    for pid in $(ps -o pid= --ppid "$ctest_pid" 2>/dev/null); do kill "$pid" 2>/dev/null; done
    kill "$ctest_pid" 2>/dev/null
    wait "$ctest_pid" 2>/dev/null
  fi
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${busy_pids[@]}"; do wait "$pid" 2>/dev/null; done
  busy_pids=()
}
trap end_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
for ((i = 0; i < busy; i++)); do
  bash -c 'while :; do :; done' &
  busy_pids+=($!)
done

stress_dir="$build/stress"
artifacts="$build/tests/e2e/artifacts"
rm -rf "$stress_dir"
mkdir -p "$stress_dir"
echo "stress: $runs run(s) of the suite in $build, ctest -j $jobs, beside $busy busy process(es)" \
  "on $(nproc) cores${*:+; ctest $*}"

green=0
for ((run = 1; run <= runs; run++)); do
  log="$stress_dir/run-$run.log"
  rm -rf "$artifacts"
  started=$SECONDS
  # In the background, so that a signal ends the script at once instead of after the run.
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900 "$@" >"$log" 2>&1 &
  ctest_pid=$!
  wait "$ctest_pid"
  status=$?
  ctest_pid=""
  took=$((SECONDS - started))
  summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1)
  printf 'run %d/%d: %s (%dm%02ds, load %s)\n' "$run" "$runs" "${summary:-no summary: see $log}" \
    $((took / 60)) $((took % 60)) "$(cut -d' ' -f1-3 /proc/loadavg)"
  if [[ $status -eq 0 ]]; then
    green=$((green + 1))
    continue
  fi
  # ctest lists the failed tests after its summary; each case's own failure is in the log.
  sed -n '/^The following tests FAILED:/,$p' "$log" | tail -n +2 |
    grep -v '^Errors while running CTest' | sed 's/^[[:space:]]*/    /'
  grep -E '^(FAIL|ERROR): |^[A-Za-z.]*(Error|Timeout|Exception): |^run-in-session: ' "$log" |
    sort | uniq -c | sed 's/^ */      /'
  if [[ -d "$artifacts" ]] && [[ -n "$(ls -A "$artifacts" 2>/dev/null)" ]]; then
    cp -r "$artifacts" "$stress_dir/run-$run-artifacts"
    echo "    artifacts: $stress_dir/run-$run-artifacts"
  fi
done
echo "stress: $green of $runs run(s) green; logs in $stress_dir"
[[ $green -eq $runs ]]
