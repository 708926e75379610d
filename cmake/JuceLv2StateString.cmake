# JUCE 7.0.5's LV2 wrapper restores a session by handing the state string ("<size>.<base64>") to
# MemoryBlock::fromBase64Encoding, which allocates whatever the size field says before reading a
# character. A damaged string ("-1.AAAA", "4294967295.A") asks for 2^64 - 1 or 4 GiB: std::bad_alloc
# escapes into the host and aborts it, losing the user's session. Here the wrapper is compiled from a
# copy in the build folder whose restore refuses, before that call, a size field that is not a plain
# number or is larger than the characters after the dot could encode (each byte takes more than one).
# A refused string leaves the plug-in as it was and tells the host the state could not be restored.
#
# mirvane_patch_juce_lv2_state_string(): call after find_package (JUCE) and after including
# JuceIdleRepaint.cmake (its mirvane_juce_edit does the edit). Where the framework's text is not the
# one this was written for, the wrapper is compiled as it comes and configuring says so.

function (mirvane_patch_juce_lv2_state_string)
    set (original "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    set (copy_parent "${CMAKE_BINARY_DIR}/juce_lv2_state_string")
    set (copy "${copy_parent}/juce_audio_plugin_client")
    set (client "LV2/juce_LV2_Client.cpp")

    if (NOT EXISTS "${original}/${client}" OR NOT TARGET juce_audio_plugin_client_LV2)
        message (STATUS "This JUCE has no LV2 wrapper to fix: it is compiled as it comes")
        return()
    endif()

    mirvane_juce_copy_stamp ("${copy_parent}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}" "${original}/${client}"
                             stamp copy_is_current)
    set (stamp_file "${copy_parent}/stamp.txt")
    if (NOT copy_is_current)
        file (REMOVE_RECURSE "${copy_parent}")
        # Only the two files of the wrapper: the client includes everything else through the
        # framework's include path, so the copy sees the module as the original does.
        file (COPY "${original}/juce_audio_plugin_client_LV2.cpp" DESTINATION "${copy}")
        file (COPY "${original}/${client}" DESTINATION "${copy}/LV2")
        file (READ "${copy}/${client}" text)

        mirvane_juce_edit (text
            [==[        String text (static_cast<const char*> (data), (size_t) size);
        MemoryBlock block;
        block.fromBase64Encoding (text);]==]
            [==[        String text (static_cast<const char*> (data), (size_t) size);

        // Refused before fromBase64Encoding allocates what the size field says (Mirvane's build fix).
        const auto sizeField = text.upToFirstOccurrenceOf (".", false, false);
        const auto encoded = text.fromFirstOccurrenceOf (".", false, false);

        if (! text.containsChar ('.') || sizeField.isEmpty() || sizeField.length() > 10
            || ! sizeField.containsOnly ("0123456789")
            || sizeField.getLargeIntValue() > (int64) encoded.length())
            return LV2_STATE_ERR_UNKNOWN;

        MemoryBlock block;
        block.fromBase64Encoding (text);]==])

        if (mirvane_juce_edit_failed)
            file (REMOVE_RECURSE "${copy_parent}")
            file (MAKE_DIRECTORY "${copy_parent}")
            file (WRITE "${stamp_file}" "${stamp} unchanged")
        else()
            file (WRITE "${copy}/${client}" "${text}")
            file (WRITE "${stamp_file}" "${stamp}")
        endif()
    endif()

    file (READ "${stamp_file}" stamp_now)
    if (stamp_now MATCHES "unchanged$")
        message (STATUS "This JUCE's LV2 wrapper is not the one the state-string fix was written for: "
                        "it is compiled as it comes")
        return()
    endif()

    get_target_property (sources juce_audio_plugin_client_LV2 INTERFACE_SOURCES)
    list (TRANSFORM sources REPLACE "^${original}/juce_audio_plugin_client_LV2.cpp$"
                                    "${copy}/juce_audio_plugin_client_LV2.cpp")
    set_property (TARGET juce_audio_plugin_client_LV2 PROPERTY INTERFACE_SOURCES ${sources})
endfunction()
