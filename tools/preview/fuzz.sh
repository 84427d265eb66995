#!/bin/sh
# Builds the preview's interpreter fuzz target with clang and runs it for N seconds (default 60).
# Usage: tools/preview/fuzz.sh [SECONDS] [BUILD_DIR]
set -eu
seconds="${1:-60}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${2:-$root/build-fuzz-preview}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DTALVEN_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_preview_interpreter

corpus="$build/preview-fuzz-corpus"
mkdir -p "$corpus"
# Seeds: a frame and a few commands of each kind.
printf '\033(3@\033&a90V\r\n\336\337\337\335\r\n\336  \335\r\n\014' >"$corpus/frame"
printf '\033*p 130Y\304\033*p6X\033(12X\033*p80X0\r\n\033\r\n(s10H' >"$corpus/ruler"
printf '\033*r8S\033*r1A\033*b2W\360\017\033*b3Y\033*b1w\377\033*rB\033&p2X\033\r' >"$corpus/raster"
printf '\033&l0L\033&a0V\033(X\033&l6d3E\033(s3B\033&k6H\033&l8C\033&a5L\033&a39M\tA\bB\016C' \
  >"$corpus/settings"

exec "$build/bin/fuzz_preview_interpreter" -max_total_time="$seconds" -max_len=4096 \
  -dict="$here/fuzz/pcl.dict" -print_final_stats=1 "$corpus"
