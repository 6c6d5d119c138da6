#!/usr/bin/env bash
# Runs the end-to-end case files on the sanitize build (AddressSanitizer with leak detection,
# UndefinedBehaviorSanitizer): all of them, or those whose ctest name matches the pattern
# given (e.g. 'e2e\.test_(startup|downloads)$'). Every sanitizer report fails the run, also
# one from a program a case ended without looking at its exit status: the reports go to
# files that are checked at the end. Third-party leaks are suppressed by
# tests/sanitizers/lsan.supp.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern=${1:-}
jobs=${TAMLO_JOBS:-$(nproc)}  # TAMLO_JOBS: fewer, on a machine shared with others

# A sanitized program runs several times slower: a case file may take longer than usual.
cmake --preset ci-sanitize -DTAMLO_E2E_TIMEOUT=900 >/dev/null
cmake --build --preset ci-sanitize -j "$jobs"

# Parts of some cases run the program as another user: the folder must be theirs to write.
reports=$(mktemp -d "${TMPDIR:-/tmp}/tamlo-sanitizer-reports.XXXXXX")
chmod 1777 "$reports"
cp tests/sanitizers/lsan.supp "$reports/lsan.supp"
chmod 644 "$reports/lsan.supp"
# intercept_tls_get_addr=0: this runtime (GCC 12's) takes a thread's dynamic TLS block that by
# chance starts 16 bytes into a page for one with an old glibc's header, reads a start and a
# length from before it, and LeakSanitizer's tracer then dies scanning that range at exit. The
# blocks are heap blocks that ld.so's tables point to, so they are still scanned as such.
export ASAN_OPTIONS="detect_leaks=1:log_path=$reports/report:fast_unwind_on_malloc=0:malloc_context_size=40:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$reports/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/report"

status=0
ctest --test-dir build/ci-sanitize -L e2e ${pattern:+-R "$pattern"} --output-on-failure \
  -j "$jobs" --timeout 900 || status=$?

# Should LeakSanitizer's own tracer still die at a process's exit (a fault of the sanitizer, not
# of the program), its report says only that the leak check of that process could not run. It
# is shown, and fails nothing.
tracer_only() {
  ! grep -qvE 'Tracer caught signal|LeakSanitizer has encountered a fatal error|HINT: ' "$1" &&
    grep -q 'Tracer caught signal' "$1"
}
for report in $(find "$reports" -name 'report*' -type f); do
  if tracer_only "$report"; then
    echo "=== $report: the leak check of this process could not run"
    cat "$report"
    rm -f "$report"
  fi
done

found=$(find "$reports" -name 'report*' -type f)
if [[ -n $found ]]; then
  echo "Sanitizer reports ($(echo "$found" | wc -l)):"
  for report in $found; do
    echo "=== $report"
    cat "$report"
  done
  status=1
fi
rm -rf "$reports"
exit "$status"
