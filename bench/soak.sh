#!/usr/bin/env bash
# Soak run: builds the soak program (Release) and renders MINUTES (default 60) of generated audio in
# normal and low-latency mode; prints its checks, run time and peak memory. Exit 1 on any failure.
#   bench/soak.sh          # an hour each mode
#   bench/soak.sh 5        # a quick look
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${MIRVANE_BUILD_DIR:-$root/build}"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target mirvane_soak
/usr/bin/time -f "wall %e s, peak RSS %M kB" "$build/bench/mirvane_soak" "${1:-60}"
