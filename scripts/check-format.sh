#!/usr/bin/env bash
# Fails when a C or C++ source of the project differs from what .clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(find app browser favourites toolkit richtext resources tests bench fuzz \
  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) | sort)
clang-format --dry-run --Werror "${sources[@]}"
echo "${#sources[@]} sources follow .clang-format"
