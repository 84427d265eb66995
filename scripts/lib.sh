# Shared by the scripts: installs the Debian packages of packages.txt that are missing.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)

install_missing_packages() {
  local missing=()
  local pkg
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done < "$here/packages.txt"
  [[ ${#missing[@]} -eq 0 ]] && return 0
  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    # The tests start the daemons they need (cupsd, avahi-daemon) privately, by themselves: the
    # packages must not start machine-wide copies that would announce themselves on the network.
    local policy=/usr/sbin/policy-rc.d
    local own_policy=0
    if [[ ! -e $policy ]]; then
      printf '#!/bin/sh\nexit 101\n' >"$policy" && chmod 755 "$policy" && own_policy=1
    fi
    local status=0
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2 ||
      status=$?
    [[ $own_policy -eq 1 ]] && rm -f "$policy"
    return $status
  else
    echo "Please install these Debian packages first (as root):" >&2
    echo "  apt-get install ${missing[*]}" >&2
    exit 1
  fi
}

# configure_and_build BUILD_DIR [cmake options...]: builds everything.
configure_and_build() {
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

# The names of the suite's programs and tools, as cmake/Install.cmake lists them.
suite_programs() {
  awk '/^set\(TALVEN_INSTALLED_(PROGRAMS|TOOLS)/ { inside = 1; sub(/^set\([A-Z_]*/, "") }
       inside { done = sub(/\).*/, ""); for (i = 1; i <= NF; i++) print $i; if (done) inside = 0 }' \
    "$root/cmake/Install.cmake"
}

# build_target BUILD_DIR TARGET: builds one program and what it needs, showing how far the build
# is on one line of standard error (and whatever the compiler says, in full).
build_target() {
  echo "Configuring the build in $1 ..." >&2
  cmake -S "$root" -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$1" -j "$(nproc)" --target "$2" 2>&1 |
    awk -v target="$2" '
      match($0, /^\[ *[0-9]+%\]/) {
        printf "\rBuilding %s: %4s", target, substr($0, RSTART + 1, RLENGTH - 2)
        shown = 1; fflush(); next
      }
      { if (shown) printf "\n"; shown = 0; print; fflush() }
      END { if (shown) printf "\n" }' >&2
}
