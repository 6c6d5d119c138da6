#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit, integration and end-to-end
# (the latter two inside private virtual desktops that the tests start and end themselves),
# then the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, and a few
# end-to-end files on the sanitized program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
cmake --preset ci
cmake --build --preset ci -j "$jobs"
ctest --test-dir build/ci --output-on-failure -j "$jobs" --timeout 900

cmake --preset ci-sanitize
cmake --build --preset ci-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build/ci-sanitize --output-on-failure -j "$jobs" -L unit
# A few end-to-end files on the sanitized program, so a fault at exit cannot come back unseen:
# start and close, windows a page opens, script dialogs, downloads. All of them:
# tests/sanitized-e2e.sh.
tests/sanitized-e2e.sh 'e2e\.test_(startup|new_windows|script_dialogs|downloads)$'
