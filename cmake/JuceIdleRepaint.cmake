# On Linux, JUCE 7.0.5 gives every window a timer at the display's refresh rate (100 Hz where the
# display reports none, as under Xvfb) that only hands deferred repaints to the window. It runs for
# the life of the window, so an idle app still wakes about a hundred times a second: most of its
# idle CPU. Here the module juce_gui_basics is compiled from a copy in the build folder in which that
# timer stops once nothing is left to paint (no dirty region, no paint in flight, back buffer
# released, no vblank listener) and starts again on the next repaint. Painting itself is unchanged.
#
# mirvane_patch_juce_idle_repaint(): call after find_package (JUCE). Where the framework's text is not
# the one this fix was written for (another JUCE version), the module is compiled as it comes and the
# configure step says so.

# Replaces the one occurrence of `before` in the variable named `var` by `after`; when there is not
# exactly one, sets mirvane_juce_edit_failed in the caller instead.
function (mirvane_juce_edit var before after)
    string (FIND "${${var}}" "${before}" first)
    string (FIND "${${var}}" "${before}" final REVERSE)
    if (first EQUAL -1 OR NOT first EQUAL final)
        set (mirvane_juce_edit_failed TRUE PARENT_SCOPE)
        return()
    endif()
    string (REPLACE "${before}" "${after}" edited "${${var}}")
    set (${var} "${edited}" PARENT_SCOPE)
endfunction()

# mirvane_juce_copy_stamp (<copy folder> <recipe file> <framework file> <stamp var> <current var>): the
# stamp that names a patched copy (the recipe's and the framework file's hashes), and whether the copy
# in the folder was made from exactly these. Each patch redoes its copy when either changes.
function (mirvane_juce_copy_stamp copy_parent recipe source stamp_var current_var)
    file (SHA256 "${recipe}" recipe_hash)
    file (SHA256 "${source}" source_hash)
    set (stamp "${recipe_hash} ${source_hash}")
    set (old_stamp "")
    if (EXISTS "${copy_parent}/stamp.txt")
        file (READ "${copy_parent}/stamp.txt" old_stamp)
    endif()
    string (REGEX REPLACE " unchanged$" "" old_stamp "${old_stamp}")
    set (${stamp_var} "${stamp}" PARENT_SCOPE)
    if (old_stamp STREQUAL stamp)
        set (${current_var} TRUE PARENT_SCOPE)
    else()
        set (${current_var} FALSE PARENT_SCOPE)
    endif()
endfunction()

function (mirvane_patch_juce_idle_repaint)
    set (original "${JUCE_MODULES_DIR}/juce_gui_basics")
    set (copy_parent "${CMAKE_BINARY_DIR}/juce_idle_repaint")
    set (copy "${copy_parent}/juce_gui_basics")
    set (windowing "${copy}/native/juce_linux_Windowing.cpp")

    if (NOT EXISTS "${original}/native/juce_linux_Windowing.cpp")
        message (STATUS "This JUCE has no juce_linux_Windowing.cpp: juce_gui_basics is compiled as it comes")
        return()
    endif()

    # Redo the copy when this file or the framework changes.
    mirvane_juce_copy_stamp ("${copy_parent}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
                             "${original}/native/juce_linux_Windowing.cpp" stamp copy_is_current)
    set (stamp_file "${copy_parent}/stamp.txt")
    if (NOT copy_is_current)
        file (REMOVE_RECURSE "${copy_parent}")
        file (COPY "${original}" DESTINATION "${copy_parent}")
        file (READ "${windowing}" text)

        # Each edit replaces an exact text of JUCE 7.0.5, found exactly once.
        # A repaint wakes the timer if it was stopped.
        mirvane_juce_edit (text
            [==[            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));
    }]==]
            [==[            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));

        if (! vBlankManager.isTimerRunning())
            updateVBlankTimer();
    }]==])
        # After each tick: stop when there is nothing left to do.
        mirvane_juce_edit (text
            [==[        if (repainter != nullptr)
            repainter->dispatchDeferredRepaints();
    }]==]
            [==[        if (repainter != nullptr)
            repainter->dispatchDeferredRepaints();

        if (vBlankListeners.isEmpty() && (repainter == nullptr || repainter->isIdle()))
            vBlankManager.stopTimer();
    }]==])
        # The repaint manager says when it is idle.
        mirvane_juce_edit (text
            [==[        void repaint (Rectangle<int> area)
        {]==]
            [==[        bool isIdle() const
        {
            return regionsNeedingRepaint.isEmpty() && image.isNull()
                && XWindowSystem::getInstance()->getNumPaintsPendingForWindow (peer.windowH) == 0;
        }

        void repaint (Rectangle<int> area)
        {]==])
        # The timer restarts only when its rate changes (it compared milliseconds with hertz), and
        # falls back to 100 Hz when no display holds the window, so that a repaint always wakes it.
        mirvane_juce_edit (text
            [==[            if (vBlankManager.getTimerInterval() != frequencyToUse)
                vBlankManager.startTimerHz (frequencyToUse);
        }
    }]==]
            [==[            if (vBlankManager.getTimerInterval() != 1000 / frequencyToUse)
                vBlankManager.startTimerHz (frequencyToUse);
        }
        else if (! vBlankManager.isTimerRunning())
        {
            vBlankManager.startTimerHz (100);
        }
    }]==])

        if (mirvane_juce_edit_failed)
            file (REMOVE_RECURSE "${copy_parent}")
            file (MAKE_DIRECTORY "${copy_parent}")
            file (WRITE "${stamp_file}" "${stamp} unchanged")
        else()
            file (WRITE "${windowing}" "${text}")
            file (WRITE "${stamp_file}" "${stamp}")
        endif()
    endif()

    file (READ "${stamp_file}" stamp_now)
    if (stamp_now MATCHES "unchanged$")
        message (STATUS "This JUCE's Linux window code is not the one the idle-repaint fix was written "
                        "for: juce_gui_basics is compiled as it comes")
        return()
    endif()

    # Every consumer of the module compiles the copy instead of the original; the headers are the same
    # files, so everything else sees the module exactly as before.
    get_target_property (sources juce_gui_basics INTERFACE_SOURCES)
    list (TRANSFORM sources REPLACE "^${original}/" "${copy}/")
    set_property (TARGET juce_gui_basics PROPERTY INTERFACE_SOURCES ${sources})
endfunction()
