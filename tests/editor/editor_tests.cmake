# Editor tests: compile-time locations for golden images and artefacts, and the app screenshot test.
# Included from tests/CMakeLists.txt, so CMAKE_CURRENT_SOURCE_DIR is tests/.

target_compile_definitions (mirvane_tests PRIVATE
    MIRVANE_EDITOR_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/editor/golden"
    MIRVANE_EDITOR_ARTEFACT_DIR="${CMAKE_CURRENT_BINARY_DIR}/editor-artefacts")
