#!/usr/bin/env bash
# The built mirvane-render from the outside: exit status, where messages go, and that a render
# produces a file as long as its input while a failed one produces none.
set -uo pipefail

tool=$(readlink -f "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A 16-bit mono WAV of 0.25 s of silence at 8000 Hz, written byte by byte.
wav="$dir/in.wav"
{
    printf 'RIFF'; printf '\x24\x0f\x00\x00'; printf 'WAVEfmt '
    printf '\x10\x00\x00\x00\x01\x00\x01\x00'   # PCM, one channel
    printf '\x40\x1f\x00\x00\x80\x3e\x00\x00'   # 8000 Hz, 16000 bytes/s
    printf '\x02\x00\x10\x00'                   # block align 2, 16 bits
    printf 'data'; printf '\x00\x0f\x00\x00'    # 3840 bytes
    head -c 3840 /dev/zero
} >"$wav"

"$tool" --help >"$dir/help" 2>"$dir/err"; status=$?
[ "$status" -eq 0 ] || fail "--help exited with $status"
[ -s "$dir/err" ] && fail "--help wrote to stderr"
for option in --maqam --root --tuning --amount --speed --vibrato --mix --low-latency --set --state --block \
    --keep-latency --pitch-csv --plot -q; do
    grep -q -- "$option" "$dir/help" || fail "--help does not list $option"
done

"$tool" -q --maqam Rast --pitch-csv "$dir/p.csv" "$wav" "$dir/out.wav" 2>"$dir/err"; status=$?
[ "$status" -eq 0 ] || fail "render exited with $status: $(cat "$dir/err")"
[ "$(stat -c %s "$dir/out.wav")" -ge 3884 ] || fail "output is shorter than the input"
[ "$(wc -l <"$dir/p.csv")" -eq 5 ] || fail "expected a header and 4 rows of 512 samples in the CSV"

"$tool" -q --maqam Rsat "$wav" "$dir/bad.wav" >"$dir/out" 2>"$dir/err"; status=$?
[ "$status" -eq 2 ] || fail "unknown maqam exited with $status"
grep -q "did you mean Rast" "$dir/err" || fail "no suggestion for an unknown maqam: $(cat "$dir/err")"
[ -s "$dir/out" ] && fail "an error wrote to stdout"
[ -e "$dir/bad.wav" ] && fail "a failed run left its OUTPUT"

"$tool" "$wav" "$wav" 2>"$dir/err"; status=$?
[ "$status" -eq 2 ] || fail "OUTPUT = INPUT exited with $status"
[ "$(stat -c %s "$wav")" -eq 3884 ] || fail "INPUT changed"

# Bytes that are not UTF-8 are refused with 2 and a message naming the argument (a cut-short character
# once crashed the tool; a Latin-1 name was read with the extension "av").
"$tool" -q --maqam $'\xe2' "$wav" "$dir/bad.wav" 2>"$dir/err"; status=$?
[ "$status" -eq 2 ] || fail "--maqam \\xe2 exited with $status"
grep -q 'argument 3 "\\xE2" is not valid UTF-8' "$dir/err" || fail "no clear message for \\xe2: $(cat "$dir/err")"
latin1=$'o\xe9.wav'
cp "$wav" "$dir/$latin1"
"$tool" -q "$dir/$latin1" "$dir/bad.wav" 2>"$dir/err"; status=$?
[ "$status" -eq 2 ] || fail "a Latin-1 INPUT name exited with $status"
grep -q 'o\\xE9.wav" is not valid UTF-8' "$dir/err" || fail "no clear message for a Latin-1 name: $(cat "$dir/err")"
[ -e "$dir/bad.wav" ] && fail "a refused run left its OUTPUT"
mkdir "$dir/"$'in\xe2'
(cd "$dir/"$'in\xe2' && "$tool" -q "$wav" bad.wav 2>"$dir/err"); status=$?
[ "$status" -eq 2 ] || fail "a current folder that is not UTF-8 exited with $status"
grep -q "current folder's path" "$dir/err" || fail "no clear message for the current folder: $(cat "$dir/err")"

# A WAV whose data chunk claims 0x7FFFFFF0 bytes but holds 3840 stops at once with 2 and writes nothing
# (it once wrote silence until the disk was full; ctest's timeout bounds the run).
forged="$dir/forged.wav"
{ head -c 40 "$wav"; printf '\xf0\xff\xff\x7f'; tail -c 3840 "$wav"; } >"$forged"
"$tool" -q "$forged" "$dir/bad.wav" 2>"$dir/err"; status=$?
[ "$status" -eq 2 ] || fail "a forged data length exited with $status"
grep -q "far short" "$dir/err" || fail "no clear message for a forged length: $(cat "$dir/err")"
[ -e "$dir/bad.wav" ] && fail "a forged INPUT left an OUTPUT"

echo "ok"
