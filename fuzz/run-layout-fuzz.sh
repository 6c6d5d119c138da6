#!/bin/sh
# Builds the layout parser's fuzz target with clang and runs it for DURATION seconds (default
# 60), its corpus seeded from the program's own layouts. Findings land in fuzz/findings/.
#   fuzz/run-layout-fuzz.sh [DURATION] [extra libFuzzer flags...]
set -eu
duration=${1:-60}
[ $# -gt 0 ] && shift
case $duration in
  ''|*[!0-9]*) echo "usage: $0 [DURATION-SECONDS] [libFuzzer flags...]" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${TAMLO_FUZZ_BUILD_DIR:-$repo/build-fuzz}
corpus=$build/layout-corpus
findings=$here/findings

CC=clang CXX=clang++ cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAMLO_BUILD_FUZZ=ON -DTAMLO_BUILD_TESTS=OFF -DTAMLO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target layout_parser_fuzzer

mkdir -p "$corpus" "$findings"
cp "$repo"/browser/*.layout "$repo"/favourites/*.layout "$corpus/"

exec "$build/fuzz/layout_parser_fuzzer" "$corpus" -max_total_time="$duration" -max_len=65536 \
  -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/layout-" -print_final_stats=1 "$@"
