#!/usr/bin/env bash
# Builds every program and test binary with link-time optimisation, where the linker sees all
# definitions at once: two different types or functions of one name in one binary (a One
# Definition Rule violation) fail the build.
# Usage: scripts/odr_check.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
install_missing_packages
dir=${1:-$root/build-odr}
flags="-flto=auto -Werror=odr -Werror=lto-type-mismatch"
# GCC 12 reports false string-overflow warnings at link time with LTO; they are not the point here.
link_flags="$flags -Wno-stringop-overflow"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTALVEN_WERROR=ON \
  "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=$link_flags" >/dev/null
if ! cmake --build "$dir" -j "$(nproc)" >"$dir/build.log" 2>&1; then
  grep -E "error|One Definition Rule" "$dir/build.log" >&2 || tail -40 "$dir/build.log" >&2
  exit 1
fi
echo "One Definition Rule: no violation in any binary"
