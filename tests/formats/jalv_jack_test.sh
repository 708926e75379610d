#!/usr/bin/env bash
# The LV2 plug-in in a real external host: jalv on a private JACK server with the dummy backend (no
# sound card), fed and recorded by mirvane_jack_probe. Two runs: the defaults, then a saved state with
# "Low Latency" on that jalv loads (-l), which must change the latency jalv announces to JACK.
# Starts and stops everything itself.
# Usage: jalv_jack_test.sh LV2_BUNDLE_DIR PROBE REFERENCE
# Exit 0 on success, 77 (skipped) only when the JACK server cannot start, 1 on any other failure.
set -u

bundle=$1
probe=$2
reference=$3
uri="https://mirvane.example.org/plugins/mirvane"
skip=77

for tool in jackd jalv jack_lsp; do
    command -v "$tool" >/dev/null || { echo "FAILED: $tool is not installed"; exit 1; }
done

work=$(mktemp -d)
jackd_pid=""
jalv_pid=""
feeder_pid=""
stop_jalv() {
    # Only the processes started here, by their ids.
    [ -n "$jalv_pid" ] && kill "$jalv_pid" 2>/dev/null && wait "$jalv_pid" 2>/dev/null
    [ -n "$feeder_pid" ] && kill "$feeder_pid" 2>/dev/null && wait "$feeder_pid" 2>/dev/null
    jalv_pid=""
    feeder_pid=""
}
cleanup() {
    stop_jalv
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null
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

# run_case NAME EXPECTED_LATENCY [JALV_OPTIONS...]
# jalv finds the bundle in the build tree (and the LV2 core bundles) through LV2_PATH; HOME is empty
# so an installed copy in ~/.lv2 cannot stand in for it. Its stdin is its command prompt: a pipe that
# stays open keeps it running.
run_case() {
    local name=$1 latency=$2
    shift 2
    echo "== $name"
    mkdir -p "$work/home"
    rm -f "$work/stdin"
    mkfifo "$work/stdin"
    sleep 600 >"$work/stdin" &
    feeder_pid=$!
    HOME="$work/home" LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2:/usr/local/lib/lv2" \
        jalv -n mirvane -x "$@" "$uri" <"$work/stdin" >"$work/jalv.log" 2>&1 &
    jalv_pid=$!

    for _ in $(seq 100); do
        jack_lsp 2>/dev/null | grep -q '^mirvane:audio_out_2$' && break
        kill -0 "$jalv_pid" 2>/dev/null || break
        sleep 0.1
    done
    if ! jack_lsp 2>/dev/null | grep -q '^mirvane:audio_out_2$'; then
        echo "FAILED: jalv did not bring the plug-in up:"
        cat "$work/jalv.log"
        return 1
    fi
    echo "jalv ports: $(jack_lsp 2>/dev/null | grep '^mirvane:' | tr '\n' ' ')"

    "$probe" mirvane "$latency"
    local status=$?
    if ! kill -0 "$jalv_pid" 2>/dev/null; then
        echo "FAILED: jalv exited during the run:"
        cat "$work/jalv.log"
        status=1
    fi
    stop_jalv
    grep -i -E 'error|warn|fail' "$work/jalv.log" | sed 's/^/jalv: /'
    return $status
}

failed=0
run_case "defaults" 822 || failed=1

# A state saved by the plug-in itself (as the in-process processor writes it) with Low Latency on,
# in the form jalv -l reads: a preset whose state holds the plug-in's state string.
state=$("$reference" "$work/report.txt" - - 44100 512 "Low Latency=1" >/dev/null 2>&1 &&
        awk -F'\t' '$1 == "state" { print $2 }' "$work/report.txt")
if [ -z "$state" ]; then
    echo "FAILED: the reference program wrote no state"
    exit 1
fi
mkdir -p "$work/lowlat"
cat >"$work/lowlat/manifest.ttl" <<EOF
@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
<state.ttl> a pset:Preset ; lv2:appliesTo <$uri> ; rdfs:seeAlso <state.ttl> .
EOF
cat >"$work/lowlat/state.ttl" <<EOF
@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .
@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
<> a pset:Preset ; lv2:appliesTo <$uri> ;
    state:state [ <$uri:StateString> "$state" ] .
EOF
run_case "saved state with Low Latency on (jalv -l)" 403 -l "$work/lowlat" || failed=1

exit $failed
