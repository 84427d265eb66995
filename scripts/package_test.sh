#!/usr/bin/env bash
# The Debian package, tried as a user gets it: builds it with CPack from a built BUILD_DIR, checks
# it with lintian, installs it with dpkg, runs programs and talven-preview from the installed
# paths with the repository and the build folder hidden, reads every manual page with man,
# removes the package again (dpkg -r, then --purge) and checks that nothing of it is left on the
# machine.
# Also checks that `cmake --install` with DESTDIR installs the same files as the package.
# Installs into the system, so it needs root (CI runs it as root).
# Usage: scripts/package_test.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# The checks of the installed package; run by the script itself in a mount namespace of its own
# in which the repository and the build folder are covered by empty file systems.
installed_checks() {
  local run=$1
  shift
  for hidden in "$@"; do
    mount -t tmpfs -o size=1m,mode=0755 talven-hidden "$hidden"
    [[ -z "$(ls -A "$hidden")" ]] || fail "$hidden is not hidden"
  done
  cd "$run"
  # Only what a user's shell gives: no variable of the build or of CI reaches the programs.
  local env=(env -i PATH=/usr/bin:/bin HOME="$run" LANG=C.UTF-8)
  local version
  version=$(dpkg-query -W -f='${Version}' talven)

  local program
  for program in VELDRA5 VELDRA1 KOVIN2 TARRIN SETUP MIRELA MIRELO VELDRA3 BOXFRAME FONTPICK \
    talven-preview talven-dir talven-printers; do
    [[ $("${env[@]}" sh -c "command -v $program") == "/usr/bin/$program" ]] ||
      fail "$program is not installed in /usr/bin"
    [[ $("${env[@]}" "$program" --version | head -n 1) == "$program (TALVEN VOLUME 1) $version" ]] ||
      fail "$program --version does not show $version"
  done

  # A dialogue from a pipe: the frame with font 5 is 367 bytes ending in a form feed.
  printf '5\n' | "${env[@]}" TALVEN_PRINTER="$run/frame.prn" VELDRA3 >transcript.txt ||
    fail "VELDRA3 failed"
  [[ $(stat -c %s frame.prn) -eq 367 && $(tail -c 1 frame.prn | od -An -tx1) == " 0c" ]] ||
    fail "VELDRA3 sent $(stat -c %s frame.prn) bytes, not the 367 of the frame"
  grep -q "WHAT FONT NUMBER ? 5" transcript.txt || fail "VELDRA3's transcript lacks its question"
  "${env[@]}" TALVEN_PRINTER="$run/frame.prn" BOXFRAME </dev/null || fail "BOXFRAME failed"
  [[ $(stat -c %s frame.prn) -eq $((367 + 373)) ]] || fail "BOXFRAME did not append its 373 bytes"

  # A new user's first label and first envelope, with no font map of their own: the example map
  # in /etc/xdg/talven draws their fonts (5 the title, 0 the report, 10 the return address).
  printf '5\r0\r1\r3\r\rABC\r1\r\rq\r' |
    "${env[@]}" TALVEN_PRINTER=pdf:label.pdf VELDRA5 >/dev/null 2>label.txt || fail "VELDRA5 failed"
  [[ ! -s label.txt ]] || fail "VELDRA5 to pdf: says $(cat label.txt)"
  printf '0\r2\r10\rA\rBOX 7\rTOWN\r\r\r\r\r12\r\rB\r\r\r\r\r\rN\r' |
    "${env[@]}" TALVEN_PRINTER=pdf:envelope.pdf KOVIN2 >/dev/null 2>envelope.txt ||
    fail "KOVIN2 failed"
  # The return address starts above the DeskJet's printable area, which the run says; every font
  # it uses is in the map.
  ! grep -q "font ID" envelope.txt || fail "KOVIN2 to pdf: says $(cat envelope.txt)"
  pdffonts label.pdf | grep -q "DejaVuSerif-Bold" || fail "the label's title is not in font 5's face"
  pdffonts envelope.pdf | grep -q "DejaVuSans-Bold" ||
    fail "the envelope's return address is not in font 10's face"

  # TARRIN's list command with the example list: command 1 resets the printer.
  cp /usr/share/talven/MERLOX .
  printf '1\r39\r\r' | "${env[@]}" TALVEN_PRINTER="$run/commands.prn" TARRIN >/dev/null ||
    fail "TARRIN failed"
  [[ $(od -An -c commands.prn | tr -s ' ') == " 033 E 033 ( s 3 B" ]] ||
    fail "TARRIN sent $(od -An -c commands.prn) for commands 1 and 39 of MERLOX"

  "${env[@]}" talven-preview frame.prn -o frame.png 2>preview.txt || fail "talven-preview failed"
  [[ $(head -c 8 frame-1.png | od -An -tx1) == " 89 50 4e 47 0d 0a 1a 0a" &&
    $(head -c 8 frame-2.png | od -An -tx1) == " 89 50 4e 47 0d 0a 1a 0a" ]] ||
    fail "talven-preview did not draw the two pages: $(cat preview.txt)"

  # Every page is found by its name and renders without a warning.
  local page name section warnings
  while read -r page; do
    name=$(basename "$page")
    section=${name%.gz}
    section=${section##*.}
    name=${name%."$section".gz}
    # A page that is a link to another (VELDRA1's) is found as the page it links to.
    [[ $(readlink -f "$(man -w "$section" "$name")") == $(readlink -f "$page") ]] ||
      fail "man does not find $name($section)"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 "$section" "$name" 2>&1 >/dev/null)
    [[ -z "$warnings" ]] || fail "man $section $name: $warnings"
  done < <(dpkg -L talven | grep -E '^/usr/share/man/man[1-9]/')
  echo "installed package: 12 programs run from /usr/bin with $* hidden;" \
    "$(dpkg -L talven | grep -cE '^/usr/share/man/man[1-9]/') manual pages read"
}

