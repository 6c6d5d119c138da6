#!/usr/bin/env bash
# Installs every system package that building, running and testing the browser needs.
# Debian 12 packages only; uses sudo when not run as root.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libgspell-1-dev
  libgtest-dev libgmock-dev libbenchmark-dev libxtst-dev
  clang libclang-rt-14-dev clang-format
  # run
  fonts-dejavu-core librsvg2-common hunspell-en-us
  # tests: virtual display, window manager, session bus, accessibility, input
  xvfb openbox xdotool x11-utils dbus dbus-x11 at-spi2-core libgtk-3-bin
  python3 python3-pyatspi python3-gi gir1.2-atspi-2.0 imagemagick x11-xserver-utils
  desktop-file-utils appstream xdg-utils unrtf procps iproute2 util-linux
  locales-all
  # the C library's symbols: the sanitized run's reports name the loader's frames, by which
  # its leak suppressions know what libraries allocate in their constructors
  libc6-dbg
  # certificates nobody vouches for, made by the error-page and certificate cases
  python3-cryptography
)

# the round trip through LibreOffice Writer, which TAMLO_REQUIRE_LIBREOFFICE=1 (CI) asks for
if [ "${TAMLO_REQUIRE_LIBREOFFICE:-}" = 1 ]; then packages+=(libreoffice-writer-nogui); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
