#!/usr/bin/env bash
# The sanitizer stage of the test command (scripts/test.sh runs it after the normal build and tests):
#   1. one clang build with AddressSanitizer + UndefinedBehaviorSanitizer (and fuzzing coverage):
#      every test executable, the renderer and the fuzzers; the engine, core and tools tests run in it;
#   2. one clang build with ThreadSanitizer of the tests that run threads, which run in it;
#   3. every fuzzer over its seed corpus, then a short run of new inputs (scripts/fuzz.sh).
# Only test targets are built (no app, plug-ins or benchmarks), at -O1 -g1, in build/asan and
# build/tsan. Known reports outside project code are named in tests/sanitizers/*.supp; any other
# finding fails the stage.
#
# MIRVANE_SKIP_SANITIZERS=1 skips the stage on a developer's machine; CI (CI=true) always runs it.
# MIRVANE_FUZZ_SECONDS sets the length of each fuzzer's run of new inputs (default 60, 0 = none).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${MIRVANE_BUILD_DIR:-$root/build}"
jobs=$(nproc 2>/dev/null || echo 2)

if [ "${MIRVANE_SKIP_SANITIZERS:-0}" = 1 ] && [ "${CI:-}" != true ]; then
    echo "Sanitizer stage skipped (MIRVANE_SKIP_SANITIZERS=1)"
    exit 0
fi

source "$root/scripts/sanitizer-env.sh"

# Unity builds (eight sources per compiler run): parsing the JUCE headers once per batch instead of
# once per file more than halves these builds on two cores. So names at file scope must differ
# between the sources of one target, anonymous namespaces included; a clash fails here first.
configure() { # <folder> <sanitizers> <fuzzers ON/OFF>
    CC=clang CXX=clang++ cmake -S "$root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DMIRVANE_SANITIZE="$2" -DMIRVANE_FUZZERS="$3" -DCMAKE_UNITY_BUILD=ON >/dev/null
}

# The tests that run threads against each other (their files make up mirvane_threaded_tests, built
# only under ThreadSanitizer: see tests/CMakeLists.txt). Everything else is single-threaded.
# A new test that runs threads joins this list (ctest names: Suite.Test).
tsan_tests='^(AllocationGuard\.IgnoresOtherThreads|PitchRecordFifo\.TwoThreadsLoseNothingButWhatAFullQueueDrops|HostTorture\.AutomationAndStateSavesFromASecondThreadWhileAudioRuns|HostTorture\.InstancesComeAndGoOnTheHostThreadWhileTheMessageThreadRuns|HostTortureLayouts\.ALatencyChangeIsReportedFromTheMessageThreadBeforeTheEngineSwitches|StepOffsetsThreads\.AnEditOfOneStepNeverUndoesAWholeSetStoredMeanwhile|HostConditions\.StateRestoredFromABackgroundThreadWhileTheEditorIsOpenAndAudioRuns|TuneEditorTest\.OpenAndCloseManyTimesWhileAudioRuns|LiveDetection\.ReaderSeesOnlyWholeResultsWhileAudioPublishes|PresetProgramsThreads\.ProgramChangesFromTheAudioThreadAreRecalledOnTheMessageThread|FollowThreads\.AudioThreadTakesTheSwitchAtARestWhileTheMessageThreadFollows)$'

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
configure "$build/asan" address,undefined ON
cmake --build "$build/asan" --parallel "$jobs" --target \
    mirvane_engine_tests mirvane_tests mirvane_tools_tests mirvane-render mirvane-detect mirvane_fuzzers
ctest --test-dir "$build/asan" -L 'engine|core|tools' --output-on-failure --parallel "$jobs" --timeout 900

echo "== ThreadSanitizer"
configure "$build/tsan" thread OFF
cmake --build "$build/tsan" --parallel "$jobs" --target mirvane_threaded_tests
ctest --test-dir "$build/tsan" -R "$tsan_tests" --output-on-failure --parallel "$jobs" --timeout 900

echo "== Fuzzers"
"$root/scripts/fuzz.sh" "${MIRVANE_FUZZ_SECONDS:-60}"
