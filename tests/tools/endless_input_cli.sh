#!/usr/bin/env bash
# Both built tools against inputs that never end or never come: /dev/zero and FIFOs as --state,
# --scl and INPUT, and Ctrl+C or SIGTERM at every stage (waiting to read, reading, rendering). Each
# run must end with its documented status and leave no output, temporary files included.
# Usage: endless_input_cli.sh MIRVANE_RENDER MIRVANE_DETECT
set -uo pipefail

render=$(readlink -f "$1")
detect=$(readlink -f "$2")
dir=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A 16-bit mono WAV at 44100 Hz of the given length, written byte by byte: silence, or noise from a
# third argument /dev/urandom (which keeps the pitch tracker busy).
wav() { # <file> <seconds> [source]
    local bytes=$(($2 * 88200))
    le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
    {
        printf 'RIFF'; le32 $((bytes + 36)); printf 'WAVEfmt '
        printf '\x10\x00\x00\x00\x01\x00\x01\x00'   # PCM, one channel
        printf '\x44\xac\x00\x00\x88\x58\x01\x00'   # 44100 Hz, 88200 bytes/s
        printf '\x02\x00\x10\x00'                   # block align 2, 16 bits
        printf 'data'; le32 "$bytes"
        head -c "$bytes" "${3:-/dev/zero}"
    } >"$1"
}
wav "$dir/in.wav" 1
wav "$dir/long.wav" 600 /dev/urandom # ten minutes of noise: runs long enough to be interrupted

# Runs a command with a time limit; its status, or 124 when the limit was reached.
limited() { timeout -s KILL 20 "$@"; }

# 1. Endless files as --state and --scl: refused as too large, at once (once: 2 GB read, then a crash).
for option in --state --scl; do
    limited "$render" -q "$option" /dev/zero "$dir/in.wav" "$dir/out.wav" 2>"$dir/err"; status=$?
    [ "$status" -eq 2 ] || fail "$option /dev/zero exited with $status: $(cat "$dir/err")"
    grep -Eq "too large|more than" "$dir/err" || fail "$option /dev/zero: $(cat "$dir/err")"
done

# 2. A scale from a pipe is read as a file is (as `--scl <(...)` gives it).
limited "$render" -q --scl <(printf 'Rast\n 2\n 350.0\n 2/1\n') "$dir/in.wav" "$dir/out.wav" 2>"$dir/err"
status=$?
[ "$status" -eq 0 ] || fail "--scl from a pipe exited with $status: $(cat "$dir/err")"
rm -f "$dir/out.wav"

# 3. Signals at every stage end the tool with 130 and no output. Each case starts the tool in the
#    background, waits until it is where the case needs it, sends the signal and checks the outcome.
mkfifo "$dir/waiting.scl" "$dir/waiting.state" "$dir/waiting.wav"
interrupt() { # <signal> <seconds to wait> <what> <command...>
    local signal=$1 delay=$2 what=$3
    shift 3
    "$@" >"$dir/out.txt" 2>"$dir/err" &
    local pid=$!
    pids+=("$pid")
    sleep "$delay"
    kill -s "$signal" "$pid" 2>/dev/null || fail "$what: the tool ended before the signal ($(cat "$dir/err"))"
    local waited=0
    while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 100 ]; do sleep 0.1; waited=$((waited + 1)); done
    kill -0 "$pid" 2>/dev/null && fail "$what: still running 10 s after SIG$signal"
    wait "$pid"; local status=$?
    [ "$status" -eq 130 ] || fail "$what: SIG$signal gave $status, not 130 ($(cat "$dir/err"))"
    grep -q "interrupted" "$dir/err" || fail "$what: no message ($(cat "$dir/err"))"
    [ -s "$dir/out.txt" ] && fail "$what: wrote to stdout"
    local left
    left=$(find "$dir" -maxdepth 1 -name '*out*' ! -name out.txt)
    [ -z "$left" ] || fail "$what: left $left"
}
interrupt TERM 1 "render waiting for a FIFO named .scl" \
    "$render" -q --scl "$dir/waiting.scl" "$dir/in.wav" "$dir/out.wav"
interrupt INT 1 "render waiting for a FIFO as --state" \
    "$render" -q --state "$dir/waiting.state" "$dir/in.wav" "$dir/out.wav"
interrupt TERM 1 "render waiting for a FIFO as INPUT" "$render" -q "$dir/waiting.wav" "$dir/out.wav"
interrupt INT 2 "render while rendering" "$render" -q "$dir/long.wav" "$dir/out.wav"
interrupt TERM 1 "render while detecting the maqam" "$render" -q --maqam auto "$dir/long.wav" "$dir/out.wav"
interrupt INT 1 "detect waiting for a FIFO as INPUT" "$detect" "$dir/waiting.wav"
interrupt TERM 1 "detect while reading" "$detect" "$dir/long.wav"

echo "ok"
