# bench-export-dump: the journal of a full 128-Mbit area exported from a dump.
add_executable(bench-export-dump ${CMAKE_CURRENT_LIST_DIR}/export_dump.cpp)
target_link_libraries(bench-export-dump PRIVATE lumvik_triplog_ops lumvik_upload lumvik_sim)
