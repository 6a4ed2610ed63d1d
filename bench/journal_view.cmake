# bench-journal-view: the journal window's table, map and opening with the
# largest journals (offscreen).
if(TARGET lumvik_window)
  add_executable(bench-journal-view ${CMAKE_CURRENT_LIST_DIR}/journal_view.cpp)
  target_link_libraries(bench-journal-view PRIVATE lumvik_window lumvik_sim)
endif()
