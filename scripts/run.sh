#!/usr/bin/env bash
# Builds the suite and starts one of its programs (the disk-label maker when none is named).
# Usage: scripts/run.sh [PROGRAM]   (a wrong name lists the programs)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
install_missing_packages
program=${1:-VELDRA5}
if ! suite_programs | grep -qx -- "$program"; then
  echo "run.sh: $program is not a program of the suite; the programs are:" >&2
  echo "  $(suite_programs | tr '\n' ' ')" >&2
  upper=$(tr '[:lower:]' '[:upper:]' <<<"$program")
  suite_programs | grep -qx -- "$upper" && echo "(names are in capitals: $upper)" >&2
  exit 2
fi
build_target "$root/build" "$program"
# The example font map of the build tree comes after the system's folders, as the installed one
# would: a map of the user's own, or TALVEN_FONTS, still wins.
export XDG_CONFIG_DIRS="${XDG_CONFIG_DIRS:-/etc/xdg}:$root/build/xdg"
exec "$root/build/bin/$program"
