#!/usr/bin/env bash
# Starts the standalone app under a virtual display with a throw-away home folder, checks that it
# stays up for a few seconds without any audio device (and, unless another test started one, no JACK
# server), asks it to quit (Ctrl-C, which the app turns
# into an orderly quit) and checks the exit status and the settings file it leaves behind.
set -euo pipefail

app="$1"
# Built with JACK support (JUCE_JACK=1): the app opens libjack at run time and names its functions.
# Whether a JACK server runs or not, it must start and quit the same.
grep -q jack_client_open "$app" || { echo "the app was built without JACK support"; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME="$home" XDG_CONFIG_HOME="$home/.config" xvfb-run -a "$app" >"$home/app.log" 2>&1 &
runner=$!

# Wait for the app process itself (xvfb-run starts it as a child).
pid=""
for _ in $(seq 1 100); do
    pid=$(pgrep -n -f "^$app\$" || true)
    [ -n "$pid" ] && break
    sleep 0.1
done
[ -n "$pid" ] || { echo "the app did not start"; cat "$home/app.log"; exit 1; }

sleep 4
kill -0 "$pid" 2>/dev/null || { echo "the app quit on its own"; cat "$home/app.log"; exit 1; }

kill -INT "$pid"
status=0
wait "$runner" || status=$?
[ "$status" -eq 0 ] || { echo "the app exited with status $status"; cat "$home/app.log"; exit 1; }

settings="$home/.config/Mirvane.settings"
[ -f "$settings" ] || { echo "no settings file at $settings"; ls -laR "$home"; exit 1; }
grep -q '<PROPERTIES>' "$settings" || { echo "settings file is not a properties file"; cat "$settings"; exit 1; }
echo "app ran, quit cleanly and saved $settings"
