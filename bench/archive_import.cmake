# bench-archive-import: a whole-memory read of a full 128-Mbit area kept in
# an empty journal archive, then kept again.
add_executable(bench-archive-import ${CMAKE_CURRENT_LIST_DIR}/archive_import.cpp)
target_link_libraries(bench-archive-import PRIVATE lumvik_journal_archive lumvik_sim)
