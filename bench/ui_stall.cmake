# bench-ui-stall: the longest hold of the window's event loop while it runs
# operations against the virtual unit (offscreen platform).
if(TARGET lumvik_window)
  add_executable(bench-ui-stall ${CMAKE_CURRENT_LIST_DIR}/ui_stall.cpp)
  target_link_libraries(bench-ui-stall PRIVATE lumvik_window lumvik_sim)
endif()
