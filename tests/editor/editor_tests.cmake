# Editor tests: compile-time locations for golden images and artefacts, and the app screenshot test.
# Included from tests/CMakeLists.txt, so CMAKE_CURRENT_SOURCE_DIR is tests/.
#
# Image artefacts (headless renders, the app screenshot) go to <build>/tests/editor-artefacts.
# To regenerate the golden image after an intended change of the drawing:
#   MIRVANE_REGENERATE_GOLDEN=1 <build>/tests/mirvane_tests --gtest_filter=EditorDrawing.GoldenImageAtDefaults
# then commit tests/editor/golden/editor_defaults.png (and the Arabic images, ArabicEditor.Image*:
# editor_arabic_defaults.png, editor_arabic_modified.png).

set (MIRVANE_EDITOR_ARTEFACTS "${CMAKE_CURRENT_BINARY_DIR}/editor-artefacts")
set (MIRVANE_EDITOR_GOLDEN "${CMAKE_CURRENT_SOURCE_DIR}/editor/golden")

target_compile_definitions (mirvane_tests PRIVATE
    MIRVANE_EDITOR_GOLDEN_DIR="${MIRVANE_EDITOR_GOLDEN}"
    MIRVANE_EDITOR_ARTEFACT_DIR="${MIRVANE_EDITOR_ARTEFACTS}")

# The real app under a virtual display: the editor is in its window, drawn as in the golden render
# of the Arabic interface (the app's language when nothing was chosen yet). Leaves editor-artefacts/app_screenshot.png and app_editor.png.
add_test (NAME editor_app_screenshot
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/app/editor_screenshot.sh" $<TARGET_FILE:Mirvane_Standalone>
            "${MIRVANE_EDITOR_ARTEFACTS}" "${MIRVANE_EDITOR_GOLDEN}/editor_arabic_defaults.png")
set_tests_properties (editor_app_screenshot PROPERTIES LABELS app TIMEOUT 120)

# No text of the editor bypasses the translation table (src/editor/text/UiTextTable.cpp).
add_test (NAME editor_texts_come_from_the_table COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/style/check_editor_texts.sh")
set_tests_properties (editor_texts_come_from_the_table PROPERTIES LABELS style)

# The real app under a virtual display: after its window has gone idle (nothing left to paint, so it
# stops waking the app), a tooltip still appears under the resting mouse and goes when it leaves.
add_test (NAME editor_app_paints_after_idle
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/app/idle_repaint.sh" $<TARGET_FILE:Mirvane_Standalone>
            "${MIRVANE_EDITOR_ARTEFACTS}")
set_tests_properties (editor_app_paints_after_idle PROPERTIES LABELS app TIMEOUT 120)
