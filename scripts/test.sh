#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds Mirvane with its tests and runs the whole suite.
# Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${MIRVANE_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600

# Then the same tests under AddressSanitizer + UndefinedBehaviorSanitizer and, where threads meet,
# ThreadSanitizer, and the fuzzers over their corpora (MIRVANE_SKIP_SANITIZERS=1 skips this locally).
"$root/scripts/sanitize.sh"