fail() {
  echo "package test: $*" >&2
  exit 1
}

# dpkg ARGS..., waiting up to a minute while another dpkg or apt holds dpkg's lock (dpkg itself
# gives up at once).
dpkg_waiting() {
  local out
  for _ in $(seq 60); do
    out=$(dpkg "$@" 2>&1) && return 0
    grep -qi "lock" <<<"$out" || break
    sleep 1
  done
  echo "$out" >&2
  return 1
}

if [[ ${1:-} == --installed-checks ]]; then
  shift
  installed_checks "$@"
  exit 0
fi

dir=$(cd "${1:-$root/build}" && pwd)
[[ $(id -u) -eq 0 ]] || fail "it installs a package into the system: run it as root"
if dpkg-query -W -f='${Status}' talven 2>/dev/null | grep -q "ok installed"; then
  # A CI machine may keep what an interrupted run left; elsewhere the user's own installation
  # is not touched.
  [[ "${CI:-}" == true ]] || fail "talven is installed on this machine: remove it first (dpkg -r talven)"
  dpkg_waiting --purge talven
fi
install_missing_packages

work=$(mktemp -d)
installed_by_us=false
cleanup() {
  if $installed_by_us; then dpkg_waiting --purge talven || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

cmake --build "$dir" -j "$(nproc)" >/dev/null
cpack --config "$dir/CPackConfig.cmake" -B "$work/package" >"$work/cpack.txt" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.txt")"
deb=$(echo "$work"/package/talven_*.deb)
[[ -f "$deb" ]] || fail "cpack made no package"
dpkg-deb -f "$deb" Package Version Section Depends Recommends Suggests

# The files of the package, and those that `cmake --install` puts under a DESTDIR: the same.
# The configuration file is in /etc whatever the prefix; the rest is under the prefix.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||; s|^\./etc/|/etc/|' |
  sort >"$work/package.txt"
DESTDIR="$work/destdir" cmake --install "$dir" --prefix /usr/local >/dev/null
( (cd "$work/destdir/usr/local" && find . ! -type d | sed 's|^\./||') &&
  (cd "$work/destdir" && find etc ! -type d | sed 's|^|/|')) | sort >"$work/destdir.txt"
dpkg-deb -e "$deb" "$work/control"
[[ $(cat "$work/control/conffiles") == /etc/xdg/talven/fonts.map ]] ||
  fail "the package's conffiles are not the font map: $(cat "$work/control/conffiles")"
diff -u "$work/package.txt" "$work/destdir.txt" || fail "cmake --install and the package differ"

# Errors fail the test; warnings and notes are shown.
lintian_status=0
lintian --fail-on error --display-info --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 ||
  lintian_status=$?
grep -v '^running with root' "$work/lintian.txt" || true
[[ $lintian_status -eq 0 ]] || fail "lintian reports errors"
echo "lintian: no errors"

# What the package may leave: none of its files, and none of its folders that were not there
# before it came.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\.||; s|/$||' | grep . >"$work/paths.txt"
while read -r path; do
  [[ -e "$path" || -L "$path" ]] || echo "$path"
done <"$work/paths.txt" >"$work/new_paths.txt"
installed_by_us=true
dpkg_waiting -i "$deb"

mkdir "$work/run"
hidden=("$root")
[[ "$dir" == "$root"/* ]] || hidden+=("$dir")
unshare --mount --propagation private "$here/package_test.sh" --installed-checks "$work/run" \
  "${hidden[@]}"

# Removed as a user removes it: the font map in /etc stays, as configuration does, until the
# package is purged.
dpkg_waiting -r talven
[[ -f /etc/xdg/talven/fonts.map ]] || fail "dpkg -r removed the configuration file"
dpkg_waiting --purge talven
installed_by_us=false
dpkg-query -W -f='${Status}' talven 2>/dev/null | grep -q "ok installed" &&
  fail "talven is still installed"
while read -r path; do
  [[ -e "$path" || -L "$path" ]] && echo "$path"
done <"$work/new_paths.txt" >"$work/left.txt"
[[ -s "$work/left.txt" ]] && fail "left behind: $(tr '\n' ' ' <"$work/left.txt")"
ls /var/lib/dpkg/info/talven.* >/dev/null 2>&1 && fail "dpkg still keeps talven's records"
echo "package test: installed, used and removed without a trace"
