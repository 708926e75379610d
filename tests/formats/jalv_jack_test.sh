#!/usr/bin/env bash
# The LV2 plug-in in a real external host: jalv on a private JACK server with the dummy backend (no
# sound card), fed and recorded by mirvane_jack_probe. Starts and stops everything itself.
# Usage: jalv_jack_test.sh LV2_BUNDLE_DIR PROBE
# Exit 0 on success, 77 (skipped) only when the JACK server cannot start, 1 on any other failure.
set -u

bundle=$1
probe=$2
uri="https://mirvane.example.org/plugins/mirvane"
skip=77

for tool in jackd jalv jack_lsp; do
    command -v "$tool" >/dev/null || { echo "FAILED: $tool is not installed"; exit 1; }
done

work=$(mktemp -d)
jackd_pid=""
jalv_pid=""
feeder_pid=""
cleanup() {
    # Only the processes started here, by their ids.
    [ -n "$jalv_pid" ] && kill "$jalv_pid" 2>/dev/null
    [ -n "$feeder_pid" ] && kill "$feeder_pid" 2>/dev/null
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A server of our own, so the test neither needs nor disturbs one that is already running.
export JACK_DEFAULT_SERVER="mirvane-test-$$"
export JACK_NO_AUDIO_RESERVATION=1
export JACK_NO_START_SERVER=1
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 44100 -p 256 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
for _ in $(seq 50); do
    jack_lsp >/dev/null 2>&1 && break
    kill -0 "$jackd_pid" 2>/dev/null || break
    sleep 0.2
done
if ! jack_lsp >/dev/null 2>&1; then
    echo "SKIPPED: the JACK server (dummy backend) could not start here:"
    cat "$work/jackd.log"
    exit $skip
fi

# jalv finds the bundle in the build tree (and the LV2 specifications it needs) through LV2_PATH;
# HOME is empty so an installed copy in ~/.lv2 cannot stand in for it. Its stdin is its command
# prompt: a pipe that stays open keeps it running.
mkdir -p "$work/home"
mkfifo "$work/stdin"
sleep 600 >"$work/stdin" &
feeder_pid=$!
HOME="$work/home" LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2:/usr/local/lib/lv2" \
    jalv -n mirvane -x "$uri" <"$work/stdin" >"$work/jalv.log" 2>&1 &
jalv_pid=$!

for _ in $(seq 100); do
    jack_lsp 2>/dev/null | grep -q '^mirvane:audio_out_2$' && break
    kill -0 "$jalv_pid" 2>/dev/null || break
    sleep 0.1
done
if ! jack_lsp 2>/dev/null | grep -q '^mirvane:audio_out_2$'; then
    echo "FAILED: jalv did not bring the plug-in up:"
    cat "$work/jalv.log"
    exit 1
fi
echo "jalv ports:"
jack_lsp 2>/dev/null | grep '^mirvane:' | sed 's/^/  /'

"$probe" mirvane 822
status=$?

kill -0 "$jalv_pid" 2>/dev/null || { echo "FAILED: jalv exited during the run:"; cat "$work/jalv.log"; exit 1; }
echo "jalv said:"
sed 's/^/  /' "$work/jalv.log" | tr -d '\r' | grep -v '^  > *$' | head -20
[ $status -eq 0 ] || exit 1
exit 0
