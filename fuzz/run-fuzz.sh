#!/bin/sh
# Builds the RTF reader's fuzz target with clang and runs it for DURATION seconds (default 60),
# its corpus seeded from tests/fixtures/rtf. Findings land in fuzz/findings/ (crash-*, ...).
#   fuzz/run-fuzz.sh [DURATION] [extra libFuzzer flags...]
set -eu
duration=${1:-60}
[ $# -gt 0 ] && shift
case $duration in
  ''|*[!0-9]*) echo "usage: $0 [DURATION-SECONDS] [libFuzzer flags...]" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${TAMLO_FUZZ_BUILD_DIR:-$repo/build-fuzz}
corpus=$build/rtf-corpus
findings=$here/findings

CC=clang CXX=clang++ cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAMLO_BUILD_FUZZ=ON -DTAMLO_BUILD_TESTS=OFF -DTAMLO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target rtf_reader_fuzzer

mkdir -p "$corpus" "$findings"
for file in "$repo"/tests/fixtures/rtf/pass/*.rtf "$repo"/tests/fixtures/rtf/fail/*.rtf; do
  [ -e "$file" ] && cp "$file" "$corpus/"
done

exec "$build/fuzz/rtf_reader_fuzzer" "$corpus" -max_total_time="$duration" -max_len=65536 \
  -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" -print_final_stats=1 "$@"
