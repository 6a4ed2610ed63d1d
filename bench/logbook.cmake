# bench-logbook: labelling a whole memory's trips by named places, and the
# year's logbook report of a busy driver (offscreen).
add_executable(bench-logbook ${CMAKE_CURRENT_LIST_DIR}/logbook.cpp)
target_link_libraries(bench-logbook PRIVATE lumvik_journal_view)
