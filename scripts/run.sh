#!/usr/bin/env bash
# Builds the suite and starts one of its programs (the disk-label maker when none is named).
# Usage: scripts/run.sh [PROGRAM]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
install_missing_packages
configure_and_build "$root/build" >/dev/null
program=${1:-VELDRA5}
exec "$root/build/bin/$program"
