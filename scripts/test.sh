#!/usr/bin/env bash
# Builds the suite with warnings as errors and runs every test.
# Usage: scripts/test.sh [BUILD_DIR [cmake options...]]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
install_missing_packages
dir=${1:-$root/build}
[[ $# -gt 0 ]] && shift
export LANG=C.UTF-8
configure_and_build "$dir" -DTALVEN_WERROR=ON "$@"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
