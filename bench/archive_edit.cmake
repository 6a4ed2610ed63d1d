# bench-archive-edit: one edit committed, and the class of 1,000 trips, in
# an archive of two years of trips.
add_executable(bench-archive-edit ${CMAKE_CURRENT_LIST_DIR}/archive_edit.cpp)
target_link_libraries(bench-archive-edit PRIVATE lumvik_journal_archive)
