#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds Mirvane and starts the standalone app.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --target Mirvane_Standalone
exec "${MIRVANE_BUILD_DIR:-$root/build}/src/Mirvane_artefacts/Release/Standalone/Mirvane" "$@"
