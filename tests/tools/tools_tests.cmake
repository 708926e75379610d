# Tests of mirvane-render: its library in-process (GoogleTest), and the built tool from a script.
file (GLOB tools_tests CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/tools/*.cpp")
add_executable (mirvane_tools_tests ${tools_tests} "${CMAKE_SOURCE_DIR}/tests/JuceTestMain.cpp")
target_link_libraries (mirvane_tools_tests PRIVATE mirvane_render mirvane_detect_tool mirvane_test_support GTest::gtest)
gtest_discover_tests (mirvane_tools_tests DISCOVERY_TIMEOUT 120 PROPERTIES LABELS tools)

add_test (NAME render_tool_command_line
    COMMAND "${CMAKE_SOURCE_DIR}/tests/tools/render_cli.sh" $<TARGET_FILE:mirvane-render>)
set_tests_properties (render_tool_command_line PROPERTIES LABELS tools TIMEOUT 60)

# Both tools against endless and absent inputs (/dev/zero, FIFOs) and Ctrl+C / SIGTERM at every stage.
add_test (NAME tools_endless_input_and_signals
    COMMAND "${CMAKE_SOURCE_DIR}/tests/tools/endless_input_cli.sh" $<TARGET_FILE:mirvane-render>
            $<TARGET_FILE:mirvane-detect>)
set_tests_properties (tools_endless_input_and_signals PROPERTIES LABELS tools TIMEOUT 300)

# The saved-state regression inputs, shared with the core tests.
target_compile_definitions (mirvane_tools_tests PRIVATE
    MIRVANE_STATE_FIXTURE_DIR="${CMAKE_SOURCE_DIR}/tests/core/state-fixtures")

# Neither tool links drawing code (the processor runs without its editor). A property of the release
# build: sanitizer builds compile the framework unoptimised and keep more of it.
if (NOT MIRVANE_SANITIZE AND NOT MIRVANE_FUZZERS)
    add_test (NAME tools_link_no_gui
        COMMAND "${CMAKE_SOURCE_DIR}/tests/tools/tools_link_no_gui.sh" $<TARGET_FILE:mirvane-render>
                $<TARGET_FILE:mirvane-detect>)
    set_tests_properties (tools_link_no_gui PROPERTIES LABELS tools)
endif()
