#!/usr/bin/env bash
# Builds the suite and starts one of its programs (the disk-label maker when none is named).
# Usage: scripts/run.sh [PROGRAM]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
install_missing_packages
program=${1:-VELDRA5}
build_target "$root/build" "$program"
exec "$root/build/bin/$program"
