# Plug-in format tests: the built LV2 and VST3 bundles, loaded by hosts from the build tree.
#
# Design. Hosting needs JUCE compiled with JUCE_PLUGINHOST_VST3/LV2, which the shipped plug-ins must
# not carry, so mirvane_core cannot be the host. A second JUCE copy with hosting on and mirvane_core
# cannot share one executable either (same symbols, different settings). So there are two programs:
#   mirvane_formats_reference   links mirvane_core: runs TuneProcessor in-process on an input file
#                               with given parameters and writes its output, latencies and parameter
#                               list (the same library the plug-ins link, nothing compiled again);
#   mirvane_formats_host_tests  links only the hosting JUCE below: loads the bundles, runs the same
#                               input through them and compares with what the reference wrote.
# The host test starts the reference itself, so each case is one self-contained test.

find_package (PkgConfig REQUIRED)
pkg_check_modules (HOST_TEST_IMAGE_LIBS REQUIRED IMPORTED_TARGET zlib libpng libjpeg)

# JUCE with plug-in hosting, for the host test only: just the modules juce_audio_processors needs.
add_library (mirvane_host_juce STATIC)
target_link_libraries (mirvane_host_juce
    PRIVATE
        juce::juce_audio_processors
    PUBLIC
        PkgConfig::HOST_TEST_IMAGE_LIBS
        juce::juce_recommended_config_flags)
target_include_directories (mirvane_host_juce PUBLIC
    $<TARGET_PROPERTY:juce::juce_audio_processors,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions (mirvane_host_juce PUBLIC
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_PLUGINHOST_VST=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    $<TARGET_PROPERTY:juce::juce_audio_processors,INTERFACE_COMPILE_DEFINITIONS>)
set_target_properties (mirvane_host_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
# The host's JUCE needs no optimisation (what the tests measure runs in the plug-ins), and at -O0 it
# compiles in about a third of the time. Only this folder's targets compile these sources.
file (GLOB host_module_sources "${JUCE_MODULES_DIR}/juce_*/juce_*.cpp"
                               "${CMAKE_BINARY_DIR}/juce_idle_repaint/juce_*/juce_*.cpp")
set_source_files_properties (${host_module_sources} PROPERTIES COMPILE_OPTIONS -O0)

# The in-process side.
add_executable (mirvane_formats_reference "${CMAKE_CURRENT_LIST_DIR}/ReferenceRender.cpp")
target_link_libraries (mirvane_formats_reference PRIVATE mirvane_core)

# The host side.
file (GLOB host_tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*Test.cpp")
add_executable (mirvane_formats_host_tests ${host_tests} "${CMAKE_CURRENT_LIST_DIR}/../JuceTestMain.cpp")
target_link_libraries (mirvane_formats_host_tests PRIVATE mirvane_host_juce mirvane_test_support GTest::gtest ${CMAKE_DL_LIBS})
# The VST3 interface headers that ship with JUCE, for reading the bundle's factory directly.
target_include_directories (mirvane_formats_host_tests PRIVATE
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")
target_compile_definitions (mirvane_formats_host_tests PRIVATE
    "MIRVANE_VST3_BINARY_DIR=\"$<TARGET_FILE_DIR:Mirvane_VST3>\""
    "MIRVANE_LV2_BUNDLE=\"$<TARGET_FILE_DIR:Mirvane_LV2>\""
    "MIRVANE_REFERENCE=\"$<TARGET_FILE:mirvane_formats_reference>\""
    "MIRVANE_VERSION=\"${PROJECT_VERSION}\"")
add_dependencies (mirvane_formats_host_tests Mirvane_VST3 Mirvane_LV2 mirvane_formats_reference)

# HOME points at an empty folder so that the LV2 host's default search (~/.lv2) cannot find an
# installed copy of the plug-in instead of the one in the build tree.
set (host_test_home "${CMAKE_CURRENT_BINARY_DIR}/formats-home")
file (MAKE_DIRECTORY "${host_test_home}")
gtest_discover_tests (mirvane_formats_host_tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS formats ENVIRONMENT "HOME=${host_test_home}" TIMEOUT 120)

# The LV2 plug-in in a real external host: jalv on a JACK server with the dummy backend, driven by a
# small JACK client of ours. Skips (77) only where the JACK server cannot start.
find_package (PkgConfig REQUIRED)
pkg_check_modules (JACK IMPORTED_TARGET jack)
if (JACK_FOUND)
    add_executable (mirvane_jack_probe "${CMAKE_CURRENT_LIST_DIR}/JackProbe.cpp")
    target_link_libraries (mirvane_jack_probe PRIVATE mirvane_test_support PkgConfig::JACK)
    add_dependencies (mirvane_jack_probe Mirvane_LV2 mirvane_formats_reference)
    add_test (NAME lv2_plugin_runs_in_jalv_on_jack
        COMMAND "${CMAKE_CURRENT_LIST_DIR}/jalv_jack_test.sh" "$<TARGET_FILE_DIR:Mirvane_LV2>"
                $<TARGET_FILE:mirvane_jack_probe> $<TARGET_FILE:mirvane_formats_reference>)
    set_tests_properties (lv2_plugin_runs_in_jalv_on_jack PROPERTIES
        LABELS formats SKIP_RETURN_CODE 77 TIMEOUT 120)
else()
    message (WARNING "JACK development files not found (libjack-jackd2-dev): the jalv test is not built")
endif()

# The generated TTL, checked by lv2_validate (Debian lv2-dev, sordi).
add_test (NAME lv2_bundle_validates
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/lv2_validate_test.sh" "$<TARGET_FILE_DIR:Mirvane_LV2>")
set_tests_properties (lv2_bundle_validates PROPERTIES LABELS formats TIMEOUT 120)

# The install rules: prefix and user installs into scratch folders, found again by an LV2 host library.
add_test (NAME plugins_install_where_hosts_look
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/install_test.sh" "${CMAKE_BINARY_DIR}")
set_tests_properties (plugins_install_where_hosts_look PROPERTIES LABELS formats TIMEOUT 120)
