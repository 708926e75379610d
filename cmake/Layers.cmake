# Each layer's headers are included with the layer's name: "engine/…", "core/…", "editor/…".
# A layer's include root holds only its own folder (a link to src/<layer>), so an include of a higher
# layer finds nothing unless the target links that layer: the build refuses an include that crosses
# a layer upward.
function (mirvane_layer_include_root target layer)
    set (root "${CMAKE_BINARY_DIR}/layers/${layer}")
    if (NOT EXISTS "${root}/${layer}")
        file (MAKE_DIRECTORY "${root}")
        file (CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${layer}" "${root}/${layer}" SYMBOLIC)
    endif()
    target_include_directories (${target} PUBLIC "${root}")
endfunction()
