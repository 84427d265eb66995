#!/usr/bin/env bash
# Builds the fuzz targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer and runs
# each for a bounded time. Usage: fuzz/run.sh [SECONDS_EACH] [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
shift || true
dir=$root/build-fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -DTALVEN_FUZZ=ON -DTALVEN_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  mapfile -t targets < <(cd "$dir" && cmake --build . --target help | sed -n 's/^\.\.\. \(fuzz_[a-z_]*\).*/\1/p')
fi
cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}"
for target in "${targets[@]}"; do
  corpus=$dir/corpus/$target
  mkdir -p "$corpus"
  echo "== $target for ${seconds}s"
  exe=$(find "$dir/bin" -name "$target" -type f | head -n 1)
  seeds=()
  [[ -d "$root/fuzz/seeds/$target" ]] && seeds=("$root/fuzz/seeds/$target")
  dict=()
  [[ -f "$root/fuzz/$target.dict" ]] && dict=(-dict="$root/fuzz/$target.dict")
  "$exe" -max_total_time="$seconds" -max_len=4096 -print_final_stats=0 "${dict[@]}" "$corpus" "${seeds[@]}" \
    2>&1 | tail -n 3
done
