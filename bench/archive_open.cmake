# bench-archive-open: the journal window opened on an archive of two years
# of driving, to the first painted table (offscreen).
if(TARGET lumvik_window)
  add_executable(bench-archive-open ${CMAKE_CURRENT_LIST_DIR}/archive_open.cpp)
  target_link_libraries(bench-archive-open PRIVATE lumvik_window)
endif()
