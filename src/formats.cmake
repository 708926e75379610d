# The standalone app and the plug-in formats, built by JUCE's stock wrappers from mirvane_core.
# Adding a format is one word in FORMATS.

# Run as a script (cmake -P) after each LV2 link, on the dsp.ttl that JUCE's helper has just rewritten:
# - the class: JUCE writes plain lv2:Plugin; add the pitch class, and doap:Project, the class its
#   doap:maintainer and doap:release belong to.
# - choice parameters: JUCE 7.0.5 gives their scale points normalised values (0, 1/55, ...) while
#   lv2:default, lv2:minimum and lv2:maximum are plain (0..55), so hosts show the wrong item names and
#   defaults. A scale point list with one point per integer from minimum to maximum gets plain values.
if (CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required (VERSION 3.22)
    file (READ "${TTL}" ttl)
    if (ttl MATCHES "lv2:PitchPlugin")
        return() # already done for this link
    endif()

    set (fixed "")
    set (rest "${ttl}")
    while (TRUE)
        string (FIND "${rest}" "lv2:scalePoint " at)
        if (at EQUAL -1)
            break()
        endif()
        string (SUBSTRING "${rest}" 0 ${at} head)
        string (SUBSTRING "${rest}" ${at} -1 rest)
        string (FIND "${rest}" " .\n\n" end)
        string (SUBSTRING "${rest}" 0 ${end} points)
        string (SUBSTRING "${rest}" ${end} -1 rest)

        string (REGEX MATCH "lv2:minimum ([-0-9.]+)[^\n]*\n[^\n]*lv2:maximum ([-0-9.]+)[^\n]*\n[^\n]*\n[^\n]*$" range "${head}")
        set (minimum "${CMAKE_MATCH_1}")
        set (maximum "${CMAKE_MATCH_2}")
        string (REGEX MATCHALL "rdf:value [^ ;]+" values "${points}")
        list (LENGTH values count)
        if (minimum MATCHES "^-?[0-9]+$" AND maximum MATCHES "^-?[0-9]+$")
            math (EXPR span "${maximum} - ${minimum} + 1")
            if (span EQUAL count AND count GREATER 2)
                set (renumbered "")
                set (value ${minimum})
                while (TRUE)
                    string (FIND "${points}" "rdf:value " v)
                    if (v EQUAL -1)
                        break()
                    endif()
                    string (SUBSTRING "${points}" 0 ${v} before)
                    string (SUBSTRING "${points}" ${v} -1 points)
                    string (FIND "${points}" " ;" e)
                    string (SUBSTRING "${points}" ${e} -1 points)
                    string (APPEND renumbered "${before}rdf:value ${value}")
                    math (EXPR value "${value} + 1")
                endwhile()
                set (points "${renumbered}${points}")
            endif()
        endif()
        string (APPEND fixed "${head}${points}")
    endwhile()
    string (APPEND fixed "${rest}\n<${URI}> a lv2:PitchPlugin , doap:Project .\n")
    file (WRITE "${TTL}" "${fixed}")
    return()
endif()

#
# Identity. Hosts store these in their sessions and presets: never change them.
#   LV2 URI          https://mirvane.example.org/plugins/mirvane
#   VST3 classes     derived by JUCE from the manufacturer and plug-in codes (Mrvn, Mrv1):
#                    component  ABCDEF01-9182FAEB-4D72766E-4D727631
#                    controller ABCDEF01-1234ABCD-4D72766E-4D727631
set (MIRVANE_LV2_URI "https://mirvane.example.org/plugins/mirvane")

# The LV2 wrapper refuses a damaged session string instead of aborting the host.
include ("${PROJECT_SOURCE_DIR}/cmake/JuceLv2StateString.cmake")
mirvane_patch_juce_lv2_state_string()

juce_add_plugin (Mirvane
    PRODUCT_NAME "Mirvane"
    VERSION "${PROJECT_VERSION}"
    COMPANY_NAME "Mirvane"
    # Both end up as links in the LV2 description: absolute URIs, or the TTL gets file:// links.
    COMPANY_WEBSITE "https://mirvane.example.org/"
    COMPANY_EMAIL "mailto:plugins@mirvane.example.org"
    DESCRIPTION "Real-time pitch correction for the singing voice, on the quarter-tone steps of the maqamat"
    FORMATS Standalone LV2 VST3
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    PLUGIN_MANUFACTURER_CODE Mrvn
    PLUGIN_CODE Mrv1
    LV2URI "${MIRVANE_LV2_URI}"
    VST3_CATEGORIES Fx "Pitch Shift")

target_link_libraries (Mirvane PUBLIC mirvane_editor)

# Debian's JUCE only honours LV2URI when the macro itself is defined; without it the URI is a file:// path.
target_compile_definitions (Mirvane PUBLIC "JucePlugin_LV2URI=\"${MIRVANE_LV2_URI}\"")

# mirvane_core is an ordinary static library with default visibility: keep its symbols (our classes
# and a whole JUCE) out of the plug-ins' dynamic symbol tables, so they cannot bind to another JUCE
# plug-in's copy in the same host process, or it to ours.
foreach (format_target Mirvane_LV2 Mirvane_VST3)
    target_link_options (${format_target} PRIVATE "LINKER:--exclude-libs,ALL")
endforeach()

# The LV2 pitch class, added by this file in script mode (top) after JUCE's own POST_BUILD step.
add_custom_command (TARGET Mirvane_LV2 POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -D "TTL=$<TARGET_FILE_DIR:Mirvane_LV2>/dsp.ttl" -D "URI=${MIRVANE_LV2_URI}"
            -P "${CMAKE_CURRENT_LIST_FILE}"
    VERBATIM)

# Installing. Bundles go where Linux hosts look for them:
#   cmake --install <build> [--prefix /usr/local]   -> <prefix>/lib/lv2, <prefix>/lib/vst3, <prefix>/bin
#   cmake --install <build> --component user         -> ~/.lv2 and ~/.vst3 of whoever runs it
# The user folders are resolved when installing, not when configuring (the build may run as another user).
set (mirvane_lv2_bundle "$<TARGET_FILE_DIR:Mirvane_LV2>")
set (mirvane_vst3_bundle "$<TARGET_FILE_DIR:Mirvane_VST3>/../..")

install (TARGETS Mirvane_Standalone RUNTIME DESTINATION bin COMPONENT plugins)
install (DIRECTORY "${mirvane_lv2_bundle}/" DESTINATION lib/lv2/Mirvane.lv2 COMPONENT plugins)
install (DIRECTORY "${mirvane_vst3_bundle}/" DESTINATION lib/vst3/Mirvane.vst3 COMPONENT plugins)
install (CODE "
    file (INSTALL DESTINATION \"\$ENV{HOME}/.lv2/Mirvane.lv2\" TYPE DIRECTORY FILES \"${mirvane_lv2_bundle}/\")
    file (INSTALL DESTINATION \"\$ENV{HOME}/.vst3/Mirvane.vst3\" TYPE DIRECTORY FILES \"${mirvane_vst3_bundle}/\")"
    COMPONENT user EXCLUDE_FROM_ALL)
