#!/usr/bin/env bash
# Builds pcbprint if needed (installing missing packages) and runs it with the given arguments:
# no arguments open the window, `convert ...` and `print ...` work without one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh" build
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DPCBPRINT_WITH_QT=ON -DBUILD_TESTING=OFF \
      -DPCBPRINT_BUILD_BENCH=OFF >/dev/null
# JOBS=4 limits the build to 4 jobs, for a machine shared with others.
cmake --build "$top/build" --target pcbprint -j"${JOBS:-$(nproc)}" >/dev/null
exec "$top/build/src/pcbprint" "$@"
