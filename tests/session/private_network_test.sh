#!/usr/bin/env bash
# A session run by a user without root still gets a network of its own, so end-to-end files
# that all serve the start page's port can run side by side. Run by root, it tries as nobody;
# where the system permits no user namespace at all there is nothing to prove (skipped, 77).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
as_user=()
if [[ $EUID -eq 0 ]]; then
  # nobody needs a temporary folder it may write, whatever TMPDIR root was given.
  scratch=$(mktemp -d /tmp/tamlo-private-network.XXXXXX) || exit 1
  trap 'rm -rf "$scratch"' EXIT
  chmod 1777 "$scratch"
  as_user=(runuser -u nobody -- env TMPDIR="$scratch")
fi
if ! "${as_user[@]}" test -w /tmp; then
  # An X server writes its keyboard map to /tmp, whatever TMPDIR says.
  echo "skipped: /tmp is not writable by a user without root here"
  exit 77
fi
if ! "${as_user[@]}" unshare --user --map-current-user --net true 2>/dev/null; then
  echo "skipped: this system permits no user namespace"
  exit 77
fi
probe='echo "$TAMLO_SESSION_NETWORK $(grep CapEff /proc/self/status | cut -f2)"
python3 -c "import socket; socket.socket().bind((\"127.0.0.1\", 47831))" && echo bound'
out=$(cd "${scratch:-/tmp}" && "${as_user[@]}" env -u TAMLO_SESSION_NETWORK "$here/run-in-session" sh -c "$probe")
expected=$'private 0000000000000000\nbound'
if [[ "$out" != "$expected" ]]; then
  printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$out"
  exit 1
fi
