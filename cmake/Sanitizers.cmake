# Sanitizer and fuzzing builds (clang). A normal build sets neither option and is unchanged.
#
#   MIRVANE_SANITIZE=address,undefined   every target instrumented with ASan + UBSan
#   MIRVANE_SANITIZE=thread              every target instrumented with TSan
#   MIRVANE_FUZZERS=ON                   adds the libFuzzer targets of fuzz/ (clang only); the rest of
#                                        the build gets coverage instrumentation (fuzzer-no-link), so
#                                        one build folder serves both the sanitized tests and the fuzzers
#
# scripts/sanitize.sh configures these builds and builds only the test executables (and fuzzers).
# Use CMAKE_BUILD_TYPE=RelWithDebInfo there: -O1 -g1 below, and JUCE's Release-only -O3 stays out.

set (MIRVANE_SANITIZE "" CACHE STRING "Sanitizers for a test build: address,undefined or thread (clang)")
option (MIRVANE_FUZZERS "Build the libFuzzer targets in fuzz/ (clang only)" OFF)
option (MIRVANE_QUICK_MODULES "In sanitizer and fuzzer builds, compile the JUCE modules at -O0" ON)

if (MIRVANE_SANITIZE OR MIRVANE_FUZZERS)
    if (NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message (FATAL_ERROR "Sanitizer and fuzzer builds need clang (CC=clang CXX=clang++)")
    endif()
    set (CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG" CACHE STRING "" FORCE)
    set (CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG" CACHE STRING "" FORCE)
endif()

if (MIRVANE_SANITIZE)
    # Findings stop the program (halt_on_error in the run's options), so recovery stays compiled in
    # and a suppression file can still name a known report outside project code.
    add_compile_options (-fsanitize=${MIRVANE_SANITIZE} -fno-omit-frame-pointer)
    add_link_options (-fsanitize=${MIRVANE_SANITIZE})
endif()

if (MIRVANE_FUZZERS)
    add_compile_options (-fsanitize=fuzzer-no-link)
endif()

# mirvane_quick_juce_modules(): called where the JUCE modules are compiled (src/). In sanitizer and
# fuzzer builds they compile at -O0, still fully instrumented: about a third of the build time at
# -O1 (CI runs on two cores), while the project's own code stays at -O1. The fuzzers run about as
# fast either way (state restore: 42 exec/s at -O0, 46 at -O1).
function (mirvane_quick_juce_modules)
    if ((MIRVANE_SANITIZE OR MIRVANE_FUZZERS) AND MIRVANE_QUICK_MODULES)
        # The framework's modules, and the ones compiled from a fixed copy (cmake/JuceIdleRepaint.cmake).
        file (GLOB module_sources "${JUCE_MODULES_DIR}/juce_*/juce_*.cpp"
                                  "${CMAKE_BINARY_DIR}/juce_idle_repaint/juce_*/juce_*.cpp")
        set_source_files_properties (${module_sources} PROPERTIES COMPILE_OPTIONS -O0)
    endif()
endfunction()
