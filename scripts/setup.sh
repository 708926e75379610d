#!/usr/bin/env bash
# Installs the Debian packages Mirvane needs (only those missing), then configures and builds it (Release).
# Usage: scripts/setup.sh [extra cmake --build arguments]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="${MIRVANE_BUILD_DIR:-$root/build}"

mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$root/scripts/debian-packages.txt")
missing=()
for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# The tests read and write numbers under comma-decimal locales, as a host in Germany or Turkey runs.
# They are listed in /etc/locale.gen, so that locale-gen (run again by every upgrade of the package)
# keeps them.
wanted_locales=()
for loc in de_DE tr_TR; do
    locale -a 2>/dev/null | grep -qix "$loc.utf-\?8" || wanted_locales+=("$loc")
done
if [ ${#wanted_locales[@]} -gt 0 ]; then
    echo "Generating the locales: ${wanted_locales[*]/%/.UTF-8}"
    for loc in "${wanted_locales[@]}"; do
        grep -qx "$loc.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null ||
            echo "$loc.UTF-8 UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
    done
    $sudo locale-gen
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$jobs" "$@"
