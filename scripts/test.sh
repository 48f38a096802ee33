#!/usr/bin/env bash
# Installs what the tests need, builds pcbprint twice (optimised, and with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs every test of both builds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$top/scripts/install-deps.sh" test
export QT_QPA_PLATFORM=offscreen

run_ctest() {
  local dir=$1
  if [ -x "$top/scripts/with-print-spooler.sh" ] || [ -f "$top/scripts/with-print-spooler.sh" ]; then
    bash "$top/scripts/with-print-spooler.sh" ctest --test-dir "$dir" --output-on-failure -j"$jobs"
  else
    ctest --test-dir "$dir" --output-on-failure -j"$jobs"
  fi
}

echo "== optimised build"
cmake -S "$top" -B "$top/build-test" -DCMAKE_BUILD_TYPE=Release -DPCBPRINT_WITH_QT=ON -DBUILD_TESTING=ON \
      -DPCBPRINT_BUILD_BENCH=ON >/dev/null
cmake --build "$top/build-test" -j"$jobs"
run_ctest "$top/build-test"

echo "== sanitizer build"
cmake -S "$top" -B "$top/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPCBPRINT_SANITIZE=ON -DPCBPRINT_WITH_QT=ON -DBUILD_TESTING=ON \
      -DPCBPRINT_BUILD_BENCH=OFF >/dev/null
cmake --build "$top/build-asan" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$top/scripts/lsan-suppressions.txt" run_ctest "$top/build-asan"
