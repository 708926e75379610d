#!/usr/bin/env bash
# Runs every libFuzzer target of build/asan (scripts/sanitize.sh builds them): first over its seed
# corpus in fuzz/corpus/<target>/ (regression: every input once), then on new inputs for SECONDS
# (default 60; 0 skips that part), all at once (MIRVANE_FUZZ_PARALLEL=N for N at a time): on two
# cores the stage takes a minute, not two. New inputs go to build/asan/fuzz-work/,
# crashes, hangs and leaks to build/asan/fuzz-artifacts/ (add a real finding to the seed corpus once
# it is fixed). Exits non-zero on any finding.
#
#   scripts/fuzz.sh 3600                                   # an hour each
#   build/asan/fuzz/fuzz_state_restore -max_total_time=3600 -timeout=10 build/asan/fuzz-work/fuzz_state_restore fuzz/corpus/fuzz_state_restore
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${MIRVANE_FUZZ_BUILD:-${MIRVANE_BUILD_DIR:-$root/build}/asan}" # the build that holds fuzz/
seconds="${1:-60}"
parallel="${MIRVANE_FUZZ_PARALLEL:-0}" # xargs -P 0: all at once
source "$root/scripts/sanitizer-env.sh"

mapfile -t targets < <(cd "$root/fuzz/corpus" && find . -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
mkdir -p "$build/fuzz-artifacts"
run_one() { # <target> <seconds>
    local target=$1 fuzzer="$build/fuzz/$1" log="$build/fuzz-work/$1.log"
    # -timeout: one input running longer is a hang (reported, fails); -max_len bounds a file's size.
    local common=(-timeout=10 -rss_limit_mb=2560 -max_len=65536 -print_final_stats=1)
    mkdir -p "$build/fuzz-work/$target"
    [ -x "$fuzzer" ] || { echo "$target: not built ($fuzzer)"; return 1; }
    local status=0
    "$fuzzer" "${common[@]}" -artifact_prefix="$build/fuzz-artifacts/$target-" -runs=0 \
        "$root/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
    if [ $status -eq 0 ] && [ "$2" -gt 0 ]; then
        "$fuzzer" "${common[@]}" -artifact_prefix="$build/fuzz-artifacts/$target-" -max_total_time="$2" \
            "$build/fuzz-work/$target" "$root/fuzz/corpus/$target" >>"$log" 2>&1 || status=$?
    fi
    local runs rate
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | awk '{print $2}')
    rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | tail -1 | awk '{print $2}')
    if [ $status -ne 0 ]; then
        echo "$target: FAILED (exit $status); the end of $log:"
        tail -40 "$log"
        return 1
    fi
    echo "$target: corpus passed; ${runs:-0} inputs run in the last run, ${rate:-0} exec/s"
}
export -f run_one
export build root

printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {} "$seconds"
