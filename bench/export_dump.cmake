# bench-export-dump: the journal of a full 128-Mbit area exported from a dump
# by lumvik-cli, run as its own process.
add_executable(bench-export-dump ${CMAKE_CURRENT_LIST_DIR}/export_dump.cpp)
target_link_libraries(bench-export-dump PRIVATE lumvik_sim)
target_compile_definitions(bench-export-dump PRIVATE LUMVIK_CLI_PATH="$<TARGET_FILE:lumvik-cli>")
add_dependencies(bench-export-dump lumvik-cli)
