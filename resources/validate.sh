#!/usr/bin/env bash
# Validates the configured desktop entry and AppStream metainfo and checks that both carry the
# one application id and the one version. Exits non-zero on the first failure.
# Usage: validate.sh DESKTOP-ENTRY METAINFO APPLICATION-ID VERSION
set -euo pipefail

desktop=$1 metainfo=$2 id=$3 version=$4

for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "validate.sh: $tool is not installed" >&2; exit 2; }
done

desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"

expect() {  # expect FILE TEXT
  grep -qxF -- "$2" "$1" || { echo "validate.sh: $(basename "$1") lacks the line: $2" >&2; exit 1; }
}

[ "$(basename "$desktop")" = "$id.desktop" ] ||
  { echo "validate.sh: the desktop entry is not named $id.desktop" >&2; exit 1; }
expect "$desktop" "StartupWMClass=$id"
expect "$desktop" "Icon=$id"
expect "$desktop" "X-Tamlo-Version=$version"
expect "$desktop" "MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;application/xhtml+xml;"
grep -qE '^Exec=.* %u$' "$desktop" || { echo "validate.sh: Exec takes no %u" >&2; exit 1; }
expect "$metainfo" "  <id>$id</id>"
expect "$metainfo" "  <launchable type=\"desktop-id\">$id.desktop</launchable>"
grep -qF "<release version=\"$version\"" "$metainfo" ||
  { echo "validate.sh: the metainfo's release is not $version" >&2; exit 1; }
echo "validate.sh: desktop entry and metainfo are valid"
