#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one for a while.
# Usage: fuzz/run-fuzz.sh conversion|settings|png|tiff|pnm|bmp|gerber|excellon|pdf|svg SECONDS [JOBS]
# New crashing inputs land in fuzz/findings/; keep each as a regression input in
# fuzz/regressions/TARGET/ once it is fixed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
target=$1; seconds=${2:-60}; jobs=${3:-1}
build="$top/build-fuzz-$target"
bash "$top/scripts/install-deps.sh" fuzz
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPCBPRINT_BUILD_FUZZ=ON -DPCBPRINT_WITH_QT=OFF -DBUILD_TESTING=OFF \
  -DPCBPRINT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "fuzz_$target" -j"$(nproc)" >/dev/null
corpus="$build/corpus-$target"; findings="$top/fuzz/findings"
mkdir -p "$corpus" "$findings"
seeds=("$top/fuzz/regressions/$target")
if { [ "$target" = conversion ] || [ "$target" = bmp ]; } && [ -d "$top/../shared/testdata/bmpsuite" ]; then
  # A leading settings byte before each suite file makes it a seed for the conversion target.
  seeddir="$build/seeds-$target"; mkdir -p "$seeddir"
  for f in "$top"/../shared/testdata/bmpsuite/*/*.bmp; do
    { printf '\x03'; cat "$f"; } >"$seeddir/$(basename "$f")"
  done
  seeds+=("$seeddir")
fi
# The shared board's layers and drill file, where they are, seed the vector targets.
vector="$top/../shared/testdata/artwork/vector"
if [ "$target" = gerber ] && [ -d "$vector" ]; then
  seeddir="$build/seeds-$target"; mkdir -p "$seeddir"
  cp "$vector/interf_u-F_Cu.gbr" "$vector/interf_u-Edge_Cuts.gbr" "$seeddir/"
  seeds+=("$seeddir")
fi
if [ "$target" = excellon ] && [ -d "$vector" ]; then
  seeddir="$build/seeds-$target"; mkdir -p "$seeddir"
  cp "$vector/interf_u.drl" "$seeddir/"
  seeds+=("$seeddir")
fi
mkdir -p "$findings/logs-$target"
cd "$findings/logs-$target"  # libFuzzer writes one log per job here
LSAN_OPTIONS=suppressions="$top/scripts/lsan-suppressions.txt" "$build/fuzz/fuzz_$target" "$corpus" "${seeds[@]}" -max_total_time="$seconds" \
  -max_len=70000 -timeout=20 -rss_limit_mb=4096 -jobs="$jobs" -workers="$jobs" \
  -artifact_prefix="$findings/$target-"
