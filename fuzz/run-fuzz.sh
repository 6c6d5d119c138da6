#!/bin/sh
# Builds a fuzz target with clang and runs it for DURATION seconds (default 60).
#   fuzz/run-fuzz.sh [rtf|layout] [DURATION] [extra libFuzzer flags...]
# rtf (the default): the favourites reader, its corpus seeded from tests/fixtures/rtf.
# layout: the layout description parser, its corpus seeded from the program's own layouts.
# Findings land in fuzz/findings/ (crash-*, timeout-*, oom-*; layout-* for the parser).
set -eu
target=rtf
case ${1:-} in rtf|layout) target=$1; shift ;; esac
duration=${1:-60}
[ $# -gt 0 ] && shift
case $duration in
  ''|*[!0-9]*) echo "usage: $0 [rtf|layout] [DURATION-SECONDS] [libFuzzer flags...]" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${TAMLO_FUZZ_BUILD_DIR:-$repo/build-fuzz}
findings=$here/findings

if [ "$target" = layout ]; then
  binary=layout_parser_fuzzer prefix=layout- corpus=$build/layout-corpus
  seeds="$repo/browser/*.layout $repo/favourites/*.layout"
else
  binary=rtf_reader_fuzzer prefix= corpus=$build/rtf-corpus
  seeds="$repo/tests/fixtures/rtf/pass/*.rtf $repo/tests/fixtures/rtf/fail/*.rtf
         $repo/tests/fixtures/rtf/libreoffice/*.rtf"
fi

CC=clang CXX=clang++ cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAMLO_BUILD_FUZZ=ON -DBUILD_TESTING=OFF -DTAMLO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "$binary"

mkdir -p "$corpus" "$findings"
for file in $seeds; do
  [ -e "$file" ] && cp "$file" "$corpus/"
done

exec "$build/fuzz/$binary" "$corpus" -max_total_time="$duration" -max_len=65536 \
  -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/$prefix" -print_final_stats=1 "$@"
