#!/usr/bin/env bash
# Validates the desktop entry and the AppStream metainfo, and checks that both carry the
# version numbers of version.h. Exits non-zero on the first failure.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
desktop="$here/tamlo-web-browser.desktop"
metainfo="$here/io.github.tamlo.TamloWebBrowser.metainfo.xml"

for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "validate.sh: $tool is not installed" >&2; exit 2; }
done

desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"

# The value of one constant of version.h, e.g. kFileVersion.
version_constant() {
  sed -n "s/.*$1 = \"\\([^\"]*\\)\".*/\\1/p" "$here/version.h"
}

expect() {  # expect FILE TEXT
  grep -qF -- "$2" "$1" || { echo "validate.sh: $(basename "$1") lacks: $2" >&2; exit 1; }
}

product=$(version_constant kProductName)
file_version=$(version_constant kFileVersion)
product_version=$(version_constant kProductVersion)
[ -n "$product" ] && [ -n "$file_version" ] && [ -n "$product_version" ] ||
  { echo "validate.sh: cannot read the versions from version.h" >&2; exit 1; }

expect "$desktop" "Name=$product"
expect "$desktop" "X-Tamlo-FileVersion=$file_version"
expect "$desktop" "X-Tamlo-ProductVersion=$product_version"
expect "$metainfo" "<name>$product</name>"
expect "$metainfo" "<release version=\"$product_version\""
expect "$metainfo" "<value key=\"TamloWebBrowser::FileVersion\">$file_version</value>"
echo "validate.sh: desktop entry and metainfo are valid"
