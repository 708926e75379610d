# Core tests: the saved-state fixtures (regression inputs of state restore) are read from the source tree.
# Included from tests/CMakeLists.txt, so CMAKE_CURRENT_SOURCE_DIR is tests/.
target_compile_definitions (mirvane_tests PRIVATE
    MIRVANE_STATE_FIXTURE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/core/state-fixtures")
