#!/usr/bin/env bash
# Measures the CPU the standalone app uses while idle: started under a virtual display with a
# throw-away home (so no audio device is opened), left to settle, then its user + system time over
# a window of seconds read from /proc. Prints the share of one core. A measurement, not a test.
#
#   tests/app/idle_cpu.sh <app> [seconds=20]
set -euo pipefail
app=$(realpath "$1") # the link below lives in another directory
seconds="${2:-20}"
work=$(mktemp -d)
pid=""
# Quit the app and wait for it (it writes its settings on the way out) before removing its home.
finish() {
    if [ -n "$pid" ]; then
        kill -INT "$pid" 2>/dev/null || true
        for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    rm -rf "$work"
}
trap finish EXIT
ln -s "$app" "$work/MirvaneIdle"
HOME="$work" XDG_CONFIG_HOME="$work/.config" xvfb-run -a -s "-screen 0 1280x900x24" "$work/MirvaneIdle" \
    >"$work/app.log" 2>&1 &
for _ in $(seq 1 100); do
    pid=$(pgrep -n -f "^$work/MirvaneIdle\$" || true)
    [ -n "$pid" ] && break
    sleep 0.1
done
[ -n "$pid" ] || { echo "the app did not start"; exit 1; }
sleep 5
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
    'BEGIN { printf "idle CPU: %.2f %% of one core over %d s\n", 100.0 * t / hz / s, s }'
