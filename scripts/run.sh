#!/usr/bin/env bash
# Installs what is missing, builds the browser and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display to open the browser's window on (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "Start it from a desktop session, or inside a private virtual desktop (Xvfb with a window" >&2
  echo "manager) that you can look at with screenshots:" >&2
  echo "  tests/session/run-in-session build/release/app/TamloWebBrowser" >&2
  exit 1
fi
exec build/release/app/TamloWebBrowser
